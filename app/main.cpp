// Velmorashine: twelve procedural scenes in 245 seconds, with a looping module.
#include <SDL.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/edition.h"
#include "app/timer.h"
#include "player/descriptors.h"
#include "player/player.h"
#include "show/frame.h"
#include "show/show.h"
#include "show/startup.h"

namespace {

const char* usageText =
    "usage: %s [--help | --version]\n"
    "Velmorashine plays a 245-second show of twelve procedurally generated scenes in a\n"
    "640x480 full-screen OpenGL window, with a looping XM module, and exits.\n"
    "Escape, or closing the window, ends it early.\n"
    "%s"
    "velmorashine-capture records the show (stills, a video with its sound) and renders\n"
    "it without a screen; see velmorashine-capture --help.\n"
    "Exit status: 0 when the show was shown, 1 when no display could be opened.\n";

// 0 when what was asked for was written, else 1 after a line saying why.
int writeOut(bool usage, int reopened) {
    if (usage)
        std::printf(usageText, programName, musicHelp().c_str());
    else
        std::printf("%s %s\n", programName, VELMORA_VERSION);
    return finishStandardOutput(programName, reopened);
}

}  // namespace

int main(int argc, char** argv) {
    int reopened = openStandardDescriptors();
    // --help and --version answer without opening a window; other arguments are ignored.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) return writeOut(true, reopened);
        if (std::strcmp(argv[i], "--version") == 0) return writeOut(false, reopened);
    }
    // A message nobody reads any more (standard output a pipe whose reader has gone)
    // fails as a write; the show goes on.
    signal(SIGPIPE, SIG_IGN);
    std::string failure;
    if (!initDisplay(&failure)) {
        std::fprintf(stderr, "%s: %s; velmorashine-capture renders the show without a screen\n",
                     programName, failure.c_str());
        SDL_Quit();
        return 1;
    }
    // Sound starts on its own, after the display: a sound server that is not running or
    // an unknown SDL_AUDIODRIVER leaves the show silent instead of stopping it.
    Mix_Music* music = nullptr;
    std::vector<unsigned char> musicBytes;  // what music plays from, until it is freed
    if (openAudio()) {
        std::string refused;
        music = loadShowMusic(&musicBytes, &refused);
        if (!refused.empty()) {
            std::fprintf(stderr, "%s: %s; the show runs silently\n", programName,
                         refused.c_str());
        }
    } else {
        std::printf("Unable to initialize audio: %s\n", SDL_GetError());
        std::fflush(stdout);  // seen when it happens, also in a pipe or a log file
    }
    StartHooks hooks;
    hooks.waitingFrameDrawn = [] { SDL_GL_SwapBuffers(); };
    startShow(hooks);
    playMusic(music);
    demoTimer.start();

    for (;;) {
        SDL_Event event;
        bool quit = false;
        if (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) quit = true;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) quit = true;
        }
        demoTimer.update();
        int t = (int)(demoTimer.seconds * 1000.0f);
        drawFrame(t);
        SDL_GL_SwapBuffers();
        if (t >= showEndMs || quit) break;
    }

    stopShow();
    closeAudio(music);
    SDL_Quit();
    return 0;
}
