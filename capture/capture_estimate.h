// The time a run will take: from the scenes' costs (scene_costs.txt) before the run has
// timings of its own, then from its own. The estimate works per class of frames (the
// last scene drawing and how the frame is drawn): each class measured often enough costs
// what it cost so far, the others what their scenes' costs predict, scaled to how this
// run compares with them. Where frames go to an encoder the slower of the drawing and
// the encoder sets the pace.
#pragma once

#include "capture/capture_frames.h"
#include "show/show.h"

// What one frame of each scene costs, in ms at 640x480 on Mesa's llvmpipe: render is the
// scene's own work, the recorder's and Mesa's front end, finish the rasteriser's. They
// are the medians of velmorashine-capture --bench's rows, kept in capture/scene_costs.txt,
// which the build reads (capture/CMakeLists.txt).
struct SceneCost {
    double renderMs;
    double finishMs;
};
extern const SceneCost sceneCosts[sceneCount];

// The one encoder a run's pictures go to, if any: its wall time per frame and the CPUs
// it keeps busy, which the workers do not have (0: no encoder).
struct EncoderCost {
    double ms = 0.0;
    double cpus = 0.0;
};

struct FrameEstimate {
    // w x h frames drawn by that many processes at once (the scenes' costs are one
    // process's), their pictures handed to encoder.
    FrameEstimate(int width, int height, int workers, EncoderCost encoder);

    // Every frame of the run, before the first record. scene 1..12: that scene alone
    // draws at t (the benchmark), 0: every scene whose window holds t (the show).
    void plan(int t, FrameKind kind, int scene = 0);
    // A frame drawn at t, done in seconds.
    void record(int t, FrameKind kind, double seconds, int scene = 0);
    double secondsLeft() const;

    struct Class {
        long planned = 0, done = 0;
        double plannedPrior = 0.0, donePrior = 0.0;  // the scenes' predicted ms, summed
        double doneSeconds = 0.0;
    };
    Class classes[(sceneCount + 1) * 3];
    int workers;
    EncoderCost encoder;
    double pixelScale;  // the frame's pixels against 640x480's

    double priorMs(int t, FrameKind kind, int scene) const;
    static int classOf(int t, FrameKind kind, int scene);
};

// How many CPUs other programs keep busy, read once and then remembered: read it before
// a run's workers start (drawFrames does).
double busyCpus();
