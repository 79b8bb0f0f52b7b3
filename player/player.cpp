#include "player/player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "music/musicfile.h"

static_assert(audioFormat == AUDIO_S16MSB, "signed 16-bit big-endian");
// SDL_RWFromConstMem takes an int size.
static_assert(MUSIC_FILE_MAX_BYTES <= (size_t)INT32_MAX, "a music file's size fits an int");

namespace {

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints its own complaints on standard error through a process-wide
// handler (eight "ALSA lib ..." lines when there is no sound card) before SDL reports the
// failure in one line of its own. SDL (and sdl12-compat's SDL2) loads libasound.so.2 at
// run time; loaded here first, it is the same library, and its handler is replaced by
// one that says nothing. Where there is no libasound, nothing prints either. The library
// stays loaded, so the handler stays valid.
void quietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = (int (*)(Handler))dlsym(alsa, "snd_lib_error_set_handler");
    if (setHandler != nullptr) setHandler(ignoreAlsaError);
}

}  // namespace

bool startAudioDriver() {
    quietAlsa();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool openAudio() {
    return startAudioDriver() &&
           Mix_OpenAudio(audioRate, audioFormat, audioChannels, audioBuffers) == 0;
}

void closeAudio(Mix_Music* music) {
    Mix_HaltMusic();
    if (music != nullptr) Mix_FreeMusic(music);
    Mix_CloseAudio();
}

Mix_Music* loadMusic(const std::string& path, std::vector<unsigned char>* bytes,
                     std::string* why) {
    if (!readMusicFile(path, bytes, why)) return nullptr;
    return loadMusicBytes(bytes, why);
}

Mix_Music* loadMusicBytes(std::vector<unsigned char>* bytes, std::string* why) {
    std::string reason;
    if (bytes->size() > MUSIC_FILE_MAX_BYTES) {
        reason = "larger than " + std::to_string(MUSIC_FILE_MAX_BYTES >> 20) + " MiB";
    } else if (!isPlayableXm(bytes->data(), bytes->size(), &reason)) {
        reason = "not an XM module the reader accepts: " + reason;
    }
    Mix_Music* loaded = nullptr;
    if (reason.empty()) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), (int)bytes->size());
        loaded = rw != nullptr ? Mix_LoadMUSType_RW(rw, MUS_MOD, 1) : nullptr;
        if (loaded == nullptr) reason = std::string("the module player refused it: ") + Mix_GetError();
    }
    if (loaded == nullptr) {
        bytes->clear();
        if (why != nullptr) *why = reason;
    }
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
