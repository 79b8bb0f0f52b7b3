// Loads each file through the show's player (loadMusic) and has SDL_mixer play it for a
// given number of seconds of song, as fast as the audio driver takes it (SDL's disk
// driver with SDL_DISKAUDIODELAY=0 mixes minutes of song a second). Prints one line a
// file: "played PEAK FILE" (PEAK the largest sample value mixed, 0-32768) or
// "refused FILE". A file that does not reach its seconds within a minute of real time
// prints "hung FILE" and ends the run with status 1; a crash ends it on the spot.
//   play_music [--unchecked] SECONDS FILE...
// --unchecked loads with plain Mix_LoadMUS instead, to show what the checks prevent.
// --dump OUT writes what SDL_mixer mixed from the song's first chunk on (the last file's,
// whole chunks, at least SECONDS) to OUT as signed 16-bit little-endian stereo, and the
// chunk size to standard error: the show's player's own samples, before the sound
// device converts them.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "player/player.h"

namespace {

std::atomic<long long> mixedBytes{0};
std::atomic<int> peak{0};
FILE* dump = nullptr;
bool dumping = false;  // changed only with the audio locked
int chunkBytes = 0, otherChunks = 0;
bool dumpFailed = false;

void dumpMixed(const Uint8* stream, int length) {
    if (chunkBytes == 0) chunkBytes = length;
    if (length != chunkBytes) otherChunks++;
    std::vector<Uint8> little(stream, stream + length);
    for (int i = 0; i + 1 < length; i += 2) std::swap(little[i], little[i + 1]);
    if (std::fwrite(little.data(), 1, little.size(), dump) != little.size()) dumpFailed = true;
}

void countMixed(void*, Uint8* stream, int length) {
    if (dumping) dumpMixed(stream, length);
    int most = 0;
    for (int i = 0; i + 1 < length; i += 2) {
        int v = (int16_t)(stream[i] << 8 | stream[i + 1]);  // S16MSB as opened
        most = std::max(most, std::abs(v));
    }
    if (most > peak) peak = most;
    mixedBytes += length;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool unchecked = argc > first && std::strcmp(argv[first], "--unchecked") == 0;
    if (unchecked) first++;
    const char* dumpPath = nullptr;
    if (argc > first + 1 && std::strcmp(argv[first], "--dump") == 0) {
        dumpPath = argv[first + 1];
        first += 2;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: %s [--unchecked] [--dump OUT] SECONDS FILE...\n", argv[0]);
        return 2;
    }
    double seconds = std::atof(argv[first]);
    if (!openAudio()) {
        std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
        return 2;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (format != AUDIO_S16MSB) {
        std::fprintf(stderr, "mixer format 0x%x, not S16MSB\n", format);
        return 2;
    }
    const long long wanted = (long long)(seconds * rate) * channels * 2;
    Mix_SetPostMix(countMixed, nullptr);

    int status = 0;
    for (int i = first + 1; i < argc; i++) {
        std::vector<unsigned char> bytes;
        Mix_Music* music = unchecked ? Mix_LoadMUS(argv[i]) : loadMusic(argv[i], &bytes);
        if (music == nullptr) {
            std::printf("refused %s\n", argv[i]);
            std::fflush(stdout);
            continue;
        }
        if (dumpPath != nullptr) {
            if (dump != nullptr) std::fclose(dump);
            dump = std::fopen(dumpPath, "wb");
            if (dump == nullptr) {
                std::fprintf(stderr, "cannot write %s\n", dumpPath);
                return 2;
            }
            chunkBytes = otherChunks = 0;
        }
        // The song starts with the first chunk mixed after the lock is released.
        SDL_LockAudio();
        mixedBytes = 0;
        peak = 0;
        dumping = dump != nullptr;
        playMusic(music);
        SDL_UnlockAudio();
        Uint32 start = SDL_GetTicks();
        while (mixedBytes < wanted && SDL_GetTicks() - start < 60000) SDL_Delay(1);
        bool hung = mixedBytes < wanted;
        SDL_LockAudio();
        dumping = false;
        SDL_UnlockAudio();
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        if (hung) std::printf("hung %s\n", argv[i]);
        else std::printf("played %d %s\n", peak.load(), argv[i]);
        std::fflush(stdout);
        if (hung) { status = 1; break; }
    }
    Mix_CloseAudio();
    SDL_Quit();
    if (dump != nullptr) {
        if (std::fclose(dump) != 0) dumpFailed = true;
        if (dumpFailed) {
            std::fprintf(stderr, "cannot write %s\n", dumpPath);
            return 2;
        }
        std::fprintf(stderr, "dumped chunks of %d bytes%s\n", chunkBytes,
                     otherChunks ? ", and some of other sizes" : "");
    }
    return status;
}
