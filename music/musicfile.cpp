#include "music/musicfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "music/xmreader.h"

bool readMusicFile(const std::string& path, std::vector<unsigned char>* out) {
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              (unsigned long long)st.st_size <= MUSIC_FILE_MAX_BYTES;
    if (ok) {
        // Read to the end rather than to the size seen: a file that grows meanwhile is
        // still bounded by the limit, one that shrinks just ends sooner.
        out->resize((size_t)st.st_size + 1);
        size_t got = 0;
        for (;;) {
            if (got == out->size()) {
                if (out->size() > MUSIC_FILE_MAX_BYTES) { ok = false; break; }
                out->resize(std::min(out->size() * 2, MUSIC_FILE_MAX_BYTES + 1));
            }
            ssize_t n = read(fd, out->data() + got, out->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) { ok = false; break; }
            if (n == 0) break;
            got += (size_t)n;
        }
        out->resize(got);
    }
    close(fd);
    if (!ok) out->clear();
    out->shrink_to_fit();
    return ok;
}

bool isPlayableXm(const unsigned char* data, size_t size) {
    XmModule module;
    return readXm(data, size, &module, nullptr);
}
