// Velmorashine: twelve procedural scenes in 245 seconds, with a looping module.
#include <GL/gl.h>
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

    // The waiting frame. Its literal viewport and scale are deliberate, and the text is
    // drawn in GL's initial white on white: the frame shows plain white.
    glClearColor(backgroundColour.red, backgroundColour.green, backgroundColour.blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, 1024, 768);
    glScalef(0.02f, 0.02f, 0.02f);
    drawText("please wait...", -0.9f, -0.9f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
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
