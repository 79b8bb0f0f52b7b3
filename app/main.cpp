// Velmorashine: twelve procedural scenes in 245 seconds, with a looping module.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/platform.h"
#include "app/timer.h"
#include "show/frame.h"
#include "show/startup.h"

namespace {

#ifdef VELMORA_64K
#define PROGRAM "velmorashine-64k"
#else
#define PROGRAM "velmorashine"
#endif

const char* usageText =
    "usage: " PROGRAM " [--help | --version]\n"
    "Velmorashine plays a 245-second show of twelve procedurally generated scenes in a\n"
    "640x480 full-screen OpenGL window, with a looping XM module, and exits.\n"
    "Escape, or closing the window, ends it early.\n"
#ifdef VELMORA_64K
    "The music is composed by the program itself.\n"
#else
    "The music is read from %s; without it the show is silent.\n"
#endif
    "velmorashine-capture records the show (stills, a video with its sound) and renders\n"
    "it without a screen; see velmorashine-capture --help.\n"
    "Exit status: 0 when the show was shown, 1 when no display could be opened.\n";

// 0 when what was asked for was written, else 1 after a line saying why.
int writeOut(bool usage) {
    if (usage) {
        std::string dir = programDirectory();
        std::string music = dir.empty() ? "music.xm beside the program" : dir + "music.xm";
        std::printf(usageText, music.c_str());
    } else {
        std::printf(PROGRAM " %s\n", VELMORA_VERSION);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, PROGRAM ": cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version answer without opening a window; other arguments are ignored.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) return writeOut(true);
        if (std::strcmp(argv[i], "--version") == 0) return writeOut(false);
    }
    std::string failure;
    if (!initDisplay(&failure)) {
        std::fprintf(stderr,
                     PROGRAM ": %s; velmorashine-capture renders the show without a screen\n",
                     failure.c_str());
        SDL_Quit();
        return 1;
    }
    if (musicEnabled) initMusic();
    StartHooks hooks;
    hooks.waitingFrameDrawn = [] { SDL_GL_SwapBuffers(); };
    startShow(hooks);
    if (musicEnabled) startMusic();
    demoTimer.start();

    for (;;) {
        SDL_Event event;
        bool quit = false;
        if (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) quit = true;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) quit = true;
        }
        setBaseState();
        demoTimer.update();
        int t = (int)(demoTimer.seconds * 1000.0f);
        renderScenes(t);
        SDL_GL_SwapBuffers();
        if (t >= showEndMs || quit) break;
    }

    stopShow();
    if (musicEnabled) stopMusic();
    SDL_Quit();
    return 0;
}
