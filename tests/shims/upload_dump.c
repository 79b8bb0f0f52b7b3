/* Preloaded into the real program by the 64k file's tests: writes what the program hands
 * to its libraries, so two builds of the show can be compared byte for byte.
 *
 *   VELMORA_DUMP_DIR=DIR   every gluBuild2DMipmaps upload goes to DIR/texture-N.raw
 *                          (width x height x components bytes of GL_UNSIGNED_BYTE) and
 *                          every SDL_RWFromConstMem buffer to DIR/memory-N.bin, N
 *                          counting from 1 in call order. */
#define _GNU_SOURCE
#include <GL/glu.h>
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static void dump(const char* kind, int n, const void* data, size_t size) {
    const char* dir = getenv("VELMORA_DUMP_DIR");
    if (!dir || !data) return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s-%d", dir, kind, n);
    FILE* f = fopen(path, "wb");
    if (!f) return;
    fwrite(data, 1, size, f);
    fclose(f);
}

GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height,
                                   GLenum format, GLenum type, const void* data) {
    static GLint (*real)(GLenum, GLint, GLint, GLint, GLenum, GLenum, const void*) = 0;
    static int n = 0;
    if (!real) real = (GLint(*)(GLenum, GLint, GLint, GLint, GLenum, GLenum, const void*))
                          dlsym(RTLD_NEXT, "gluBuild2DMipmaps");
    if (type == GL_UNSIGNED_BYTE && width > 0 && height > 0 && components > 0)
        dump("texture", ++n, data, (size_t)width * (size_t)height * (size_t)components);
    return real(target, components, width, height, format, type, data);
}

SDL_RWops* SDL_RWFromConstMem(const void* mem, int size) {
    static SDL_RWops* (*real)(const void*, int) = 0;
    static int n = 0;
    if (!real) real = (SDL_RWops * (*)(const void*, int)) dlsym(RTLD_NEXT, "SDL_RWFromConstMem");
    if (size > 0) dump("memory", ++n, mem, (size_t)size);
    return real(mem, size);
}
