// Output directories and files, and PNG writing with libpng.
#include "capture/capture_files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture/capture_cleanup.h"
#include "capture/capture_log.h"

// The probe's name carries the process id, so runs working in one directory at the same moment
// each try a file of their own.
bool canCreateIn(const std::string& dir) {
    std::string probe = dir + "/.velmorashine-capture-probe-" + std::to_string(getpid());
    // Registered before the file exists, so there is no moment at which an interrupt finds a probe
    // nobody knows of.
    if (!removeOnInterrupt(probe)) return false;
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        // No file was made, so the registration is withdrawn. The reason is saved first because
        // that call may change errno, which the callers print.
        int error = errno;
        keepFile(probe);
        errno = error;
        return false;
    }
    flock(fd, LOCK_EX | LOCK_NB);  // in use, for capture_leftovers
    // Some data too: a full disk still lets a file be created.
    static const char block[probeBytes] = {};
    ssize_t n = write(fd, block, sizeof block);
    // A short write is no error to the system and sets no errno: 4096 bytes taken out of 65536 are
    // reported here as a full disk.
    int error = n < 0 ? errno : ENOSPC;
    // fsync makes the file system really place the data; some accept a write into memory and find
    // the lack of room only later.
    bool ok = n == (ssize_t)sizeof block && fsync(fd) == 0;
    if (n == (ssize_t)sizeof block && !ok) error = errno;
    // A failed close counts too, but it does not replace the reason of an earlier failure.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    removeFile(probe);
    // Set last, since removing the probe may itself change errno.
    errno = ok ? 0 : error;
    return ok;
}

bool prepareDirectory(const std::string& dir) {
    // mkdir first, then look: another run may create the same directory at the same
    // moment, and a directory that exists is fine. Only one this run made is removed when
    // the run fails with nothing in it.
    bool made = createDirectory(dir);
    if (!made) {
        // Kept because stat overwrites errno, while the message must tell why the creation failed,
        // such as a missing parent.
        int error = errno;
        struct stat st;
        if (stat(dir.c_str(), &st) != 0) {
            say("cannot create the directory %s: %s", dir.c_str(), std::strerror(error));
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            say("%s is not a directory", dir.c_str());
            return false;
        }
    }
    if (!canCreateIn(dir)) {
        say("cannot write files in %s: %s", dir.c_str(), std::strerror(errno));
        if (made) cleanUpNow();  // removes the directory, empty
        return false;
    }
    return true;
}

bool canWriteOutput(const std::string& file, const char* option) {
    struct stat st;
    if (stat(file.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return true;
        say("%s is a directory; %s wants a file name", file.c_str(), option);
        return false;
    }
    // A name too long, a part of the path that is no directory, a loop of links.
    if (errno != ENOENT) {
        say("cannot write %s: %s", file.c_str(), std::strerror(errno));
        return false;
    }
    // Only ENOENT comes this far. It also covers a missing parent directory, for which the probe
    // then fails with the same reason.
    std::string dir = directoryOf(file);
    if (!canCreateIn(dir)) {
        say("cannot write files in %s: %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

std::string directoryOf(const std::string& file) {
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    // Cutting at position 0 would give an empty string, so the root is a case of its own;
    // "out/day/a.mp4" is cut at 7 and gives "out/day".
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    // The length is compared first, or s.size() - n would wrap round for a suffix longer than s.
    // "a.png" with ".png" compares from position 1.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir == nullptr || *dir == '\0' ? "/tmp" : dir;
}

bool createTemporaryFile(const char* prefix, const char* suffix, std::string& path) {
    return createFileIn(temporaryDirectory(), prefix, suffix, 0600, path);
}

bool createPartialFile(const std::string& final, std::string& path) {
    // Beside the final file, so that the later rename stays within one file system and replaces
    // the name in a single step.
    return createFileIn(directoryOf(final), ".velmorashine-", ".part", 0666, path);
}

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    // The pointer is the vector that encodeRows gave to png_set_write_fn; libpng calls this many
    // times for one picture, so the bytes are appended.
    auto* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + n);
}

// Given although it does nothing: for a null flush function libpng uses its own, which takes the
// io pointer for a FILE.
void flushNothing(png_structp) {}

// libpng reports errors by longjmp back here; nothing in this frame needs destroying.
bool encodeRows(png_structp png, png_infop info, std::vector<uint8_t>& out, int w, int h,
                const uint8_t* rgb) {
    // Must come before the calls below: an error in one of them returns from setjmp a second time,
    // now with a non-zero value.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at w = 640 row 2 starts at byte 3840. The casts keep the
    // product from overflowing int.
    for (int y = 0; y < h; y++) png_write_row(png, rgb + (size_t)y * (size_t)w * 3);
    png_write_end(png, info);
    return true;
}

}  // namespace

// After a failure png may hold the bytes produced before the error, so only the result tells
// whether it is a picture.
bool encodePng(int w, int h, const uint8_t* rgb, std::vector<uint8_t>& png) {
    png.clear();
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer != nullptr ? png_create_info_struct(writer) : nullptr;
    bool ok = writer != nullptr && info != nullptr && encodeRows(writer, info, png, w, h, rgb);
    png_destroy_write_struct(writer != nullptr ? &writer : nullptr,
                             info != nullptr ? &info : nullptr);
    if (!ok) say("cannot encode a %dx%d PNG picture", w, h);
    return ok;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::string temporary;
    if (!createPartialFile(path, temporary)) return false;
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        say("cannot write %s: %s", temporary.c_str(), std::strerror(errno));
        removeFile(temporary);
        return false;
    }
    // Cleared so that the message below gives a reason only if a call has set one.
    errno = 0;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose writes out what stdio still buffers, so a full disk may show only here. It runs after
    // a failed fwrite too, to release the file.
    if (std::fclose(f) != 0) ok = false;
    if (!ok || !commitFile(temporary, path)) {
        int error = errno;
        say("writing %s failed%s%s; nothing written under that name", path.c_str(),
            error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
        removeFile(temporary);
        return false;
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    auto* p = (const uint8_t*)data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        // A signal came before any byte was written: p and size still hold, and the same write is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A pipe may take only a part: after 65536 of 100000 bytes, the next write starts there
        // with 34464 left.
        p += n;
        size -= (size_t)n;
    }
    return true;
}

bool readAll(int fd, void* data, size_t size) {
    auto* p = (uint8_t*)data;
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the stream, which leaves errno alone. The bytes already read stay in
        // data, but the block is incomplete.
        if (n <= 0) return false;
        p += n;
        size -= (size_t)n;
    }
    return true;
}

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> png;
    // Encoded completely in memory first, so a picture that cannot be encoded creates no file at
    // all. The rows must hold w * h * 3 bytes, which is not checked here.
    return encodePng(w, h, rgb.data(), png) && writeFile(path, png.data(), png.size());
}
