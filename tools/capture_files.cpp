// Output directories and files, and PNG writing with libpng.
#include "tools/capture_files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/capture.h"

// Tests output directories by creating and removing a real file, and writes RGB pictures as PNG. A
// picture is encoded under a temporary name beside its target and renamed once complete, so a
// failed encode leaves an older file of the final name untouched. Failures come back as false,
// with the reason passed to say() where directories are prepared or pictures written.
bool canCreateIn(const std::string& dir) {
    std::string probe = dir + "/.velmorashine-capture-probe-" + std::to_string(getpid());
    // O_EXCL makes an existing file of this name fail the probe instead of being opened and then
    // unlinked.
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool prepareDirectory(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        // Creates one level only: for "a/b" with "a" absent, mkdir fails.
        if (mkdir(dir.c_str(), 0755) != 0) {
            say("cannot create the directory %s: %s", dir.c_str(), std::strerror(errno));
            return false;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        say("%s is not a directory", dir.c_str());
        return false;
    }
    if (!canCreateIn(dir)) {
        say("cannot write files in %s: %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// "a/b.png" gives "a", "/b.png" gives "/" and a bare "b.png" gives ".".
std::string directoryOf(const std::string& file) {
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    // The length test must come first, or the unsigned subtraction would wrap for a short string.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

namespace {

// libpng reports errors by longjmp back here; nothing in this frame needs destroying.
bool encodePng(png_structp png, png_infop info, FILE* f, int w, int h, const uint8_t* rgb) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding, so rgb needs w * h * 3 bytes; at w = 640, row 2 starts at
    // byte 3840.
    for (int y = 0; y < h; y++) png_write_row(png, rgb + (size_t)y * (size_t)w * 3);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        say("cannot write %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr && encodePng(png, info, f, w, h, rgb.data());
    png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        say("writing %s failed%s%s; nothing written under that name", path.c_str(),
            errno != 0 ? ": " : "", errno != 0 ? std::strerror(errno) : "");
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
