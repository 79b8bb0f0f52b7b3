#include "player/player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>

#include "music/musicfile.h"

static_assert(audioFormat == AUDIO_S16MSB, "signed 16-bit big-endian");
// SDL_RWFromConstMem takes an int size.
static_assert(MUSIC_FILE_MAX_BYTES <= (size_t)INT32_MAX, "a music file's size fits an int");

bool openAudio() {
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
           Mix_OpenAudio(audioRate, audioFormat, audioChannels, audioBuffers) == 0;
}

void closeAudio(Mix_Music* music) {
    Mix_HaltMusic();
    if (music != nullptr) Mix_FreeMusic(music);
    Mix_CloseAudio();
}

Mix_Music* loadMusic(const std::string& path, std::vector<unsigned char>* bytes) {
    if (!readMusicFile(path, bytes)) return nullptr;
    return loadMusicBytes(bytes);
}

Mix_Music* loadMusicBytes(std::vector<unsigned char>* bytes) {
    if (bytes->size() > MUSIC_FILE_MAX_BYTES || !isPlayableXm(bytes->data(), bytes->size())) {
        bytes->clear();
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), (int)bytes->size());
    Mix_Music* loaded = rw != nullptr ? Mix_LoadMUSType_RW(rw, MUS_MOD, 1) : nullptr;
    if (loaded == nullptr) bytes->clear();
    return loaded;
}

void playMusic(Mix_Music* music) {
    Mix_PlayMusic(music, -1);
}

std::string programDirectory() {
    char* real = realpath("/proc/self/exe", nullptr);
    if (real == nullptr) return std::string();
    std::string path(real);
    std::free(real);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}
