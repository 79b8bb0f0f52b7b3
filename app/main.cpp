// Velmorashine: twelve procedural scenes in 245 seconds, with a looping module.
#include <SDL.h>

#include "app/platform.h"
#include "app/timer.h"
#include "show/frame.h"
#include "show/startup.h"

int main(int, char**) {
    if (!initDisplay()) return 0;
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
