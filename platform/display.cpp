#include "platform/display.h"

#include "platform/edition.h"
#include "platform/options.h"
#include "show/frame.h"
#include "show/framesize.h"
#include "show/widths.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

// The display drivers that show something to someone, tried in turn unless the user
// names one in SDL_VIDEODRIVER. Left to itself SDL falls back to its offscreen, dummy or
// evdev drivers, and the show would play unseen.
static const char* const displayDrivers[] = {"x11", "wayland", "kmsdrm", "directfb"};

// Why a driver cannot start, when that is known without asking SDL: X11 needs DISPLAY,
// and without an absolute XDG_RUNTIME_DIR the Wayland client library can only reach an
// absolute WAYLAND_DISPLAY (otherwise it prints a complaint of its own before failing).
static const char* hopeless(const std::string& driver) {
    auto absent = [](const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr || v[0] == '\0';
    };
    if (driver == "x11" && absent("DISPLAY")) return "x11: DISPLAY is not set";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (driver == "wayland" && (runtime == nullptr || runtime[0] != '/') &&
        (wayland == nullptr || wayland[0] != '/'))
        return "wayland: XDG_RUNTIME_DIR is not set";
    return nullptr;
}

// The probe's state, shared by the caller and the thread that opens the display, and
// freed by whichever lets go of it last, with the connection unless the caller took it.
struct XProbe {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    Display* display = nullptr;
    std::atomic<int> holders{2};
    void release() {
        if (holders.fetch_sub(1) != 1) return;
        if (display != nullptr) XCloseDisplay(display);
        delete this;
    }
};

// How long an X server has to answer a new connection: many times what one under heavy
// load takes (docs/benchmarks.md, "The X server's answer").
constexpr int xAnswerSeconds = 5;

// The probe thread: opens the display.
static void* openDisplay(void* answered) {
    Display* display = XOpenDisplay(nullptr);
    auto* probe = static_cast<XProbe*>(answered);
    {
        std::lock_guard<std::mutex> held(probe->lock);
        probe->display = display;
        probe->done = true;
        probe->answered.notify_all();
    }
    probe->release();
    return nullptr;
}

// An X server that accepts a connection and never answers (a stopped or hung server)
// holds XOpenDisplay, and SDL's start with it, for ever. So the display is first opened
// here on a thread of its own and given xAnswerSeconds to answer; until then no signal
// handler of SDL's is installed, so an interrupt ends the program at once. A display
// that answers, or fails at once, is left to SDL; its connection goes to *kept when
// that is given, else it is closed. True, with *reason saying so, when it did not
// answer; the thread is left waiting, and the program ends soon after with the
// no-display line. Without a thread to spare (a process limit) SDL opens the display
// unguarded.
static bool xServerSilent(std::string* reason, int seconds = xAnswerSeconds,
                          Display** kept = nullptr) {
    auto* probe = new XProbe;  // the thread may outlive this call: both hold it
    pthread_t thread;
    if (pthread_create(&thread, nullptr, openDisplay, probe) != 0) {
        probe->release();
        probe->release();
        return false;
    }
    pthread_detach(thread);
    bool answered;
    {
        std::unique_lock<std::mutex> held(probe->lock);
        answered = probe->answered.wait_for(held, std::chrono::seconds(seconds),
                                            [&] { return probe->done; });
        if (answered && kept != nullptr) {
            *kept = probe->display;
            probe->display = nullptr;
        }
    }
    probe->release();
    if (answered) return false;
    const char* name = std::getenv("DISPLAY");
    *reason = std::string("x11: the X server ") + (name != nullptr ? name : "") +
              " did not answer within " + std::to_string(seconds) + " s";
    return true;
}

bool displayAnswers(int seconds) {
    std::string silent;
    return !xServerSilent(&silent, seconds);
}

// The probe's connection to a display that answered stays open until SDL has its own
// (initDisplay): an X server left without a client resets itself (Xvfb, a bare xinit)
// and meanwhile refuses new connections, SDL's among them (classic SDL opens and closes
// one before its own).
static Display* probeConnection = nullptr;

static bool startVideo(std::string* failure) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0') {
        std::string silent;
        if (std::string(chosen) == "x11" && !hopeless("x11") &&
            xServerSilent(&silent, xAnswerSeconds, &probeConnection)) {
            *failure = "no display could be opened (" + silent + ")";
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        *failure = std::string("no display could be opened (") + SDL_GetError() + ")";
        return false;
    }
    std::string reasons;
    for (const char* driver : displayDrivers) {
        const char* known = hopeless(driver);
        std::string reason = known != nullptr ? known : "";
        bool worthTrying = known == nullptr;
        if (worthTrying && std::string(driver) == "x11" &&
            xServerSilent(&reason, xAnswerSeconds, &probeConnection))
            worthTrying = false;
        if (worthTrying) {
            setenv("SDL_VIDEODRIVER", driver, 1);
            bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!started) reason = SDL_GetError();
            unsetenv("SDL_VIDEODRIVER");
            if (started) return true;
            // A failed start has to be undone before the next one can really try.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    *failure = "no display could be opened (" + reasons + ")";
    return false;
}

// Classic SDL 1.2 is before 1.2.50, where sdl12-compat's versions start. It shows a
// full-screen mode smaller than the screen as an island in the middle of a black screen,
// where sdl12-compat scales it to the screen; and it draws straight into the window,
// whose depth buffer (32 bits with Mesa) is not the 24 bits of sdl12-compat's own
// framebuffer and of the capture, and a few pixels a frame differ. With classic SDL the
// picture is always drawn apart, as in a window of another shape.
static bool classicSdl() {
    return SDL_Linked_Version()->patch < 50;
}

// On an X server without a window manager that honours full-screen requests (a bare
// xinit, a kiosk, plain Xvfb) nobody enlarges the window: it keeps the 640x480 it was
// made with, while sdl12-compat scales the picture for the whole screen it believes the
// window covers, so only the lower-left part of the frame shows, magnified. There the
// window is moved and sized to the screen by hand, which is what a window manager does.
// Classic SDL 1.2 makes its own full-screen window and needs none of this.
static void coverScreenWithoutWindowManager(int desktopWidth, int desktopHeight) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (classicSdl()) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    // An EWMH window manager names its check window on the root window.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &items, &after, &value);
        if (value != nullptr) XFree(value);
        if (got == Success && type == XA_WINDOW && items == 1) return;
    }
    XMoveResizeWindow(display, info.info.x11.window, 0, 0, (unsigned)desktopWidth,
                      (unsigned)desktopHeight);
    XSync(display, False);
#else
    (void)desktopWidth;
    (void)desktopHeight;
#endif
}

// In a window of another shape than 4:3 the picture is drawn into a framebuffer object
// of its own size, as the capture draws it (8-bit RGB, 24-bit depth with stencil, the
// formats of sdl12-compat's window), and copied pixel for pixel into the middle of the
// window, between black bars: a viewport that starts inside the window instead would
// round vertices to the rasteriser's sub-pixel grid differently.
static const Uint32 windowFlags = SDL_OPENGL | SDL_RESIZABLE;
static FrameRect picture = {0, 0, 0, 0};  // its size, and where it goes unscaled
static FrameRect shown = {0, 0, 0, 0};    // where it goes in the window
static GLenum showFilter = GL_NEAREST;
static bool barred = false;          // the picture leaves bars in the window
static GLint windowFramebuffer = 0;  // sdl12-compat's own, 0 with classic SDL
static GLuint pictureFramebuffer = 0;
static GLuint pictureRenderbuffers[2] = {0, 0};
static PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
static PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
static PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
static PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
static PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
static PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
static PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
static PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
static PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
static PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;

static bool findFramebufferCalls() {
    auto find = [](const char* name) { return SDL_GL_GetProcAddress(name); };
    genFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)find("glGenFramebuffers");
    bindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)find("glBindFramebuffer");
    genRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)find("glGenRenderbuffers");
    bindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)find("glBindRenderbuffer");
    renderbufferStorage = (PFNGLRENDERBUFFERSTORAGEPROC)find("glRenderbufferStorage");
    framebufferRenderbuffer = (PFNGLFRAMEBUFFERRENDERBUFFERPROC)find("glFramebufferRenderbuffer");
    checkFramebufferStatus = (PFNGLCHECKFRAMEBUFFERSTATUSPROC)find("glCheckFramebufferStatus");
    blitFramebuffer = (PFNGLBLITFRAMEBUFFERPROC)find("glBlitFramebuffer");
    deleteFramebuffers = (PFNGLDELETEFRAMEBUFFERSPROC)find("glDeleteFramebuffers");
    deleteRenderbuffers = (PFNGLDELETERENDERBUFFERSPROC)find("glDeleteRenderbuffers");
    return genFramebuffers && bindFramebuffer && genRenderbuffers && bindRenderbuffer &&
           renderbufferStorage && framebufferRenderbuffer && checkFramebufferStatus &&
           blitFramebuffer && deleteFramebuffers && deleteRenderbuffers;
}

// The framebuffer object the picture is drawn into, at its size.
static bool makePictureFramebuffer(std::string* failure) {
    if (pictureFramebuffer == 0) {
        if (!findFramebufferCalls()) {
            *failure = "this OpenGL has no framebuffer objects to draw the picture apart from the window";
            return false;
        }
        genFramebuffers(1, &pictureFramebuffer);
        genRenderbuffers(2, pictureRenderbuffers);
    }
    bindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer);
    bindRenderbuffer(GL_RENDERBUFFER, pictureRenderbuffers[0]);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, picture.width, picture.height);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            pictureRenderbuffers[0]);
    bindRenderbuffer(GL_RENDERBUFFER, pictureRenderbuffers[1]);
    renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, picture.width, picture.height);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            pictureRenderbuffers[1]);
    bindRenderbuffer(GL_RENDERBUFFER, 0);
    bool complete = checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    bindFramebuffer(GL_FRAMEBUFFER, (GLuint)windowFramebuffer);
    if (!complete)
        *failure = "OpenGL cannot draw into a " + std::to_string(picture.width) + "x" +
                   std::to_string(picture.height) + " framebuffer object";
    return complete;
}

// The largest 4:3 picture in a width x height window, centred, with point sizes and line
// widths grown with it.
static bool layOutWindow(int width, int height, std::string* failure) {
    picture = fitFrame(width, height);
    shown = picture;
    screenWidth = picture.width;
    screenHeight = picture.height;
    widthScale = (float)picture.height / 480.0f;
    barred = picture.width != width || picture.height != height || classicSdl();
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &windowFramebuffer);
    if (!barred || picture.width == 0) {
        // The picture's own framebuffer of an earlier size (perhaps a huge one) is given
        // back, not kept for a window that no longer needs it.
        if (pictureFramebuffer != 0) {
            deleteRenderbuffers(2, pictureRenderbuffers);
            deleteFramebuffers(1, &pictureFramebuffer);
            pictureFramebuffer = 0;
            pictureRenderbuffers[0] = pictureRenderbuffers[1] = 0;
        }
        return true;
    }
    return makePictureFramebuffer(failure);
}

// With classic SDL, full screen: the mode is the screen's own size and the picture, drawn
// apart at its size, is scaled into it as sdl12-compat scales a smaller mode: the
// largest rectangle of its shape, centred, filtered linearly.
static bool scaleToScreen(int width, int height, int screenW, int screenH,
                          std::string* failure) {
    picture = {0, 0, width, height};
    if ((long)screenW * height <= (long)screenH * width)
        shown = {0, 0, screenW, (int)((long)height * screenW / width)};
    else
        shown = {0, 0, (int)((long)width * screenH / height), screenH};
    shown.left = (screenW - shown.width) / 2;
    shown.bottom = (screenH - shown.height) / 2;
    showFilter = GL_LINEAR;
    barred = true;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &windowFramebuffer);
    return makePictureFramebuffer(failure);
}

// Xlib's own handlers print several lines ("X Error of failed request: ...", "X
// connection to :0 broken ...") without the program's name, and exit. These say it in
// one line with the name and end the program with status 1, as Xlib's do. The names of
// the extensions' requests are looked up when they are installed: an error handler may
// not ask the server anything.
static Window ownWindow = 0;
static bool extensionsNamed = false;
static std::string extensionNames[128];  // by major opcode, from 128

static void nameExtensions(Display* display) {
    int count = 0;
    char** names = XListExtensions(display, &count);
    for (int i = 0; i < count; i++) {
        int major = 0, event = 0, error = 0;
        if (XQueryExtension(display, names[i], &major, &event, &error) && major >= 128 &&
            major < 256)
            extensionNames[major - 128] = names[i];
    }
    if (names != nullptr) XFreeExtensionList(names);
}

static int sayXError(Display* display, XErrorEvent* error) {
    char text[160] = "", request[160] = "", number[48];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::string name;
    if (error->request_code < 128) {
        std::snprintf(number, sizeof number, "%d", error->request_code);
        XGetErrorDatabaseText(display, "XRequest", number, "", request, sizeof request);
        name = request[0] != '\0' ? request : std::string("request ") + number;
    } else {
        const std::string& extension = extensionNames[error->request_code - 128];
        std::snprintf(number, sizeof number, "%s.%d", extension.c_str(), error->minor_code);
        XGetErrorDatabaseText(display, "XRequest", number, "", request, sizeof request);
        std::snprintf(number, sizeof number, "%d.%d", error->request_code, error->minor_code);
        name = extension.empty() ? std::string("request ") + number
                                 : extension + (request[0] != '\0' ? std::string(" ") + request
                                                                   : std::string(""));
    }
    bool window = (error->error_code == BadWindow || error->error_code == BadDrawable) &&
                  error->resourceid == ownWindow && ownWindow != 0;
    std::fprintf(stderr, "%s: %s (X error %s in %s)\n", programName,
                 window ? "the window was destroyed" : "the X server refused a request", text,
                 name.c_str());
    std::fflush(stdout);
    _exit(1);
}

static int sayXConnectionLost(Display* display) {
    std::fprintf(stderr, "%s: lost the connection to the X server %s\n", programName,
                 DisplayString(display));
    std::fflush(stdout);
    _exit(1);
}

static void sayXTroubleInOneLine() {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11) return;
    ownWindow = info.info.x11.window;
    if (!extensionsNamed) nameExtensions(info.info.x11.display);
    extensionsNamed = true;
    XSetErrorHandler(sayXError);
    XSetIOErrorHandler(sayXConnectionLost);
#endif
}

static std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

bool initDisplay(const DisplayOptions& o, std::string* failure) {
    // SDL names the X window's class after the executable, which for the 64k file is a
    // memory file ("memfd:velmorashine (deleted)"); a user's own choice stays.
    setenv("SDL_VIDEO_X11_WMCLASS", "velmorashine", 0);
    bool started = startVideo(failure);
    if (probeConnection != nullptr) XCloseDisplay(probeConnection);
    probeConnection = nullptr;
    if (!started) return false;
    if (!o.window) SDL_ShowCursor(SDL_DISABLE);
    const SDL_VideoInfo* desktop = SDL_GetVideoInfo();  // before the mode: the desktop's size
    int desktopWidth = desktop != nullptr ? desktop->current_w : 0;
    int desktopHeight = desktop != nullptr ? desktop->current_h : 0;
    int width = o.width, height = o.height;
    if (o.screenSize) screenFrameSize(desktopWidth, desktopHeight, &width, &height);
    if (o.window) {
        if (o.windowWidth != 0) {
            width = o.windowWidth;
            height = o.windowHeight;
        }
        // A window larger than the screen would be centred off its edges, partly out of
        // sight: it opens at the screen's size instead, on it.
        if (desktopWidth > 0 && desktopHeight > 0 &&
            (width > desktopWidth || height > desktopHeight)) {
            int fitWidth = width < desktopWidth ? width : desktopWidth;
            int fitHeight = height < desktopHeight ? height : desktopHeight;
            std::fprintf(stderr, "%s: a %s window does not fit the %s screen; it opens at %s\n",
                         programName, sizeText(width, height).c_str(),
                         sizeText(desktopWidth, desktopHeight).c_str(),
                         sizeText(fitWidth, fitHeight).c_str());
            width = fitWidth;
            height = fitHeight;
        }
        if (SDL_SetVideoMode(width, height, 0, windowFlags) == nullptr) {
            *failure = "cannot open a " + sizeText(width, height) + " OpenGL window (" +
                       SDL_GetError() + ")";
            return false;
        }
        if (!layOutWindow(width, height, failure)) return false;
    } else {
        bool scaled = classicSdl() && desktopWidth >= width && desktopHeight >= height;
        int modeWidth = scaled ? desktopWidth : width;
        int modeHeight = scaled ? desktopHeight : height;
        if (SDL_SetVideoMode(modeWidth, modeHeight, 0, SDL_FULLSCREEN | SDL_OPENGL) == nullptr) {
            *failure = "cannot open the " + sizeText(width, height) +
                       " full-screen OpenGL display (" + SDL_GetError() + ")";
            return false;
        }
        screenWidth = width;
        screenHeight = height;
        widthScale = (float)height / 480.0f;
        if (scaled && !scaleToScreen(width, height, modeWidth, modeHeight, failure))
            return false;
        if (desktopWidth > 0 && desktopHeight > 0)
            coverScreenWithoutWindowManager(desktopWidth, desktopHeight);
    }
    SDL_WM_SetCaption("Velmorashine", nullptr);
    sayXTroubleInOneLine();
    // After the mode switch on purpose: the context keeps the double buffering it got.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return true;
}

bool resizeWindow(int width, int height, std::string* failure) {
    // The same context, now of the new size, with both SDLs on X11.
    if (SDL_SetVideoMode(width, height, 0, windowFlags) == nullptr) {
        *failure = "cannot resize the window to " + sizeText(width, height) + " (" +
                   SDL_GetError() + ")";
        return false;
    }
    sayXTroubleInOneLine();
    bool laid = layOutWindow(width, height, failure);
    // llvmpipe frees the buffers of the old size (sdl12-compat's framebuffer, the
    // picture's) only once what was drawn into them has finished: waited for here, so
    // that a window made small again gives back what a huge one took.
    glFinish();
    return laid;
}

void beginFrame() {
    if (barred && picture.width > 0) bindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer);
}

void showFrame() {
    if (barred) {
        if (picture.width > 0) bindFramebuffer(GL_FRAMEBUFFER, (GLuint)windowFramebuffer);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (picture.width > 0) {
            bindFramebuffer(GL_READ_FRAMEBUFFER, pictureFramebuffer);
            blitFramebuffer(0, 0, picture.width, picture.height, shown.left, shown.bottom,
                            shown.left + shown.width, shown.bottom + shown.height,
                            GL_COLOR_BUFFER_BIT, showFilter);
            bindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)windowFramebuffer);
        }
    }
    SDL_GL_SwapBuffers();
}
