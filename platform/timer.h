// DemoTimer: the program's clock, in float seconds of SDL_GetTicks since start(). The
// frame loop reads seconds once a frame and hands the show whole milliseconds.
#pragma once

struct DemoTimer {
    float startSeconds = 0.0f;  // tick reading taken by start(), in seconds
    float seconds = 0.0f;       // demo time since startSeconds
    float stepSeconds = 0.0f;   // how far the last update moved seconds
    bool resuming = false;      // set by resumeAfterStop

    void start();
    // A negative reading (the tick counter ran backwards or wrapped) resets the timer;
    // the next update takes its own reading as the new start, so the show restarts at 0.
    void update();
    // The process was stopped (SIGSTOP, a suspended laptop) and has been continued; its
    // music stopped with it. The next update leaves out the time since the last one:
    // it moves on by the last step, and the readings after it count from there, so the
    // picture resumes where it stopped, with the music.
    void resumeAfterStop();
};

extern DemoTimer demoTimer;
