// DemoTimer: the frame clock, in float seconds of SDL_GetTicks since start().
#pragma once

struct DemoTimer {
    bool running = false;
    float startSeconds = 0.0f;    // tick reading taken by start()
    int frameCount = 0;           // update() calls since the last start or reset
    float seconds = 0.0f;         // demo time; the only field the show reads
    float deltaSeconds = 0.0f;
    float previousSeconds = 0.0f;

    void start();
    // A negative reading (the tick counter ran backwards or wrapped) resets the timer;
    // the next update takes its own reading as the new start, so the show restarts at 0.
    void update();
};

extern DemoTimer demoTimer;
