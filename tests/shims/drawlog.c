/* Preloaded into the real program by the whole-show test, before the tick shim: logs,
 * for every buffer swap, the last tick reading of the main thread and how many
 * primitives (glBegin) and display-list calls were issued since the previous swap, so
 * the test can tell which scene windows drew. Every call is passed on unchanged.
 *
 *   VELMORA_DRAW_LOG=FILE   "T <ticks>" for every clock reading of the main thread and
 *                           "S <draw calls>" for every swap, in order
 *
 * It also keeps every shared library loaded to the end (dlclose does nothing), so that
 * the leak report at exit can name the library behind each allocation.
 */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static FILE* logFile = 0;
static int logOpened = 0;
static long draws = 0;

static FILE* drawLog(void) {
    if (!logOpened) {
        const char* path = getenv("VELMORA_DRAW_LOG");
        if (path) logFile = fopen(path, "w");
        logOpened = 1;
    }
    return logFile;
}

static void* next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "drawlog: no %s\n", name);
        abort();
    }
    return f;
}

/* Audio threads may read the clock too; only the main thread's readings are logged. */
static int onMainThread(void) {
    return syscall(SYS_gettid) == getpid();
}

Uint32 SDL_GetTicks(void) {
    static Uint32 (*real)(void) = 0;
    if (!real) real = (Uint32(*)(void))next("SDL_GetTicks");
    Uint32 t = real();
    if (onMainThread() && drawLog()) fprintf(logFile, "T %lu\n", (unsigned long)t);
    return t;
}

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void) = 0;
    if (!real) real = (void (*)(void))next("SDL_GL_SwapBuffers");
    if (drawLog()) {
        fprintf(logFile, "S %ld\n", draws);
        fflush(logFile);
    }
    draws = 0;
    real();
}

void glBegin(GLenum mode) {
    static void (*real)(GLenum) = 0;
    if (!real) real = (void (*)(GLenum))next("glBegin");
    draws++;
    real(mode);
}

void glCallList(GLuint list) {
    static void (*real)(GLuint) = 0;
    if (!real) real = (void (*)(GLuint))next("glCallList");
    draws++;
    real(list);
}

void glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    static void (*real)(GLsizei, GLenum, const GLvoid*) = 0;
    if (!real) real = (void (*)(GLsizei, GLenum, const GLvoid*))next("glCallLists");
    draws++;
    real(n, type, lists);
}

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
