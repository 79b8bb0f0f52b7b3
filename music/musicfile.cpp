/*
 * Loads a file into memory under a size limit and, as a separate step, judges bytes by parsing
 * them. Once the file is open, failures are collected in ok and reason, so a single exit path
 * closes the descriptor, empties the buffer and reports.
 */
#include "music/musicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "music/xmreader.h"

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

bool readMusicFile(const std::string& path, std::vector<unsigned char>* out, std::string* why) {
    out->clear();
    std::string reason;
    // O_NOCTTY keeps a terminal at this path from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started by exec.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (why != nullptr) *why = errno == ENOENT ? "" : std::strerror(errno);
        return false;
    }
    struct stat st;
    // Asking the descriptor and not the path ensures that the file checked is the one read.
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        ok = false;
        reason = kindOf(st.st_mode) + ", not a module file";
    } else if (st.st_size < 0 || (unsigned long long)st.st_size > MUSIC_FILE_MAX_BYTES) {
        ok = false;
        reason = "larger than " + std::to_string(MUSIC_FILE_MAX_BYTES >> 20) + " MiB";
    }
    if (ok) {
        // Read to the end rather than to the size seen: a file that grows meanwhile is
        // still bounded by the limit, one that shrinks just ends sooner.
        out->resize((size_t)st.st_size + 1);
        size_t got = 0;
        for (;;) {
            // The buffer starts one byte larger than the file, so an unchanged 100-byte file fills
            // 100 of 101 bytes and the next read returns 0 without any growth.
            if (got == out->size()) {
                // A full buffer of MUSIC_FILE_MAX_BYTES + 1 proves the file is over the limit; the
                // cap on the doubling below keeps that one extra byte available.
                if (out->size() > MUSIC_FILE_MAX_BYTES) {
                    ok = false;
                    reason = "larger than " + std::to_string(MUSIC_FILE_MAX_BYTES >> 20) + " MiB";
                    break;
                }
                out->resize(std::min(out->size() * 2, MUSIC_FILE_MAX_BYTES + 1));
            }
            ssize_t n = read(fd, out->data() + got, out->size() - got);
            // A read interrupted by a signal has transferred nothing, so it is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                reason = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += (size_t)n;
        }
        out->resize(got);
    }
    close(fd);
    if (!ok) {
        out->clear();
        if (why != nullptr) *why = reason;
    }
    out->shrink_to_fit();
    return ok;
}

bool isPlayableXm(const unsigned char* data, size_t size, std::string* why) {
    // The parsed module is dropped on return; only the verdict and the reason leave this function.
    XmModule module;
    return readXm(data, size, &module, why);
}
