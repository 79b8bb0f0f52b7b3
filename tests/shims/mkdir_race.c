/* Preloaded into the capture: a mkdir of the directory VELMORA_RACE_DIR names finds it
 * made already, as when another run creates the same --out directory at the same
 * moment, between this run's look and its mkdir. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

int mkdir(const char* path, mode_t mode) {
    static int (*real)(const char*, mode_t);
    if (real == NULL) real = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "mkdir");
    const char* raced = getenv("VELMORA_RACE_DIR");
    if (raced != NULL && strcmp(path, raced) == 0) real(path, 0755);
    return real(path, mode);
}
