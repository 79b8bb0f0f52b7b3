// The thin layer over SDL 1.2 and SDL_mixer: the full-screen OpenGL display and the
// looping music module "music.xm" from the program's own directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern bool musicEnabled;
// The mixer's settings: 22050 Hz, signed 16-bit big-endian, stereo, 4096-frame chunks.
extern int audioRate;
extern uint16_t audioFormat;
extern int audioChannels;
extern int audioBuffers;

// SDL's video on a real display (the driver in SDL_VIDEODRIVER, else the first of X11,
// Wayland, KMS/DRM, DirectFB that starts), hidden pointer, 640x480 full-screen OpenGL
// mode, caption. False, with *failure saying why in a few words from SDL, when no
// display starts or the mode switch fails.
bool initDisplay(std::string* failure);
// Starts SDL's audio, opens the device and loads the module. Never fails the show: audio
// that will not start prints one message, a missing module is silent.
bool initMusic();
void startMusic();
void stopMusic();

typedef struct _Mix_Music Mix_Music;
// Reads the module file once (readMusicFile), checks its bytes (isPlayableXm) and hands
// exactly those bytes to SDL_mixer's module player from memory, so no other decoder
// sees them and nothing can change between the check and the load. *bytes holds them
// and must outlive the returned music. Null, with *bytes empty, for a refused file or
// a failed load. Needs the audio device open.
Mix_Music* loadMusic(const std::string& path, std::vector<unsigned char>* bytes);
// The same for module bytes already in memory (the 64k build composes them).
Mix_Music* loadMusicBytes(std::vector<unsigned char>* bytes);

// The directory holding the executable itself (resolved from /proc/self/exe, so links
// and the working directory do not matter), with a trailing slash; empty if unknown.
std::string programDirectory();
