#include "app/display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

// How long an X server has to answer a new connection.
constexpr int xAnswerSeconds = 5;

// An X server that accepts a connection and never answers (a stopped or hung server)
// holds XOpenDisplay, and SDL's start with it, for ever. So the display is first opened
// here on a thread of its own, given xAnswerSeconds to answer, and closed again; until
// then no signal handler of SDL's is installed, so an interrupt ends the program at
// once. A display that answers, or fails at once, is left to SDL. True, with *reason
// saying so, when it did not answer; the thread is left waiting, and the program ends
// soon after with the no-display line.
static bool xServerSilent(std::string* reason) {
    struct Probe {
        std::mutex lock;
        std::condition_variable answered;
        bool done = false;
    };
    auto probe = std::make_shared<Probe>();  // the thread may outlive this call
    std::thread([probe] {
        Display* display = XOpenDisplay(nullptr);
        if (display != nullptr) XCloseDisplay(display);
        std::lock_guard<std::mutex> held(probe->lock);
        probe->done = true;
        probe->answered.notify_all();
    }).detach();
    std::unique_lock<std::mutex> held(probe->lock);
    if (probe->answered.wait_for(held, std::chrono::seconds(xAnswerSeconds),
                                 [&] { return probe->done; }))
        return false;
    const char* name = std::getenv("DISPLAY");
    *reason = std::string("x11: the X server ") + (name != nullptr ? name : "") +
              " did not answer within " + std::to_string(xAnswerSeconds) + " s";
    return true;
}

static bool startVideo(std::string* failure) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0') {
        std::string silent;
        if (std::string(chosen) == "x11" && !hopeless("x11") && xServerSilent(&silent)) {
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
        if (worthTrying && std::string(driver) == "x11" && xServerSilent(&reason))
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

// On an X server without a window manager that honours full-screen requests (a bare
// xinit, a kiosk, plain Xvfb) nobody enlarges the window: it keeps the 640x480 it was
// made with, while sdl12-compat scales the picture for the whole screen it believes the
// window covers, so only the lower-left part of the frame shows, magnified. There the
// window is moved and sized to the screen by hand, which is what a window manager does.
// Classic SDL 1.2 makes its own full-screen window and needs none of this.
static void coverScreenWithoutWindowManager(int desktopWidth, int desktopHeight) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (SDL_Linked_Version()->patch < 50) return;  // 1.2.50 and later are sdl12-compat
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

bool initDisplay(std::string* failure) {
    if (!startVideo(failure)) return false;
    SDL_ShowCursor(SDL_DISABLE);
    const SDL_VideoInfo* desktop = SDL_GetVideoInfo();  // before the mode: the desktop's size
    int desktopWidth = desktop != nullptr ? desktop->current_w : 0;
    int desktopHeight = desktop != nullptr ? desktop->current_h : 0;
    if (SDL_SetVideoMode(640, 480, 0, SDL_FULLSCREEN | SDL_OPENGL) == nullptr) {
        *failure = std::string("cannot open the 640x480 full-screen OpenGL display (") +
                   SDL_GetError() + ")";
        return false;
    }
    if (desktopWidth > 0 && desktopHeight > 0)
        coverScreenWithoutWindowManager(desktopWidth, desktopHeight);
    SDL_WM_SetCaption("Velmorashine", nullptr);
    // After the mode switch on purpose: the context keeps the double buffering it got.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return true;
}
