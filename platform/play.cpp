// The show from its command line to its end: the options, the display, the sound, the
// frame loop. Both editions' main calls it.
#include "platform/play.h"

#include <SDL.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio_trial.h"
#include "platform/display.h"
#include "platform/edition.h"
#include "platform/options.h"
#include "platform/signals.h"
#include "platform/timer.h"
#include "process/descriptors.h"
#include "process/threads.h"
#include "player/player.h"
#include "show/frame.h"
#include "show/show.h"
#include "show/startup.h"

namespace {

const char* usageText =
    "usage: %s [--window [WxH]] [--size WxH | --size screen] | --help | --version\n"
    "Velmorashine plays a 245-second show of twelve procedurally generated scenes with a\n"
    "looping XM module, and exits: full screen at 640x480 as it was written, unless\n"
    "  --window [WxH]   in a resizable window (640x480, or the --size), the picture 4:3 at\n"
    "                   the largest size that fits, between black bars\n"
    "  --size WxH       drawn at WxH, point sizes and line widths grown with it, as\n"
    "                   velmorashine-capture --size draws it: 4:3, from 640x480 to\n"
    "                   8192x6144, a multiple of 8 wide (1280x960, 1440x1080, ...)\n"
    "  --size screen    drawn at the largest such size on the screen\n"
    "Escape, or closing the window, ends it early.\n"
    "%s"
    "velmorashine-capture records the show (stills, a video with its sound) and renders\n"
    "it without a screen; see velmorashine-capture --help.\n"
    "Exit status: 0 when the show was shown, 1 when no display could be opened or it was\n"
    "lost, 2 when an option was given a bad value.\n";

// 0 when what was asked for was written, else 1 after a line saying why.
int writeOut(bool usage, int reopened) {
    if (usage)
        std::printf(usageText, programName, musicHelp().c_str());
    else
        std::printf("%s %s\n", programName, VELMORA_VERSION);
    return finishStandardOutput(programName, reopened);
}

}  // namespace

int playShow(int argc, char** argv) {
    int reopened = openStandardDescriptors();
    // --help and --version answer without opening a window; other arguments are ignored.
    DisplayOptions options;
    std::string failure;
    switch (readCommandLine(argc, argv, &options, &failure)) {
        case Request::help:
            return writeOut(true, reopened);
        case Request::version:
            return writeOut(false, reopened);
        case Request::badValue:
            std::fprintf(stderr, "%s: %s\n", programName, failure.c_str());
            return 2;
        case Request::show:
            break;
    }
    // A message nobody reads any more (standard output a pipe whose reader has gone)
    // fails as a write; the show goes on.
    signal(SIGPIPE, SIG_IGN);
    // Under a process or thread limit, Mesa's rasteriser is given the threads that can
    // be started (it would wait for ever for the others), leaving room for the four
    // others started at the most at once: the X server's probe, the sound's trial
    // child and its sound server's thread, Mesa's shader cache.
    int rasterizers = 0;
    int startable = fitRasterizerThreads(4, &rasterizers);
    if (startable >= 0)
        std::fprintf(stderr,
                     "%s: only %d more threads can be started (a process or thread limit); "
                     "drawing with LP_NUM_THREADS=%d\n",
                     programName, startable, rasterizers);
    AudioTrial trial = beginAudioTrial();
    if (!initDisplay(options, &failure)) {
        endAudioTrial(&trial);
        std::fprintf(stderr, "%s: %s; velmorashine-capture renders the show without a screen\n",
                     programName, failure.c_str());
        SDL_Quit();
        return 1;
    }
    watchSignals();
    // Sound starts on its own, after the display: a sound server that is not running,
    // does not answer, or an unknown SDL_AUDIODRIVER leaves the show silent instead of
    // stopping it.
    Mix_Music* music = nullptr;
    std::vector<unsigned char> musicBytes;  // what music plays from, until it is freed
    AudioAnswer sound = awaitAudioTrial(&trial);
    if (sound != AudioAnswer::answered) {
        std::printf("Unable to initialize audio: %s\n",
                    sound == AudioAnswer::silent
                        ? ("the sound server did not answer within " +
                           std::to_string(audioAnswerSeconds) + " s").c_str()
                        : "the sound server had not answered when the show was ended");
        std::fflush(stdout);
        if (sound == AudioAnswer::abandoned) {
            SDL_Quit();
            return 0;
        }
    } else if (openAudio()) {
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
    beginFrame();
    StartHooks hooks;
    hooks.waitingFrameDrawn = [] { showFrame(); };
    startShow(hooks);
    playMusic(music);
    continuedSinceAsked();  // a stop before the clock starts leaves nothing to skip
    demoTimer.start();
    frameFinished();

    int status = 0;
    for (;;) {
        SDL_Event event;
        bool quit = endSignal() != 0;
        if (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) quit = true;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) quit = true;
            if (event.type == SDL_VIDEORESIZE && options.window &&
                !resizeWindow(event.resize.w, event.resize.h, &failure)) {
                std::fprintf(stderr, "%s: %s\n", programName, failure.c_str());
                status = 1;
                break;
            }
        }
        beginFrame();
        if (continuedSinceAsked()) demoTimer.resumeAfterStop();
        demoTimer.update();
        int t = (int)(demoTimer.seconds * 1000.0f);
        drawFrame(t);
        showFrame();
        frameFinished();
        if (t >= showEndMs || quit) break;
    }

    stopShow();
    closeAudio(music);
    SDL_Quit();
    return status;
}
