/* Standard descriptors for a program that may be started with some of them closed
 * (prog 2>&-): C, so that the 64k file's stub shares it. */
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

/* Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that nothing the
 * process opens later (the X connection, a pipe, an output file, a memory file) takes
 * one of them and receives what is meant for standard output or error. Called first. */
static inline void openStandardDescriptors(void) {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        /* The lowest free descriptor: fd itself. */
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
