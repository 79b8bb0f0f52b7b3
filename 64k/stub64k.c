/* The start of velmorashine-64k: the show's executable is carried xz-compressed after
 * this one's own in the same file (64k/seal64k.h). The stub reads its own file and checks
 * its length and checksum, so that a copy cut short or changed says so instead of
 * running into the missing or wrong bytes. The show is then decompressed with the
 * system's liblzma into an anonymous memory file (memfd) and executed from there with
 * the same arguments and environment, so nothing is written to any file system (a /tmp
 * mounted noexec does not matter) and nothing is left behind however the show ends: the
 * memory file goes with the process. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <lzma.h>
#include <stdio.h>
#include <string.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "64k/seal64k.h"
#include "process/descriptors.h"

/* Asks for an executable memory file on kernels that can make them non-executable
 * (vm.memfd_noexec); older kernels refuse the unknown flag and are asked without it. */
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

/* Written by seal64k after linking; volatile, so that each number is read from the file's
 * bytes, not folded from the zeros here. */
static const volatile struct Seal64k seal = {SEAL64K_MAGIC, 0, 0, 0, 0};

/* The whole file, and one byte more to tell a longer one. */
static unsigned char image[SEAL64K_MAX_BYTES + 1];

static int fail(const char* what, const char* why) {
    fprintf(stderr, "velmorashine-64k: %s: %s\n", what, why);
    return 1;
}

/* The memory file could not take the show: "cannot write the show into memory: REASON",
 * with the file size limit when that was the cause. */
static int writeFailed(int error) {
    struct rlimit limit;
    char why[160];
    if (error == EFBIG && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        snprintf(why, sizeof why, "%s (the file size limit is %llu bytes)", strerror(error),
                 (unsigned long long)limit.rlim_cur);
    else
        snprintf(why, sizeof why, "%s", strerror(error));
    return fail("cannot write the show into memory", why);
}

static int damaged(void) {
    return fail("cannot decompress", "the show's data is damaged");
}

/* Opens the file this stub was loaded from. /proc/self/exe names the program the kernel
 * started, which is the dynamic loader when the file is run through it
 * (/lib64/ld-linux-x86-64.so.2 velmorashine-64k); the mapping that holds this code is
 * the stub's own file either way. Falls back to /proc/self/exe where /proc/self/maps
 * says nothing. */
static int openOwnFile(void) {
    FILE* maps = fopen("/proc/self/maps", "re");
    unsigned long here = (unsigned long)(void*)&openOwnFile;
    char line[4096 + 128];
    int fd = -1;
    while (maps != NULL && fd < 0 && fgets(line, sizeof line, maps) != NULL) {
        unsigned long from = 0, to = 0;
        int path = 0;
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &from, &to, &path) < 2 || path == 0)
            continue;
        if (here < from || here >= to || line[path] != '/') continue;
        line[strcspn(line, "\n")] = '\0';
        fd = open(line + path, O_RDONLY | O_CLOEXEC);
    }
    if (maps != NULL) fclose(maps);
    return fd >= 0 ? fd : open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
}

/* Reads the executable's own file into image: its length, or -1 (errno set). */
static ssize_t readOwnFile(void) {
    int fd = openOwnFile();
    if (fd < 0) return -1;
    size_t n = 0;
    while (n < sizeof image) {
        ssize_t r = read(fd, image + n, sizeof image - n);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
        if (r == 0) break;
        n += (size_t)r;
    }
    close(fd);
    return (ssize_t)n;
}

int main(int argc, char** argv, char** envp) {
    (void)argc;
    int opened = openStandardDescriptors();

    /* The file is what seal64k wrote: its length, its seal where the seal says, and its
     * CRC, before any byte of the show is used. */
    ssize_t size = readOwnFile();
    if (size < 0) return fail("cannot read its own file", strerror(errno));
    size_t n = (size_t)size;
    /* (The magic copied from the seal: written here, it would occur twice in the stub.) */
    struct Seal64k expected = {{0}, seal.where, seal.payload, seal.length, seal.crc};
    for (size_t i = 0; i < sizeof expected.magic; i++) expected.magic[i] = seal.magic[i];
    if (n != expected.length || n < sizeof expected ||
        expected.where > n - sizeof expected || expected.payload > n ||
        expected.payload < expected.where + sizeof expected)
        return damaged();
    if (memcmp(image + expected.where, &expected, sizeof expected) != 0 ||
        seal64kCrc(image, n, expected.where) != expected.crc)
        return damaged();

    /* A file size limit (ulimit -f) smaller than the show would end the stub with
     * SIGXFSZ mid-write: ignored here, the write fails with EFBIG instead, and the
     * disposition the show is given back is the one found. */
    struct sigaction sizeLimit, ignore;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &sizeLimit);
    int fd = memfd_create("velmorashine", MFD_CLOEXEC | MFD_EXEC);
    if (fd < 0 && errno == EINVAL) fd = memfd_create("velmorashine", MFD_CLOEXEC);
    if (fd < 0) return fail("cannot create a memory file", strerror(errno));

    lzma_stream xz = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&xz, 64u << 20, 0) != LZMA_OK)
        return fail("cannot decompress", "liblzma did not start");
    xz.next_in = image + expected.payload;
    xz.avail_in = n - expected.payload;
    static unsigned char chunk[1 << 16];
    lzma_ret ret;
    do {
        xz.next_out = chunk;
        xz.avail_out = sizeof chunk;
        ret = lzma_code(&xz, LZMA_FINISH);
        size_t out = sizeof chunk - xz.avail_out;
        for (size_t done = 0; done < out;) {
            ssize_t w = write(fd, chunk + done, out - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return writeFailed(errno);
            done += (size_t)w;
        }
    } while (ret == LZMA_OK);
    lzma_end(&xz);
    if (ret != LZMA_STREAM_END) return damaged();

    /* The show opens /dev/null on closed descriptors itself: it is given them as they
     * were (so --help into a closed standard output fails as the program's does). */
    for (int d = 0; d <= 2; d++) {
        if (opened & (1 << d)) close(d);
    }
    sigaction(SIGXFSZ, &sizeLimit, NULL);
    fexecve(fd, argv, envp);
    return fail("cannot run the show from memory", strerror(errno));
}
