/*
 * Derives show time from SDL's millisecond ticks, measured from a start mark that moves after a
 * stop.
 */
#include "platform/timer.h"

#include <SDL.h>

DemoTimer demoTimer;

static float nowSeconds() {
    return (float)(Uint32)SDL_GetTicks() / 1000.0f;
}

void DemoTimer::start() {
    seconds = 0.0f;
    startSeconds = nowSeconds();
    update();
}

void DemoTimer::update() {
    float now = nowSeconds();
    if (startSeconds == 0.0f) startSeconds = now;
    if (resuming) {
        resuming = false;
        // Drops the stopped time: with seconds 10, stepSeconds 0.02 and now 100, startSeconds
        // becomes 89.98 and seconds 10.02.
        startSeconds = now - (seconds + stepSeconds);
    }
    float previous = seconds;
    seconds = now - startSeconds;
    stepSeconds = seconds - previous;
    if (seconds < 0.0f) {
        seconds = 0.0f;
        startSeconds = 0.0f;
    }
}

void DemoTimer::resumeAfterStop() {
    resuming = true;
}
