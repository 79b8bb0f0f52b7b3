/*
 * Opens the full-screen display and looks after the show's music from loading to release.
 * initMusic fills the file's music and musicBytes, startMusic plays them and stopMusic gives both
 * up. Both ways of getting a module, from a file or composed in memory, end in loadMusicBytes,
 * which checks the bytes before SDL_mixer sees them.
 */
#include "app/platform.h"

#include "music/musicfile.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef VELMORA_64K
#include "music/xmwriter.h"
#include "tools/soundtrack.h"
#endif

bool musicEnabled = true;

int audioRate = 22050;
uint16_t audioFormat = AUDIO_S16MSB;  // 0x9010
int audioChannels = 2;
int audioBuffers = 4096;

static Mix_Music* music = nullptr;
static std::vector<unsigned char> musicBytes;  // what music plays from, until it is freed

bool initDisplay() {
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) return false;
    SDL_ShowCursor(SDL_DISABLE);
    if (SDL_SetVideoMode(640, 480, 0, SDL_FULLSCREEN | SDL_OPENGL) == nullptr) return false;
    SDL_WM_SetCaption("Velmorashine", nullptr);
    // After the mode switch on purpose: the context keeps the double buffering it got.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return true;
}

std::string programDirectory() {
    // Given a null buffer, realpath allocates the result itself, so it is freed here once copied.
    char* real = realpath("/proc/self/exe", nullptr);
    if (real == nullptr) return std::string();
    std::string path(real);
    std::free(real);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    // The slash is kept so that a file name can be appended directly: "/opt/show/demo" gives
    // "/opt/show/".
    return path.substr(0, slash + 1);
}

bool initMusic() {
    if (Mix_OpenAudio(audioRate, audioFormat, audioChannels, audioBuffers) != 0) {
        printf("Unable to initialize audio: %s\n", SDL_GetError());
        // Failing to open audio still counts as success: music stays null and the show can go on
        // without sound.
        return true;
    }
#ifdef VELMORA_64K
    // The 64k build carries no module file: it composes the soundtrack here, the bytes
    // makemusic writes as music.xm.
    musicBytes = writeXm(composeSoundtrack());
    music = loadMusicBytes(&musicBytes);
#else
    std::string dir = programDirectory();
    if (!dir.empty()) music = loadMusic(dir + "music.xm", &musicBytes);
#endif
    return true;
}

// SDL_RWFromConstMem takes an int size.
static_assert(MUSIC_FILE_MAX_BYTES <= (size_t)INT32_MAX, "a music file's size fits an int");

Mix_Music* loadMusic(const std::string& path, std::vector<unsigned char>* bytes) {
    if (!readMusicFile(path, bytes)) return nullptr;
    return loadMusicBytes(bytes);
}

Mix_Music* loadMusicBytes(std::vector<unsigned char>* bytes) {
    // The size test comes first and also keeps the cast to int below in range.
    if (bytes->size() > MUSIC_FILE_MAX_BYTES || !isPlayableXm(bytes->data(), bytes->size())) {
        bytes->clear();
        return nullptr;
    }
    // SDL reads this memory in place without copying it, so the vector must not change or go away
    // while the music is loaded. The final 1 below hands rw to SDL_mixer to close.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), (int)bytes->size());
    Mix_Music* loaded = rw != nullptr ? Mix_LoadMUSType_RW(rw, MUS_MOD, 1) : nullptr;
    if (loaded == nullptr) bytes->clear();
    return loaded;
}

void startMusic() {
    // -1 repeats the module until it is halted.
    Mix_PlayMusic(music, -1);
}

void stopMusic() {
    Mix_HaltMusic();
    // The music is freed before its bytes, because it may still read from them. Assigning a new
    // vector gives the storage back, where clear would keep the capacity.
    if (music != nullptr) Mix_FreeMusic(music);
    music = nullptr;
    musicBytes = std::vector<unsigned char>();
    Mix_CloseAudio();
}
