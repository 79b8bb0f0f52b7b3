/* Preloaded into the real program by the end-to-end tests (LD_PRELOAD): replaces the
 * tick counter so a test can run the 245-second show fast and deterministically, and
 * counts the buffer swaps. The program itself keeps no options for this.
 *
 *   VELMORA_TICK_STEP=N    every SDL_GetTicks call returns the previous value + N ms
 *   VELMORA_TICK_FREEZE=T  the first call returns 1000, every later one 1000 + T
 *   VELMORA_TICK_SCALE=K   real milliseconds times K
 *   VELMORA_SWAP_LOG=FILE  writes the number of SDL_GL_SwapBuffers calls at exit
 *
 * Only the main thread's calls are shaped and counted: the mixer reads the ticks on the
 * audio thread too, and a first call from there would otherwise race DemoTimer::start
 * (a frozen clock then stays at t = 0). Other threads get the real ticks.
 */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static Uint32 current = 1000;
static int calls = 0;
static long swaps = 0;
static Uint32 (*realTicks)(void) = 0;

static long envNumber(const char* name, long fallback) {
    const char* v = getenv(name);
    return v ? strtol(v, 0, 10) : fallback;
}

Uint32 SDL_GetTicks(void) {
    long step = envNumber("VELMORA_TICK_STEP", -1);
    long freeze = envNumber("VELMORA_TICK_FREEZE", -1);
    long scale = envNumber("VELMORA_TICK_SCALE", -1);
    if (!realTicks) realTicks = (Uint32(*)(void))dlsym(RTLD_NEXT, "SDL_GetTicks");
    if (syscall(SYS_gettid) != getpid()) return realTicks();
    calls++;
    if (step >= 0) {
        if (calls > 1) current += (Uint32)step;
        return current;
    }
    if (freeze >= 0) return calls == 1 ? 1000u : 1000u + (Uint32)freeze;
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

void SDL_GL_SwapBuffers(void) {
    static void (*realSwap)(void) = 0;
    if (!realSwap) {
        realSwap = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
        atexit(writeSwaps);
    }
    swaps++;
    realSwap();
}
