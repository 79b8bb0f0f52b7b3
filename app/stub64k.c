/* The start of velmorashine-64k: the show's executable is carried xz-compressed inside
 * this one. It is decompressed with the system's liblzma into an anonymous memory file
 * (memfd) and executed from there with the same arguments and environment, so nothing
 * is written to any file system (a /tmp mounted noexec does not matter) and nothing is
 * left behind however the show ends: the memory file goes with the process. */
#define _GNU_SOURCE
#include <errno.h>
#include <lzma.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "player/descriptors.h"

/* Asks for an executable memory file on kernels that can make them non-executable
 * (vm.memfd_noexec); older kernels refuse the unknown flag and are asked without it. */
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

/* The compressed show, VELMORA_PAYLOAD being the path of the .xz file at build time. */
extern const unsigned char showXz[];
extern const unsigned char showXzEnd[];
__asm__(".section .rodata\n"
        ".global showXz\n.global showXzEnd\n"
        "showXz:\n.incbin \"" VELMORA_PAYLOAD "\"\nshowXzEnd:\n"
        ".previous\n");

static int fail(const char* what, const char* why) {
    fprintf(stderr, "velmorashine-64k: %s: %s\n", what, why);
    return 1;
}

int main(int argc, char** argv, char** envp) {
    (void)argc;
    openStandardDescriptors();
    int fd = memfd_create("velmorashine", MFD_CLOEXEC | MFD_EXEC);
    if (fd < 0 && errno == EINVAL) fd = memfd_create("velmorashine", MFD_CLOEXEC);
    if (fd < 0) return fail("cannot create a memory file", strerror(errno));

    lzma_stream xz = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&xz, 64u << 20, 0) != LZMA_OK)
        return fail("cannot decompress", "liblzma did not start");
    xz.next_in = showXz;
    xz.avail_in = (size_t)(showXzEnd - showXz);
    static unsigned char chunk[1 << 16];
    lzma_ret ret;
    do {
        xz.next_out = chunk;
        xz.avail_out = sizeof chunk;
        ret = lzma_code(&xz, LZMA_FINISH);
        size_t n = sizeof chunk - xz.avail_out;
        for (size_t done = 0; done < n;) {
            ssize_t w = write(fd, chunk + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return fail("cannot write the memory file", strerror(errno));
            done += (size_t)w;
        }
    } while (ret == LZMA_OK);
    lzma_end(&xz);
    if (ret != LZMA_STREAM_END) return fail("cannot decompress", "the show's data is damaged");

    fexecve(fd, argv, envp);
    return fail("cannot run the show from memory", strerror(errno));
}
