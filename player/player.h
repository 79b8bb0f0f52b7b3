// The show's module player: SDL_mixer's settings, the safe loading of an XM module and
// its looping playback. The program, the capture tool and the tests play through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The mixer's settings. audioRate is the show's one mixing rate: the soundtrack's ticks
// are whole samples at it (compose/soundtrack.h), and the capture mixes its videos' sound
// at it.
constexpr int audioRate = 22050;         // Hz
constexpr uint16_t audioFormat = 0x9010;  // AUDIO_S16MSB: signed 16-bit big-endian
constexpr int audioChannels = 2;
constexpr int audioBuffers = 4096;       // the mixer's chunk, in sample frames

typedef struct _Mix_Music Mix_Music;

// Starts SDL's audio and opens the mixer with those settings. False, with SDL_GetError
// saying why, when either fails. ALSA's own complaints are silenced, so that SDL's
// reason is the only word about it.
bool openAudio();
// Its first half: SDL's audio driver alone (with a sound server, the connection to it),
// ALSA's complaints silenced. False, with SDL_GetError saying why, when it fails.
bool startAudioDriver();
// Halts and frees music (which may be null) and closes the mixer.
void closeAudio(Mix_Music* music);

// Reads the module file once (readMusicFile), checks its bytes (isPlayableXm) and hands
// exactly those bytes to SDL_mixer's module player from memory, so no other decoder
// sees them and nothing can change between the check and the load. *bytes holds them
// and must outlive the returned music. Null, with *bytes empty, for a refused file or
// a failed load, *why (if given) then saying why in a few words ("" for a missing
// file). Needs the audio device open.
Mix_Music* loadMusic(const std::string& path, std::vector<unsigned char>* bytes,
                     std::string* why = nullptr);
// The same for module bytes already in memory (the 64k build composes them).
Mix_Music* loadMusicBytes(std::vector<unsigned char>* bytes, std::string* why = nullptr);
// Plays music looping from its first order; a null music plays nothing.
void playMusic(Mix_Music* music);

// The directory holding the executable itself (resolved from /proc/self/exe, so links
// and the working directory do not matter), with a trailing slash; empty if unknown.
// The program and the capture find music.xm there.
std::string programDirectory();
