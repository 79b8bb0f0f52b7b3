// Velmorashine: twelve procedural scenes in 245 seconds, with a looping module.
#include <SDL.h>

#include "app/frame.h"
#include "app/platform.h"
#include "app/text.h"
#include "app/timer.h"

int main(int, char**) {
    if (!initDisplay()) return 0;
    if (musicEnabled) initMusic();
    initFont();
    backgroundColour = {1.0f, 1.0f, 1.0f};

    drawWaitingFrame();  // stays on screen while the initialisers run
    SDL_GL_SwapBuffers();

    initScenes();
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
        if (t > 244999 || quit) break;
    }

    releaseScenes();
    releaseFont();
    if (musicEnabled) stopMusic();
    SDL_Quit();
    return 0;
}
