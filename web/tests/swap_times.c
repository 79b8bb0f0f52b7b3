/* Preloaded into the real program by the web page's benchmark (LD_PRELOAD, after the
 * tests' tick shim): writes one line per buffer swap to VELMORA_SWAP_TIMES, the time
 * since the previous swap in milliseconds. Swap 1 is the waiting frame. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

void SDL_GL_SwapBuffers(void) {
    static void (*next)(void) = 0;
    static FILE* out = 0;
    static double previous = 0.0;
    if (!next) next = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    next();
    double now = seconds();
    if (!out) {
        const char* path = getenv("VELMORA_SWAP_TIMES");
        out = fopen(path ? path : "/dev/null", "w");
    }
    if (out) {
        fprintf(out, "%.3f\n", previous > 0.0 ? (now - previous) * 1000.0 : 0.0);
        fflush(out);
    }
    previous = now;
}
