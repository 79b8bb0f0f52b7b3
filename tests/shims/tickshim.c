/* Preloaded into the real program by the end-to-end tests (LD_PRELOAD): replaces the
 * tick counter so a test can run the 245-second show fast and deterministically, counts
 * the buffer swaps, and can hold the program after a given swap. The program itself
 * keeps no options for this.
 *
 *   VELMORA_TICK_STEP=N    every SDL_GetTicks call returns the previous value + N ms
 *   VELMORA_TICK_FREEZE=T  the first call returns 1000, every later one 1000 + T
 *   VELMORA_TICK_SCALE=K   real milliseconds times K
 *   VELMORA_SWAP_LOG=FILE  writes the number of SDL_GL_SwapBuffers calls at exit
 *   VELMORA_PAUSE_AT=S[,S...]  after swap S (the waiting frame is swap 1) creates
 *   VELMORA_PAUSE_DIR=DIR  DIR/paused and holds the program until DIR/go exists; if go
 *                          holds an SDL event type, it first waits (up to 20 s) until an
 *                          event of that type is queued, then writes the queued event
 *                          types, one a line, to DIR/queue. Then it removes go, so with
 *                          several swaps listed each pause waits for a go of its own
 *                          (the test removes paused before it writes go).
 *
 * Only the program's own SDL_GetTicks calls step or freeze the clock: SDL and the mixer
 * call it too, at start-up and on the audio thread, which would make the steps depend on
 * timing. Those callers get the current value.
 */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tests/shims/swaplist.h"

static Uint32 current = 1000;
static int calls = 0;
static long swaps = 0;
static Uint32 (*realTicks)(void) = 0;

static long envNumber(const char* name, long fallback) {
    const char* v = getenv(name);
    return v ? strtol(v, 0, 10) : fallback;
}

/* True when the code at address lies in one of SDL's own libraries (SDL, SDL_mixer,
 * SDL2 behind sdl12-compat): their readings are not the program's. Checking for SDL
 * rather than for the executable lets other preloaded shims pass the program's calls on. */
static int inSdl(void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname) return 0;
    const char* base = strrchr(info.dli_fname, '/');
    return strncmp(base ? base + 1 : info.dli_fname, "libSDL", 6) == 0;
}

Uint32 SDL_GetTicks(void) {
    long step = envNumber("VELMORA_TICK_STEP", -1);
    long freeze = envNumber("VELMORA_TICK_FREEZE", -1);
    long scale = envNumber("VELMORA_TICK_SCALE", -1);
    if (step >= 0 || freeze >= 0) {
        if (inSdl(__builtin_return_address(0))) return __atomic_load_n(&current, __ATOMIC_RELAXED);
        calls++;
        Uint32 next = step >= 0 ? (calls > 1 ? current + (Uint32)step : current)
                                : (calls == 1 ? 1000u : 1000u + (Uint32)freeze);
        __atomic_store_n(&current, next, __ATOMIC_RELAXED);
        return next;
    }
    if (!realTicks) realTicks = (Uint32(*)(void))dlsym(RTLD_NEXT, "SDL_GetTicks");
    if (scale >= 0) return 1000u + (Uint32)(realTicks() * scale);
    return realTicks();
}

static void writeSwaps(void) {
    const char* path = getenv("VELMORA_SWAP_LOG");
    if (!path) return;
    FILE* f = fopen(path, "w");
    if (!f) return;
    fprintf(f, "%ld\n", swaps);
    fclose(f);
}

static void pauseHere(const char* dir) {
    char path[4096];
    snprintf(path, sizeof path, "%s/paused", dir);
    FILE* f = fopen(path, "w");
    if (f) fclose(f);
    snprintf(path, sizeof path, "%s/go", dir);
    while ((f = fopen(path, "r")) == 0) usleep(10000);
    int awaited = -1;
    if (fscanf(f, "%d", &awaited) != 1) awaited = -1;
    fclose(f);
    unlink(path);
    if (awaited < 0) return;

    SDL_Event queued[64];
    int n = 0;
    for (int tries = 0; tries < 2000; tries++) {
        SDL_PumpEvents();
        n = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_ALLEVENTS);
        int found = 0;
        for (int i = 0; i < n; i++) found |= queued[i].type == awaited;
        if (found) break;
        usleep(10000);
    }
    snprintf(path, sizeof path, "%s/queue", dir);
    f = fopen(path, "w");
    if (!f) return;
    for (int i = 0; i < n; i++) fprintf(f, "%d\n", queued[i].type);
    fclose(f);
}

void SDL_GL_SwapBuffers(void) {
    static void (*realSwap)(void) = 0;
    if (!realSwap) {
        realSwap = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
        atexit(writeSwaps);
    }
    swaps++;
    realSwap();
    const char* dir = getenv("VELMORA_PAUSE_DIR");
    if (dir && listHolds(getenv("VELMORA_PAUSE_AT"), swaps)) pauseHere(dir);
}
