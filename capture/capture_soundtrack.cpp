// The soundtrack of a video: the module mixed by SDL_mixer as the program plays it and
// written to a temporary WAV file, the part of it that the video's frames span.
#include "capture/capture_soundtrack.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "capture/capture_clock.h"
#include "capture/capture_files.h"
#include "capture/capture_log.h"
#include "player/player.h"

namespace {

struct SoundtrackCapture {
    std::vector<uint8_t> bytes;  // the mixer's output from the first byte of the music
    size_t wanted = 0;
    bool armed = false;          // set under the audio lock with the start of the music
    std::atomic<bool> full{false};
};

SoundtrackCapture soundtrack;

void collectMix(void*, Uint8* stream, int len) {
    if (!soundtrack.armed || soundtrack.full) return;
    size_t n = std::min(soundtrack.wanted - soundtrack.bytes.size(), (size_t)len);
    soundtrack.bytes.insert(soundtrack.bytes.end(), stream, stream + n);
    if (soundtrack.bytes.size() >= soundtrack.wanted) soundtrack.full = true;
}

// Runs standard error into /dev/null while SDL's disk driver announces itself. The
// interrupt signals wait meanwhile, so that an interrupt still says so; SDL's threads,
// started here, keep them blocked and leave them to the main thread.
struct QuietStderr {
    int saved = -1;
    sigset_t mask;
    QuietStderr() {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, s);
        pthread_sigmask(SIG_BLOCK, &interrupts, &mask);
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
        pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    }
};

// Plays the module through SDL_mixer, exactly as the program does (its mixer settings
// from player/player.h, loadMusic, looping from order 0 with Mix_PlayMusic(-1)), into
// SDL's disk driver at full speed, and keeps the first `frames` sample frames of the mix.
// Fills rate with the mixing rate. SDL_mixer mixes the module at the rate and format it
// reports for those settings (22050 Hz, signed 16-bit big-endian, stereo) and SDL
// resamples for the device afterwards.
bool renderSoundtrack(const std::string& module, size_t frames, int& rate,
                      std::vector<int16_t>& samples) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::string error;
    Mix_Music* music = nullptr;
    std::vector<unsigned char> moduleBytes;  // what music plays from, until it is freed
    int channels = 0;
    Uint16 format = 0;
    {
        QuietStderr quiet;
        if (SDL_Init(SDL_INIT_AUDIO) < 0) {
            error = std::string("SDL audio: ") + SDL_GetError();
        } else if (Mix_OpenAudio(audioRate, audioFormat, audioChannels, audioBuffers) != 0) {
            error = std::string("SDL_mixer: ") + SDL_GetError();
        } else if (Mix_QuerySpec(&rate, &format, &channels) == 0 || channels != 2 ||
                   (format != AUDIO_S16MSB && format != AUDIO_S16LSB)) {
            error = "the mixer did not open 16-bit stereo";
        } else if ((music = loadMusic(module, &moduleBytes)) == nullptr) {
            error = "cannot load " + module + ": not a readable, well-formed XM module";
        }
    }
    if (error.empty()) {
        soundtrack.bytes.clear();
        soundtrack.full = false;
        soundtrack.wanted = frames * 4;
        soundtrack.bytes.reserve(soundtrack.wanted);
        Mix_SetPostMix(collectMix, nullptr);
        // The music starts at the first byte of a mixing chunk: arming under the lock
        // makes that chunk the first one kept.
        SDL_LockAudio();
        Mix_PlayMusic(music, -1);
        soundtrack.armed = true;
        SDL_UnlockAudio();
        double started = monotonicSeconds();
        while (!soundtrack.full) {
            if (monotonicSeconds() - started > 600.0) {
                error = "the mixer stopped producing sound";
                break;
            }
            SDL_Delay(2);
        }
        Mix_HaltMusic();
        Mix_SetPostMix(nullptr, nullptr);
        soundtrack.armed = false;
    }
    if (music != nullptr) Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_Quit();
    if (!error.empty()) {
        say("%s", error.c_str());
        return false;
    }
    samples.resize(frames * 2);
    for (size_t i = 0; i < samples.size(); i++) {
        uint8_t a = soundtrack.bytes[2 * i], b = soundtrack.bytes[2 * i + 1];
        samples[i] = (int16_t)(format == AUDIO_S16MSB ? (a << 8) | b : (b << 8) | a);
    }
    soundtrack.bytes = std::vector<uint8_t>();
    return true;
}

void put16(FILE* f, int v) {
    std::fputc(v & 0xff, f);
    std::fputc((v >> 8) & 0xff, f);
}

void put32(FILE* f, uint32_t v) {
    put16(f, (int)(v & 0xffff));
    put16(f, (int)(v >> 16));
}

// The samples, interleaved stereo, as a 16-bit PCM WAV file.
bool writeWav(const std::string& path, int rate, const std::vector<int16_t>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        say("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    uint32_t dataBytes = (uint32_t)(samples.size() * 2);
    std::fputs("RIFF", f);
    put32(f, 36 + dataBytes);
    std::fputs("WAVEfmt ", f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 2);
    put32(f, (uint32_t)rate);
    put32(f, (uint32_t)rate * 4);
    put16(f, 4);
    put16(f, 16);
    std::fputs("data", f);
    put32(f, dataBytes);
    for (int16_t s : samples) put16(f, (int)(uint16_t)s);
    bool ok = std::ferror(f) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) say("writing %s failed: %s", path.c_str(), std::strerror(error));
    return ok;
}

}  // namespace

size_t soundtrackBytes(int fps, int64_t last) {
    return (size_t)((last + 1) * audioRate / fps) * 8;
}

bool writeSoundtrack(const std::string& module, int fps, int64_t first, int64_t last,
                     std::string& wav) {
    // The music starts with frame 0, as it starts with the program's clock; frame k
    // begins k / fps seconds into it.
    int rate = audioRate;
    std::vector<int16_t> samples;
    size_t skip = (size_t)(first * audioRate / fps);
    size_t keep = (size_t)((last + 1) * audioRate / fps) - skip;
    std::fprintf(stderr, "%s: mixing %.1f s of %s\n", toolName,
                 (double)(skip + keep) / audioRate, module.c_str());
    if (!renderSoundtrack(module, skip + keep, rate, samples)) return false;
    if (rate != audioRate) {
        say("the mixer runs at %d Hz, not %d; the soundtrack would drift", rate, audioRate);
        return false;
    }
    samples.erase(samples.begin(), samples.begin() + (ptrdiff_t)(skip * 2));
    if (!createTemporaryFile("velmorashine-capture-", ".wav", wav)) return false;
    return writeWav(wav, rate, samples);
}
