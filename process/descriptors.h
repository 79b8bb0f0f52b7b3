/* Standard descriptors for a program that may be started with some of them closed
 * (prog 2>&-), and the answers it writes on them: C, so that the 64k file's stub shares
 * it. */
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that nothing the
 * process opens later (the X connection, a pipe, an output file, a memory file) takes
 * one of them and receives what is meant for standard output or error. Called first.
 * Returns the descriptors it opened, 1 << fd each: an answer written to one of them went
 * nowhere (see finishStandardOutput). */
static inline int openStandardDescriptors(void) {
    int opened = 0;
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        /* The lowest free descriptor: fd itself. */
        int devNull = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (devNull < 0) continue;
        if (devNull != fd) {
            dup2(devNull, fd);
            close(devNull);
        }
        opened |= 1 << fd;
    }
    return opened;
}

/* After an answer on standard output (--help, --version): flushes it and returns the exit
 * status, 0 when it was written, else 1 after one line on standard error, "PROGRAM:
 * cannot write to standard output: REASON" (a full disk, a closed descriptor: opened is
 * what openStandardDescriptors returned). */
static inline int finishStandardOutput(const char* program, int opened) {
    int error = 0;
    if (fflush(stdout) != 0 || ferror(stdout))
        error = errno != 0 ? errno : EIO;
    else if (opened & (1 << STDOUT_FILENO))
        error = EBADF;
    if (error == 0) return 0;
    fprintf(stderr, "%s: cannot write to standard output: %s\n", program, strerror(error));
    return 1;
}
