/* Preloaded into the real program after the tick shim by the capture tool's comparison
 * test: writes chosen frames of the program's window to files, so they can be compared
 * with the capture's stills.
 *
 *   VELMORA_SHOT_SWAPS=N[,N...]  before buffer swap number N (1 is the waiting frame) the
 *                                frame is read back and written as DIR/swap-N.ppm
 *   VELMORA_SHOT_DIR=DIR         where they go; DIR/gl-info.txt gets the context's
 *                                renderer, version and bit depths at the first swap
 *   VELMORA_SHOT_SUMS=1          instead of pictures, one line a frame in DIR/sums.txt:
 *                                the swap number, a hash of its pixels and how many
 *                                times random() had been called (by anyone) until then
 *   VELMORA_SHOT_AUDIO=1         leave audio alone: the music plays
 *
 * Unless told otherwise it makes Mix_OpenAudio fail (the program then runs silently, as
 * without a sound card), so the frames are those of a silent run. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/shims/swaplist.h"

static long swaps = 0;
static long randomCalls = 0;

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
    const char* keep = getenv("VELMORA_SHOT_AUDIO");
    if (keep && strcmp(keep, "1") == 0) {
        static int (*realOpen)(int, Uint16, int, int) = 0;
        if (!realOpen) realOpen = (int (*)(int, Uint16, int, int))dlsym(RTLD_NEXT, "Mix_OpenAudio");
        return realOpen(frequency, format, channels, chunksize);
    }
    SDL_SetError("audio disabled by the frame-shot shim");
    return -1;
}

/* Counts the C library's random() calls: the module player makes them on its own thread
 * while the music plays. */
long random(void) {
    static long (*realRandom)(void) = 0;
    if (!realRandom) realRandom = (long (*)(void))dlsym(RTLD_NEXT, "random");
    __atomic_add_fetch(&randomCalls, 1, __ATOMIC_RELAXED);
    return realRandom();
}

static void writeInfo(const char* dir) {
    char path[4096];
    snprintf(path, sizeof path, "%s/gl-info.txt", dir);
    FILE* f = fopen(path, "w");
    if (!f) return;
    GLint bits[5] = {0};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[4]);
    fprintf(f, "renderer %s\nversion %s\nrgba %d %d %d %d\ndepth %d\n",
            (const char*)glGetString(GL_RENDERER), (const char*)glGetString(GL_VERSION), bits[0],
            bits[1], bits[2], bits[3], bits[4]);
    fclose(f);
}

static void shoot(const char* dir, long swap) {
    int w = 640, h = 480;
    unsigned char* pixels = malloc((size_t)w * h * 3);
    if (!pixels) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    char path[4096];
    const char* sums = getenv("VELMORA_SHOT_SUMS");
    if (sums && strcmp(sums, "1") == 0) {
        /* FNV-1a, 64 bits */
        unsigned long long hash = 14695981039346656037ull;
        for (size_t i = 0; i < (size_t)w * h * 3; i++) hash = (hash ^ pixels[i]) * 1099511628211ull;
        snprintf(path, sizeof path, "%s/sums.txt", dir);
        FILE* f = fopen(path, "a");
        if (f) {
            fprintf(f, "%ld %016llx %ld\n", swap, hash,
                    __atomic_load_n(&randomCalls, __ATOMIC_RELAXED));
            fclose(f);
        }
        free(pixels);
        return;
    }
    snprintf(path, sizeof path, "%s/swap-%ld.ppm", dir, swap);
    FILE* f = fopen(path, "wb");
    if (f) {
        fprintf(f, "P6\n%d %d\n255\n", w, h);
        /* GL's rows run bottom-up. */
        for (int y = h - 1; y >= 0; y--) fwrite(pixels + (size_t)y * w * 3, 1, (size_t)w * 3, f);
        fclose(f);
    }
    free(pixels);
}

void SDL_GL_SwapBuffers(void) {
    static void (*realSwap)(void) = 0;
    if (!realSwap) realSwap = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    swaps++;
    const char* dir = getenv("VELMORA_SHOT_DIR");
    if (dir) {
        if (swaps == 1) writeInfo(dir);
        if (listHolds(getenv("VELMORA_SHOT_SWAPS"), swaps)) shoot(dir, swaps);
    }
    realSwap();
}
