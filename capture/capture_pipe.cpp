// The pipe to ffmpeg.
#include "capture/capture_pipe.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/capture_files.h"
#include "capture/capture_log.h"
#include "capture/capture_yuv.h"

namespace {

// A 1 MiB pipe, the most an ordinary user may ask for by default: the default 64 KiB
// one carried less than 60 large frames a second (docs/benchmarks.md, "What chose the
// capture's settings").
constexpr int pipeBytes = 1 << 20;

}  // namespace

bool makeFramePipe(int fds[2], bool& splice) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        say("pipe: %s", std::strerror(errno));
        return false;
    }
    fcntl(fds[1], F_SETPIPE_SZ, pipeBytes);
    // A pipe larger than asked for (not ours to size) could hold more frames.
    splice = splice && fcntl(fds[1], F_GETPIPE_SZ) <= pipeBytes;
    return true;
}

// A pipe holds at most pipeBytes in buffers of at most a page.
int framesThePipeHolds(int w, int h) {
    size_t frame = yuv420Bytes(w, h);
    return (int)(((size_t)pipeBytes + frame - 1) / frame);
}

bool spliceAll(int fd, const uint8_t* data, size_t size, bool& splice) {
    while (size > 0 && splice) {
        iovec part = {const_cast<uint8_t*>(data), size};
        ssize_t n = vmsplice(fd, &part, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EPERM)) {
            splice = false;
            break;
        }
        if (n <= 0) return false;
        data += n;
        size -= (size_t)n;
    }
    return writeAll(fd, data, size);
}
