/* Preloaded into the capture: fork() succeeds VELMORA_FORKS times in the process, then
 * fails with EAGAIN, as under a process limit that others reach between the capture's
 * look at it and its forks. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

pid_t fork(void) {
    static pid_t (*real)(void);
    static int forks;
    if (real == NULL) real = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
    const char* allowed = getenv("VELMORA_FORKS");
    if (allowed != NULL && forks >= atoi(allowed)) {
        errno = EAGAIN;
        return -1;
    }
    pid_t pid = real();
    if (pid > 0) forks++;
    return pid;
}
