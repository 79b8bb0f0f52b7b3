// DemoTimer: the program's clock, in float seconds of SDL_GetTicks since start(). The
// frame loop reads seconds once a frame and hands the show whole milliseconds.
#pragma once

struct DemoTimer {
    float startSeconds = 0.0f;  // tick reading taken by start(), in seconds
    float seconds = 0.0f;       // demo time since startSeconds

    void start();
    // A negative reading (the tick counter ran backwards or wrapped) resets the timer;
    // the next update takes its own reading as the new start, so the show restarts at 0.
    void update();
};

extern DemoTimer demoTimer;
