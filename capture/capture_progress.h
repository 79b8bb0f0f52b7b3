// The progress of a run on standard error: a line when it starts (the frames to draw and
// an estimate of the time, capture_estimate), then frames done, rate and time left
// (rewritten in place on a terminal, otherwise a line every ten seconds), and a line at
// the end. Where frames are drawn only for the pictures after them it says "drawn N of
// T frames for M pictures".
#pragma once

#include <string>

#include "capture/capture_estimate.h"

struct FrameProgress {
    // label names the run in its lines; the rest is the estimate's (FrameEstimate), on
    // this machine's share (machineShare).
    FrameProgress(const char* label, int width, int height, int workers = 1,
                  EncoderCost encoder = {});

    // Every frame of the run, before begin (FrameEstimate::plan).
    void plan(int t, FrameKind kind, int scene = 0);
    // The first line; pictures: how many of the frames planned are handed on.
    void begin(long pictures);
    // A frame drawn at t, done in seconds.
    void step(int t, FrameKind kind, double seconds, int scene = 0);
    void finish();

    FrameEstimate estimate;
    const char* what;
    long total = 0, done = 0, pictures = 0;
    double started = 0.0, lastShown = 0.0;
    bool terminal = false, lineOpen = false;

    std::string counts(bool finished) const;
    void show(double now);
};
