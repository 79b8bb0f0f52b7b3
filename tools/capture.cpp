// velmorashine-capture: the show drawn offscreen, frame by frame at a fixed rate, into
// stills, numbered frames, a video with its soundtrack, a contact sheet or a benchmark.
//
// It shares everything that draws with the program (the scenes, the timeline, the font
// and drawFrame) and replaces only the window and the clock: an OSMesa context instead of
// the SDL window, and frame k drawn at t = floor(k * 1000 / fps) ms instead of the wall
// clock. Its start-up is the program's, minus the window and the sound device.
//
// Three scenes remember earlier frames: 9 and 12 move particle populations by the time
// since their previous frame and respawn them from frand, 11 draws from frand and
// continues the C library's rand() sequence. Every frame in which one of them draws is
// therefore rendered, in order, before any picture after it, even when only a later
// picture is wanted; those frames are drawn into a framebuffer of one pixel, so they
// cost their scenes' arithmetic and vertex work but hardly any pixels.
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/platform.h"
#include "app/text.h"
#include "app/timeline.h"
#include "scenes/scenes.h"

extern char** environ;

namespace {

constexpr const char* toolName = "velmorashine-capture";
constexpr int showEndMs = 245000;  // the program's last frame is the first at or after this

// ---------------------------------------------------------------------------------------
// Messages

// One line on standard error, prefixed with the tool's name.
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "%s: ", toolName);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Frames done, total, rate and time left on one line of standard error: rewritten in
// place on a terminal, otherwise a line every ten seconds and one at the end.
struct Progress {
    const char* what = "";
    long total = 0;
    long done = 0;
    double started = 0.0;
    double lastShown = 0.0;
    bool terminal = false;
    bool shownAny = false;

    void begin(const char* label, long frames) {
        what = label;
        total = frames;
        done = 0;
        started = lastShown = nowSeconds();
        terminal = isatty(STDERR_FILENO) != 0;
        shownAny = false;
    }

    void step() {
        done++;
        double now = nowSeconds();
        double interval = terminal ? 0.25 : 10.0;
        if (now - lastShown >= interval) {
            show(now, false);
            lastShown = now;
        }
    }

    void finish() {
        if (shownAny || nowSeconds() - started >= 1.0) show(nowSeconds(), true);
    }

    void show(double now, bool last) {
        double elapsed = now - started;
        double rate = elapsed > 0.0 ? (double)done / elapsed : 0.0;
        double left = rate > 0.0 ? (double)(total - done) / rate : 0.0;
        std::fprintf(stderr, "%s%s: %ld/%ld frames, %.1f frames/s, %s %.0f s%s",
                     terminal ? "\r" : "", what, done, total, rate, last ? "took" : "left",
                     last ? elapsed : left, terminal ? "\033[K" : "\n");
        if (terminal && last) std::fputc('\n', stderr);
        std::fflush(stderr);
        shownAny = true;
    }
};

// ---------------------------------------------------------------------------------------
// Options

enum class Mode { none, stills, sequence, video, sheet, bench };

struct Options {
    Mode mode = Mode::none;
    int fps = 60;
    int width = 640;
    int height = 480;
    bool scaleWidths = true;  // scale point sizes and line widths with the frame size
    bool drawAll = false;     // draw every earlier frame in full, as the program does
    std::vector<int> stills;  // --at, in milliseconds
    int fromMs = -1;
    int toMs = -1;
    std::string outDir;
    std::string file;         // --video or --sheet
};

const char* usageText =
    "usage: velmorashine-capture [--fps N] [--size WxH] MODE\n"
    "  --at MS[,MS...] --out DIR    stills DIR/MMMMMM.png at those milliseconds\n"
    "  --from MS --to MS --out DIR  every frame from <= t < to as DIR/frame-NNNNN.png\n"
    "  --video FILE.mp4|.webm|.mkv  a video with the soundtrack (music.xm beside the\n"
    "                               capture; --from/--to choose a part, default all)\n"
    "  --sheet FILE.png             a labelled thumbnail of every scene at the middle of\n"
    "                               its window (or at twelve --at times)\n"
    "  --bench                      frame and initialiser timings of every scene\n"
    "options:\n"
    "  --fps N         frame k is drawn at t = floor(k * 1000 / N) ms (default 60)\n"
    "  --size WxH      a 4:3 frame of at least 640x480 (default 640x480); point sizes\n"
    "                  and line widths grow with it unless --pixel-widths is given\n"
    "  --pixel-widths  keep GL's point sizes and line widths in pixels at any size\n"
    "  --draw-all      draw every earlier frame in full as the program does (slow; by\n"
    "                  default only frames a later picture depends on are drawn, and\n"
    "                  into one pixel)\n"
    "Times are milliseconds of the show, 0 to 245000.\n";

bool parseInt(const char* s, long low, long high, int& out) {
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = (int)v;
    return true;
}

bool parseTime(const char* option, const char* s, int& out) {
    if (parseInt(s, 0, showEndMs, out)) return true;
    say("%s wants a time in milliseconds from 0 to %d, not '%s'", option, showEndMs,
        s ? s : "");
    return false;
}

// Returns 0 when the options are usable, else the exit status after its message.
int parseOptions(int argc, char** argv, Options& o) {
    auto setMode = [&](Mode m, const char* option) {
        if (o.mode != Mode::none && o.mode != m) {
            say("%s cannot be combined with another of --video, --sheet, --bench", option);
            return false;
        }
        o.mode = m;
        return true;
    };
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool takesValue = a == "--fps" || a == "--size" || a == "--at" || a == "--from" ||
                          a == "--to" || a == "--out" || a == "--video" || a == "--sheet";
        if (takesValue && value == nullptr) {
            say("%s needs a value", a.c_str());
            return 2;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(usageText, stdout);
            std::exit(0);
        } else if (a == "--fps") {
            if (!parseInt(value, 1, 1000, o.fps)) {
                say("--fps wants a whole number of frames per second from 1 to 1000, not '%s'",
                    value);
                return 2;
            }
        } else if (a == "--size") {
            int w = 0, h = 0;
            std::string v = value;
            size_t x = v.find('x');
            if (x == std::string::npos || !parseInt(v.substr(0, x).c_str(), 1, 8192, w) ||
                !parseInt(v.substr(x + 1).c_str(), 1, 8192, h)) {
                say("--size wants WIDTHxHEIGHT, not '%s'", value);
                return 2;
            }
            // 4:3 as the show's projection and text expect; a multiple of 8 wide keeps
            // both sides even for the video encoders.
            if (w * 3 != h * 4 || w < 640 || w % 8 != 0) {
                say("--size %s: the frame must be 4:3, at least 640x480 and a multiple of 8 "
                    "wide (640x480, 800x600, 1280x960, 1600x1200, ...)", value);
                return 2;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--pixel-widths") {
            o.scaleWidths = false;
        } else if (a == "--draw-all") {
            o.drawAll = true;
        } else if (a == "--at") {
            std::string list = value;
            size_t start = 0;
            for (;;) {
                size_t comma = list.find(',', start);
                std::string item = list.substr(start, comma == std::string::npos
                                                          ? std::string::npos
                                                          : comma - start);
                int t = 0;
                if (!parseTime("--at", item.c_str(), t)) return 2;
                o.stills.push_back(t);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (a == "--from") {
            if (!parseTime("--from", value, o.fromMs)) return 2;
        } else if (a == "--to") {
            if (!parseTime("--to", value, o.toMs)) return 2;
        } else if (a == "--out") {
            o.outDir = value;
        } else if (a == "--video") {
            if (!setMode(Mode::video, "--video")) return 2;
            o.file = value;
        } else if (a == "--sheet") {
            if (!setMode(Mode::sheet, "--sheet")) return 2;
            o.file = value;
        } else if (a == "--bench") {
            if (!setMode(Mode::bench, "--bench")) return 2;
        } else {
            say("unknown option '%s' (--help lists them)", a.c_str());
            return 2;
        }
        if (takesValue) i++;
    }

    bool range = o.fromMs >= 0 || o.toMs >= 0;
    bool at = !o.stills.empty();
    if (o.mode == Mode::none && at && range) {
        say("--at and --from/--to cannot be combined");
        return 2;
    }
    if (o.mode == Mode::none && at) o.mode = Mode::stills;
    if (o.mode == Mode::none && range) o.mode = Mode::sequence;
    if (at && o.mode == Mode::sheet && o.stills.size() != (size_t)sceneCount) {
        say("--at with --sheet gives the moment of each of the %d thumbnails, in scene "
            "order, not %zu", sceneCount, o.stills.size());
        return 2;
    }
    if (at && o.mode != Mode::stills && o.mode != Mode::sheet) {
        say("--at chooses stills, or the thumbnails of --sheet");
        return 2;
    }
    if (o.mode == Mode::none) {
        say("nothing to do: give --at, --from/--to, --video, --sheet or --bench "
            "(--help lists them)");
        return 2;
    }
    if (range && o.mode != Mode::sequence && o.mode != Mode::video) {
        say("--from/--to choose the frames of a sequence or a video only");
        return 2;
    }
    if (o.mode == Mode::sequence && (o.fromMs < 0 || o.toMs < 0)) {
        say("a sequence needs both --from and --to");
        return 2;
    }
    if (o.mode == Mode::video) {
        if (o.fromMs < 0) o.fromMs = 0;
        if (o.toMs < 0) o.toMs = showEndMs;
    }
    if (range && o.fromMs >= o.toMs) {
        say("--from %d must come before --to %d (the frames are from <= t < to)", o.fromMs,
            o.toMs);
        return 2;
    }
    bool wantsDir = o.mode == Mode::stills || o.mode == Mode::sequence;
    if (wantsDir && o.outDir.empty()) {
        say("stills and sequences need --out DIR");
        return 2;
    }
    if (!wantsDir && !o.outDir.empty()) {
        say("--out DIR is for stills and sequences; --video and --sheet take a file name");
        return 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Files

// True when a file can be created in dir (tried, not guessed: root passes every
// permission check, a read-only file system does not).
bool canCreateIn(const std::string& dir) {
    std::string probe = dir + "/.velmorashine-capture-probe-" + std::to_string(getpid());
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

// Creates dir if it is missing (its parent must exist) and checks that files can be
// written in it.
bool prepareDirectory(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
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

std::string directoryOf(const std::string& file) {
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// libpng reports errors by longjmp back here; nothing in this frame needs destroying.
bool encodePng(png_structp png, png_infop info, FILE* f, int w, int h, const uint8_t* rgb) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) png_write_row(png, rgb + (size_t)y * (size_t)w * 3);
    png_write_end(png, info);
    return true;
}

// Writes an 8-bit RGB PNG (rows from the top) through a temporary name, so that a file
// under the final name is always complete.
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
    if (std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        say("writing %s failed%s%s; nothing written under that name", path.c_str(),
            errno != 0 ? ": " : "", errno != 0 ? std::strerror(errno) : "");
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The executable named name in a directory of PATH, or empty.
std::string findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos
                                                                        : colon - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string::npos) return std::string();
        start = colon + 1;
    }
}

// ---------------------------------------------------------------------------------------
// The offscreen context

OSMesaContext context = nullptr;
GLuint pictureFramebuffer = 0;  // the frame, w x h
GLuint sinkFramebuffer = 0;     // one pixel, for frames nobody looks at
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
std::vector<uint8_t> colourBuffer;  // OSMesa's own buffer; the show draws into a
                                    // framebuffer object instead
float widthScale = 1.0f;            // frame height / 480 when widths follow the size

bool fromOsMesa(const char* symbol) {
    void* address = dlsym(RTLD_DEFAULT, symbol);
    Dl_info info;
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    return std::strstr(info.dli_fname, "OSMesa") != nullptr;
}

bool createContext(int w, int h) {
    // The show's GL calls and GLU's own (gluPerspective multiplies the matrix through
    // glMultMatrixd) must reach OSMesa, not a dispatcher without a context: the
    // capture links OSMesa ahead of GLU and no libGL.
    for (const char* symbol : {"glBegin", "glMultMatrixd", "glTexImage2D", "glReadPixels"}) {
        if (!fromOsMesa(symbol)) {
            say("%s does not resolve to OSMesa; the capture must link libOSMesa before "
                "libGLU and no libGL", symbol);
            return false;
        }
    }
    const int attributes[] = {OSMESA_FORMAT,  OSMESA_RGBA,           OSMESA_DEPTH_BITS, 0,
                              OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
    context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (context == nullptr) {
        say("OSMesa could not create an OpenGL context");
        return false;
    }
    colourBuffer.assign((size_t)w * (size_t)h * 4, 255);
    if (!OSMesaMakeCurrent(context, colourBuffer.data(), GL_UNSIGNED_BYTE, w, h)) {
        say("OSMesa could not make a %dx%d context current", w, h);
        return false;
    }
    int major = 0;
    const char* version = (const char*)glGetString(GL_VERSION);
    if (version != nullptr) major = std::atoi(version);
    if (major < 3) {
        say("OpenGL %s has no framebuffer objects (3.0); the capture needs Mesa's llvmpipe",
            version != nullptr ? version : "(unknown)");
        return false;
    }
    // The program draws into a framebuffer object too: sdl12-compat renders the window
    // into one (8-bit RGB, 24-bit depth with stencil) and blits it at each swap. Mesa
    // rasterises the window system's buffer upside down relative to an object's, which
    // moves the edges of smoothed points and lines by a rounding step; in an object of
    // the same formats the capture's pixels are the program's, bit for bit.
    auto genFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)OSMesaGetProcAddress("glGenFramebuffers");
    bindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)OSMesaGetProcAddress("glBindFramebuffer");
    auto genRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)OSMesaGetProcAddress("glGenRenderbuffers");
    auto bindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)OSMesaGetProcAddress("glBindRenderbuffer");
    auto renderbufferStorage =
        (PFNGLRENDERBUFFERSTORAGEPROC)OSMesaGetProcAddress("glRenderbufferStorage");
    auto framebufferRenderbuffer =
        (PFNGLFRAMEBUFFERRENDERBUFFERPROC)OSMesaGetProcAddress("glFramebufferRenderbuffer");
    auto checkFramebufferStatus =
        (PFNGLCHECKFRAMEBUFFERSTATUSPROC)OSMesaGetProcAddress("glCheckFramebufferStatus");
    if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer ||
        !renderbufferStorage || !framebufferRenderbuffer || !checkFramebufferStatus) {
        say("OSMesa offers no framebuffer objects");
        return false;
    }
    auto makeFramebuffer = [&](int width, int height, GLuint& framebuffer) {
        GLuint renderbuffers[2] = {0, 0};
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        genRenderbuffers(2, renderbuffers);
        bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
        renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                renderbuffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                renderbuffers[1]);
        bindRenderbuffer(GL_RENDERBUFFER, 0);
        if (checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
        say("OSMesa cannot draw into a %dx%d framebuffer object", width, height);
        return false;
    };
    // Frames drawn only for what later frames inherit go to a one-pixel framebuffer:
    // everything outside it is clipped before it costs pixels. (Mesa's rasteriser
    // discard looked cheaper, but the first quads of the next picture came out
    // differently after it.)
    if (!makeFramebuffer(1, 1, sinkFramebuffer) ||
        !makeFramebuffer(w, h, pictureFramebuffer)) {
        return false;
    }
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (depthBits != 24) say("asked for a 24-bit depth buffer, got %d bits", (int)depthBits);
    return true;
}

void destroyContext() {
    if (context != nullptr) OSMesaDestroyContext(context);
    context = nullptr;
}

// The frame as RGB rows from the top.
void readFrame(int w, int h, std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> rows((size_t)w * (size_t)h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    rgb.resize(rows.size());
    size_t stride = (size_t)w * 3;
    for (int y = 0; y < h; y++) {
        std::memcpy(rgb.data() + (size_t)y * stride, rows.data() + (size_t)(h - 1 - y) * stride,
                    stride);
    }
}

}  // namespace

// Point sizes and line widths are pixels in GL: at a larger frame the capture widens them
// by the same factor as the frame, so the picture looks like the 640x480 one. The linker
// sends the show's calls here (--wrap); at 640x480 the factor is exactly 1.
extern "C" {
void __real_glPointSize(GLfloat size);
void __real_glLineWidth(GLfloat width);
void __wrap_glPointSize(GLfloat size) {
    __real_glPointSize(size * widthScale);
}
void __wrap_glLineWidth(GLfloat width) {
    __real_glLineWidth(width * widthScale);
}
}

namespace {

// ---------------------------------------------------------------------------------------
// The show

int64_t frameTime(int64_t k, int fps) {
    return k * 1000 / fps;
}

// The first frame at or after t.
int64_t firstFrameAtOrAfter(int64_t t, int fps) {
    return (t * fps + 999) / 1000;
}

// The last frame at or before t.
int64_t lastFrameAtOrBefore(int64_t t, int fps) {
    return t * fps / 1000;
}

// Scenes whose picture depends on the frames before it (see the top of this file).
bool remembersFrames(int scene) {
    return scene == 9 || scene == 11 || scene == 12;
}

bool historyFrame(int t) {
    for (int k = 1; k <= sceneCount; k++) {
        if (remembersFrames(k) && isInWindow(t, timeline[k - 1])) return true;
    }
    return false;
}

// The program's start-up from the font on, without the window, the music and the swap.
void startShow() {
    initFont();
    backgroundColour = {1.0f, 1.0f, 1.0f};
    // The waiting frame, as the program draws it: it leaves texturing, blending and the
    // current colour in the state the first frames of scene 1 start from.
    drawWaitingFrame();
    glFinish();
    initScenes();
}

void stopShow() {
    releaseScenes();
    releaseFont();
}

// Draws frames 0..last at the fixed rate. Frames in wanted are drawn and handed to
// sink(k, t, rgb), which returns false to stop the run after saying why. The others
// are drawn into the one-pixel framebuffer when a later picture depends on them (a
// history scene draws, or a drawn frame follows within two frames, for the GL state it
// inherits), and skipped otherwise.
template <typename Sink>
bool runFrames(const Options& o, int64_t last, const std::vector<uint8_t>& wanted, Sink sink,
               const char* label) {
    std::vector<uint8_t> draw(last + 1, 0);
    for (int64_t k = last; k >= 0; k--) {
        bool needed = wanted[k] || historyFrame((int)frameTime(k, o.fps));
        if (needed || o.drawAll) {
            for (int64_t j = std::max<int64_t>(0, k - 2); j <= k; j++) draw[j] = 1;
        }
    }
    long total = 0;
    for (int64_t k = 0; k <= last; k++) total += draw[k];

    Progress progress;
    progress.begin(label, total);
    std::vector<uint8_t> rgb;
    for (int64_t k = 0; k <= last; k++) {
        if (!draw[k]) continue;
        int t = (int)frameTime(k, o.fps);
        bool unseen = !wanted[k] && !o.drawAll;
        if (unseen) bindFramebuffer(GL_FRAMEBUFFER, sinkFramebuffer);
        drawFrame(t);
        if (unseen) bindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer);
        if (wanted[k]) {
            readFrame(o.width, o.height, rgb);
            if (!sink(k, t, rgb)) {
                progress.finish();
                return false;
            }
        }
        progress.step();
    }
    progress.finish();
    return true;
}

// ---------------------------------------------------------------------------------------
// Stills and sequences

int runStills(const Options& o) {
    // For each requested time, the frame that answers it (several may snap to one).
    std::vector<std::pair<int64_t, int>> requests;
    int64_t last = 0;
    for (int t : o.stills) {
        int64_t k = lastFrameAtOrBefore(t, o.fps);
        if (frameTime(k, o.fps) != t) {
            say("%d ms is not a frame time at %d frames/s: %06d.png holds the frame at %d ms",
                t, o.fps, t, (int)frameTime(k, o.fps));
        }
        requests.push_back({k, t});
        last = std::max(last, k);
    }
    std::vector<uint8_t> wanted(last + 1, 0);
    for (const auto& r : requests) wanted[r.first] = 1;
    int written = 0;
    startShow();
    bool ok = runFrames(o, last, wanted,
                        [&](int64_t k, int, const std::vector<uint8_t>& rgb) {
                            for (const auto& r : requests) {
                                if (r.first != k) continue;
                                char name[32];
                                std::snprintf(name, sizeof name, "/%06d.png", r.second);
                                if (!writePng(o.outDir + name, o.width, o.height, rgb)) return false;
                                written++;
                            }
                            return true;
                        },
                        "stills");
    stopShow();
    if (!ok) say("stopped after %d of %zu stills", written, o.stills.size());
    return ok ? 0 : 1;
}

int runSequence(const Options& o) {
    int64_t first = firstFrameAtOrAfter(o.fromMs, o.fps);
    int64_t last = firstFrameAtOrAfter(o.toMs, o.fps) - 1;
    if (last < first) {
        say("no frame at %d frames/s lies in %d <= t < %d", o.fps, o.fromMs, o.toMs);
        return 2;
    }
    int64_t count = last - first + 1;
    int digits = 5;
    while (std::to_string(count - 1).size() > (size_t)digits) digits++;
    std::vector<uint8_t> wanted(last + 1, 0);
    for (int64_t k = first; k <= last; k++) wanted[k] = 1;
    int64_t written = 0;
    startShow();
    bool ok = runFrames(o, last, wanted,
                        [&](int64_t k, int, const std::vector<uint8_t>& rgb) {
                            std::string number = std::to_string(k - first);
                            number.insert(0, (size_t)digits - std::min(number.size(), (size_t)digits), '0');
                            std::string name = o.outDir + "/frame-" + number + ".png";
                            if (!writePng(name, o.width, o.height, rgb)) return false;
                            written++;
                            return true;
                        },
                        "sequence");
    stopShow();
    if (!ok) say("stopped after %" PRId64 " of %" PRId64 " frames", written, count);
    return ok ? 0 : 1;
}

// ---------------------------------------------------------------------------------------
// The soundtrack

// The program's music settings: SDL_mixer mixes the module at the rate and format it
// reports for these (22050 Hz, signed 16-bit big-endian, stereo) and SDL resamples for
// the device afterwards.
constexpr int audioRate = 22050;
constexpr Uint16 audioFormat = AUDIO_S16MSB;
constexpr int audioChannels = 2;
constexpr int audioBuffers = 4096;

struct SoundtrackCapture {
    std::vector<uint8_t> bytes;  // the mixer's output from the first byte of the music
    size_t wanted = 0;
    bool armed = false;          // set under the audio lock with the start of the music
    std::atomic<bool> full{false};
};

SoundtrackCapture soundtrack;

void collectMix(void*, Uint8* stream, int len) {
    if (!soundtrack.armed || soundtrack.full) return;
    size_t n = std::min(soundtrack.wanted - soundtrack.bytes.size(), (size_t)len);
    soundtrack.bytes.insert(soundtrack.bytes.end(), stream, stream + n);
    if (soundtrack.bytes.size() >= soundtrack.wanted) soundtrack.full = true;
}

// Runs standard error into /dev/null while SDL's disk driver announces itself.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    }
};

// Plays the module through SDL_mixer, exactly as the program does (loadMusic, looping
// from order 0 with Mix_PlayMusic(-1)), into SDL's disk driver at full speed, and keeps
// the first `frames` sample frames of the mix. Fills rate with the mixing rate.
bool renderSoundtrack(const std::string& module, size_t frames, int& rate,
                      std::vector<int16_t>& samples) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::string error;
    Mix_Music* music = nullptr;
    std::vector<unsigned char> moduleBytes;  // what music plays from, until it is freed
    int channels = 0;
    Uint16 format = 0;
    {
        QuietStderr quiet;
        if (SDL_Init(SDL_INIT_AUDIO) < 0) {
            error = std::string("SDL audio: ") + SDL_GetError();
        } else if (Mix_OpenAudio(audioRate, audioFormat, audioChannels, audioBuffers) != 0) {
            error = std::string("SDL_mixer: ") + SDL_GetError();
        } else if (Mix_QuerySpec(&rate, &format, &channels) == 0 || channels != 2 ||
                   (format != AUDIO_S16MSB && format != AUDIO_S16LSB)) {
            error = "the mixer did not open 16-bit stereo";
        } else if ((music = loadMusic(module, &moduleBytes)) == nullptr) {
            error = "cannot load " + module + ": not a readable, well-formed XM module";
        }
    }
    if (error.empty()) {
        soundtrack.bytes.clear();
        soundtrack.full = false;
        soundtrack.wanted = frames * 4;
        soundtrack.bytes.reserve(soundtrack.wanted);
        Mix_SetPostMix(collectMix, nullptr);
        // The music starts at the first byte of a mixing chunk: arming under the lock
        // makes that chunk the first one kept.
        SDL_LockAudio();
        Mix_PlayMusic(music, -1);
        soundtrack.armed = true;
        SDL_UnlockAudio();
        double started = nowSeconds();
        while (!soundtrack.full) {
            if (nowSeconds() - started > 600.0) {
                error = "the mixer stopped producing sound";
                break;
            }
            SDL_Delay(2);
        }
        Mix_HaltMusic();
        Mix_SetPostMix(nullptr, nullptr);
        soundtrack.armed = false;
    }
    if (music != nullptr) Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_Quit();
    // The module player may have drawn from the C library's random state (random
    // vibrato): start the show from the state a fresh process has, as the program does.
    std::srand(1);
    if (!error.empty()) {
        say("%s", error.c_str());
        return false;
    }
    samples.resize(frames * 2);
    for (size_t i = 0; i < samples.size(); i++) {
        uint8_t a = soundtrack.bytes[2 * i], b = soundtrack.bytes[2 * i + 1];
        samples[i] = (int16_t)(format == AUDIO_S16MSB ? (a << 8) | b : (b << 8) | a);
    }
    soundtrack.bytes = std::vector<uint8_t>();
    return true;
}

void put16(FILE* f, int v) {
    std::fputc(v & 0xff, f);
    std::fputc((v >> 8) & 0xff, f);
}

void put32(FILE* f, uint32_t v) {
    put16(f, (int)(v & 0xffff));
    put16(f, (int)(v >> 16));
}

bool writeWav(const std::string& path, int rate, const std::vector<int16_t>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        say("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    uint32_t dataBytes = (uint32_t)(samples.size() * 2);
    std::fputs("RIFF", f);
    put32(f, 36 + dataBytes);
    std::fputs("WAVEfmt ", f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 2);
    put32(f, (uint32_t)rate);
    put32(f, (uint32_t)rate * 4);
    put16(f, 4);
    put16(f, 16);
    std::fputs("data", f);
    put32(f, dataBytes);
    for (int16_t s : samples) put16(f, (int)(uint16_t)s);
    bool ok = std::ferror(f) == 0;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) say("writing %s failed", path.c_str());
    return ok;
}

// ---------------------------------------------------------------------------------------
// Video

// Writes all of a frame into the pipe to ffmpeg.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= (size_t)n;
    }
    return true;
}

int runVideo(const Options& o) {
    std::vector<std::string> codec;
    const char* container = nullptr;
    if (endsWith(o.file, ".mp4")) {
        container = "mp4";
        codec = {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-b:a", "192k", "-ar", "44100", "-movflags", "+faststart"};
    } else if (endsWith(o.file, ".webm")) {
        container = "webm";
        codec = {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-row-mt", "1", "-pix_fmt",
                 "yuv420p", "-c:a", "libopus", "-b:a", "160k", "-ar", "48000"};
    } else if (endsWith(o.file, ".mkv")) {
        container = "matroska";
        codec = {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                 "-c:a", "flac"};
    } else {
        say("%s: the video must be a .mp4, .webm or .mkv file", o.file.c_str());
        return 2;
    }
    std::string dir = directoryOf(o.file);
    if (!canCreateIn(dir)) {
        say("cannot write files in %s: %s", dir.c_str(), std::strerror(errno));
        return 2;
    }
    std::string ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty()) {
        say("ffmpeg is not on PATH; a video needs it (Debian: apt-get install ffmpeg)");
        return 2;
    }
    std::string module = programDirectory() + "music.xm";
    if (access(module.c_str(), R_OK) != 0) {
        say("no soundtrack: %s is missing (a video needs the module beside the capture)",
            module.c_str());
        return 2;
    }

    int64_t first = firstFrameAtOrAfter(o.fromMs, o.fps);
    int64_t last = firstFrameAtOrAfter(o.toMs, o.fps) - 1;
    if (last < first) {
        say("no frame at %d frames/s lies in %d <= t < %d", o.fps, o.fromMs, o.toMs);
        return 2;
    }
    int64_t count = last - first + 1;

    // The music starts with frame 0, as it starts with the program's clock; frame k
    // begins k / fps seconds into it.
    int rate = audioRate;
    std::vector<int16_t> samples;
    size_t skip = (size_t)(first * audioRate / o.fps);
    size_t keep = (size_t)((last + 1) * audioRate / o.fps) - skip;
    std::fprintf(stderr, "%s: mixing %.1f s of %s\n", toolName, (double)(skip + keep) / audioRate,
                 module.c_str());
    if (!renderSoundtrack(module, skip + keep, rate, samples)) return 1;
    if (rate != audioRate) {
        say("the mixer runs at %d Hz, not %d; the soundtrack would drift", rate, audioRate);
        return 1;
    }
    samples.erase(samples.begin(), samples.begin() + (ptrdiff_t)(skip * 2));

    char wavTemplate[] = "/tmp/velmorashine-capture-XXXXXX.wav";
    int wavFd = mkstemps(wavTemplate, 4);
    if (wavFd < 0) {
        say("cannot create a temporary sound file in /tmp: %s", std::strerror(errno));
        return 1;
    }
    close(wavFd);
    std::string wav = wavTemplate;
    if (!writeWav(wav, rate, samples)) {
        unlink(wav.c_str());
        return 1;
    }
    samples = std::vector<int16_t>();

    std::string partial = o.file + ".part";
    std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin",
                                     "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                     "-framerate", std::to_string(o.fps), "-i", "pipe:0",
                                     "-i", wav, "-map", "0:v", "-map", "1:a"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.insert(args.end(), {"-f", container, partial});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) {
        say("pipe: %s", std::strerror(errno));
        unlink(wav.c_str());
        return 1;
    }
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
        say("cannot start %s: %s", ffmpeg.c_str(), std::strerror(spawned));
        close(fds[1]);
        unlink(wav.c_str());
        return 1;
    }

    startShow();
    std::vector<uint8_t> wanted(last + 1, 0);
    for (int64_t k = first; k <= last; k++) wanted[k] = 1;
    int64_t written = 0;
    bool ok = runFrames(o, last, wanted,
                        [&](int64_t, int, const std::vector<uint8_t>& rgb) {
                            if (!writeAll(fds[1], rgb)) {
                                say("ffmpeg stopped reading after %" PRId64 " frames", written);
                                return false;
                            }
                            written++;
                            return true;
                        },
                        "video");
    stopShow();
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    unlink(wav.c_str());
    if (ok && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        say("ffmpeg failed (status %d)", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        ok = false;
    }
    if (ok && std::rename(partial.c_str(), o.file.c_str()) != 0) {
        say("cannot rename %s to %s: %s", partial.c_str(), o.file.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        unlink(partial.c_str());
        say("no video written to %s", o.file.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s: %s: %" PRId64 " frames at %d frames/s (%.3f s) with sound\n",
                 toolName, o.file.c_str(), count, o.fps, (double)count / o.fps);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Contact sheet

constexpr int sheetColumns = 4;
constexpr int sheetRows = 3;

// The frame at half its size, each pixel the rounded mean of a 2 x 2 block.
std::vector<uint8_t> halfSize(int w, int h, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> half((size_t)(w / 2) * (size_t)(h / 2) * 3);
    size_t stride = (size_t)w * 3;
    for (int y = 0; y < h / 2; y++) {
        for (int x = 0; x < w / 2; x++) {
            for (int c = 0; c < 3; c++) {
                const uint8_t* p = rgb.data() + (size_t)(2 * y) * stride + (size_t)(2 * x) * 3 + c;
                int sum = p[0] + p[3] + p[stride] + p[stride + 3];
                half[((size_t)y * (size_t)(w / 2) + (size_t)x) * 3 + (size_t)c] =
                    (uint8_t)((sum + 2) / 4);
            }
        }
    }
    return half;
}

// Draws text with the show's font in black at pixel (x, y) of the 640 x 480 text space
// (lower left corner of the first glyph); glyphs are 20 pixels wide and high there.
void drawLabel(const char* s, float x, float y) {
    int n = (int)std::strlen(s);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    drawText(s, (x - 320.0f + 5.0f * (float)n) / 80.0f, (y - 240.0f) / 240.0f);
}

int runSheet(const Options& o) {
    if (!endsWith(o.file, ".png")) {
        say("%s: the contact sheet is a .png file", o.file.c_str());
        return 2;
    }
    std::string dir = directoryOf(o.file);
    if (!canCreateIn(dir)) {
        say("cannot write files in %s: %s", dir.c_str(), std::strerror(errno));
        return 2;
    }
    std::vector<int64_t> frames;               // per scene, the frame shown
    std::vector<std::vector<uint8_t>> thumbs(sceneCount);
    int64_t last = 0;
    for (int s = 0; s < sceneCount; s++) {
        int middle = (timeline[s].startMs + timeline[s].endMs) / 2;
        int t = o.stills.empty() ? middle : o.stills[(size_t)s];
        frames.push_back(lastFrameAtOrBefore(t, o.fps));
        last = std::max(last, frames.back());
    }
    std::vector<uint8_t> wanted(last + 1, 0);
    for (int64_t k : frames) wanted[k] = 1;
    startShow();
    bool ok = runFrames(o, last, wanted,
                        [&](int64_t k, int, const std::vector<uint8_t>& rgb) {
                            for (int s = 0; s < sceneCount; s++) {
                                if (frames[s] == k) thumbs[s] = halfSize(o.width, o.height, rgb);
                            }
                            return true;
                        },
                        "contact sheet");
    if (!ok) {
        stopShow();
        return 1;
    }

    // Labels: rendered one by one into the lower left corner of the frame with the
    // show's own font, after every picture, so their GL state touches no scene. They
    // scale with the frame, as the glyphs do.
    float scale = (float)o.width / 640.0f;
    int thumbW = o.width / 2, thumbH = o.height / 2;
    int labelH = (int)(28.0f * scale + 0.5f), margin = (int)(16.0f * scale + 0.5f);
    int cellH = thumbH + labelH;
    int sheetW = sheetColumns * thumbW + (sheetColumns + 1) * margin;
    int sheetH = sheetRows * cellH + (sheetRows + 1) * margin;
    std::vector<uint8_t> sheet((size_t)sheetW * (size_t)sheetH * 3, 255);
    auto pixel = [&](int x, int y) { return sheet.data() + ((size_t)y * sheetW + x) * 3; };
    std::vector<uint8_t> frame;
    for (int s = 0; s < sceneCount; s++) {
        int x0 = margin + (s % sheetColumns) * (thumbW + margin);
        int y0 = margin + (s / sheetColumns) * (cellH + margin);
        for (int y = 0; y < thumbH; y++) {
            std::memcpy(pixel(x0, y0 + y), thumbs[s].data() + (size_t)y * thumbW * 3,
                        (size_t)thumbW * 3);
        }
        // A grey frame round the white picture.
        for (int x = x0 - 1; x <= x0 + thumbW; x++) {
            std::memset(pixel(x, y0 - 1), 160, 3);
            std::memset(pixel(x, y0 + thumbH), 160, 3);
        }
        for (int y = y0 - 1; y <= y0 + thumbH; y++) {
            std::memset(pixel(x0 - 1, y), 160, 3);
            std::memset(pixel(x0 + thumbW, y), 160, 3);
        }

        int64_t k = frames[s];
        int t = (int)frameTime(k, o.fps);
        char name[16], when[16];
        std::snprintf(name, sizeof name, "scene %d", s + 1);
        std::snprintf(when, sizeof when, "%d.%d s", t / 1000, t % 1000 / 100);
        setBaseState();
        drawLabel(name, 0.0f, 4.0f);
        drawLabel(when, 320.0f - 20.0f * (float)std::strlen(when), 4.0f);
        readFrame(o.width, o.height, frame);
        for (int y = 0; y < labelH; y++) {
            const uint8_t* row = frame.data() + ((size_t)(o.height - labelH + y) * o.width) * 3;
            std::memcpy(pixel(x0, y0 + thumbH + y), row, (size_t)thumbW * 3);
        }
    }
    stopShow();
    if (!writePng(o.file, sheetW, sheetH, sheet)) return 1;
    std::fprintf(stderr, "%s: %s: %d scenes, %dx%d\n", toolName, o.file.c_str(), sceneCount,
                 sheetW, sheetH);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Benchmark

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(q * (double)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

int runBench(const Options& o) {
    std::printf("velmorashine-capture --bench: %dx%d, %d frames/s of each scene's window, "
                "OSMesa %s\n", o.width, o.height, o.fps, (const char*)glGetString(GL_RENDERER));
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("rasteriser threads (LP_NUM_THREADS): %s\n\n", threads ? threads : "default");

    // The start-up of startShow, with each initialiser timed on its own.
    double t0 = nowSeconds();
    initFont();
    double fontMs = (nowSeconds() - t0) * 1000.0;
    backgroundColour = {1.0f, 1.0f, 1.0f};
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, 1024, 768);
    glScalef(0.02f, 0.02f, 0.02f);
    drawText("please wait...", -0.9f, -0.9f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glFinish();
    double initMs[sceneCount] = {};
    double initTotal = 0.0;
    for (int k : sceneInitOrder) {
        double start = nowSeconds();
        sceneTable[k - 1].init();
        glFinish();
        initMs[k - 1] = (nowSeconds() - start) * 1000.0;
        initTotal += initMs[k - 1];
    }

    std::printf("Frames (each scene alone over its window; render = the scene's render call:\n"
                "its own arithmetic plus Mesa's front end; finish = glFinish after it: the\n"
                "rasteriser completing the frame; ms median / 95th percentile)\n");
    std::printf("scene  frames    fps |  total ms    | render ms    | finish ms\n");
    std::vector<double> total, render, finish;
    for (int s = 0; s < sceneCount; s++) {
        const SceneWindow& w = timeline[s];
        int64_t first = firstFrameAtOrAfter(w.startMs, o.fps);
        int64_t last = lastFrameAtOrBefore(w.endMs, o.fps);
        total.clear();
        render.clear();
        finish.clear();
        for (int64_t k = first; k <= last; k++) {
            int t = (int)frameTime(k, o.fps);
            setBaseState();
            glFinish();
            double a = nowSeconds();
            sceneTable[s].render(windowProgress(t, w));
            double b = nowSeconds();
            glFinish();
            double c = nowSeconds();
            render.push_back((b - a) * 1000.0);
            finish.push_back((c - b) * 1000.0);
            total.push_back((c - a) * 1000.0);
        }
        double median = percentile(total, 0.5);
        std::printf("%5d %7zu %6.0f | %5.2f %6.2f | %5.2f %6.2f | %5.2f %6.2f\n", s + 1,
                    total.size(), median > 0.0 ? 1000.0 / median : 0.0, median,
                    percentile(total, 0.95), percentile(render, 0.5), percentile(render, 0.95),
                    percentile(finish, 0.5), percentile(finish, 0.95));
        std::fflush(stdout);
    }

    std::printf("\nStart-up (main's order)\n  font %8.1f ms\n", fontMs);
    for (int k : sceneInitOrder) std::printf("  scene %2d init %8.1f ms\n", k, initMs[k - 1]);
    std::printf("  all initialisers %8.1f ms\n", initTotal);
    releaseScenes();
    releaseFont();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int status = parseOptions(argc, argv, o);
    if (status != 0) return status;
    if ((o.mode == Mode::stills || o.mode == Mode::sequence) && !prepareDirectory(o.outDir)) {
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write

    // The show's globals: the per-frame viewport and aspect follow the frame size.
    screenWidth = o.width;
    screenHeight = o.height;
    if (o.scaleWidths) widthScale = (float)o.height / 480.0f;

    // The video mixes its soundtrack before the context exists; the rest starts here.
    if (o.mode == Mode::video) {
        if (!createContext(o.width, o.height)) return 1;
        status = runVideo(o);
        destroyContext();
        return status;
    }
    if (!createContext(o.width, o.height)) return 1;
    switch (o.mode) {
        case Mode::stills:
            status = runStills(o);
            break;
        case Mode::sequence:
            status = runSequence(o);
            break;
        case Mode::sheet:
            status = runSheet(o);
            break;
        case Mode::bench:
            status = runBench(o);
            break;
        default:
            break;
    }
    destroyContext();
    return status;
}
