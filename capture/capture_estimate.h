// The time a run will take: from the scenes' costs (scene_costs.txt) and what this run
// can have of the machine before the run has timings of its own, then from its own. The
// estimate works per class of frames (the last scene drawing and how the frame is
// drawn): each class measured often enough costs what it cost so far, the others what
// their scenes' costs predict, scaled to how this run compares with them. Where frames
// go to an encoder the slower of the drawing and the encoder sets the pace; the workers'
// start-up and what the encoder does after the last frame come on top.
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

// The one encoder a run's pictures go to, if any: its wall time per frame on CPUs of its
// own, the CPUs it keeps busy meanwhile, which the workers do not have, what its video
// needs before the first frame (the soundtrack mixed, the encoder started) and what it
// does after the last one, per frame of the video (0: no encoder).
struct EncoderCost {
    double ms = 0.0;
    double cpus = 0.0;
    double startSeconds = 0.0;
    double endMs = 0.0;
};

// What a run can have of the machine, in CPUs.
struct MachineShare {
    double cpus = 1.0;        // the CPUs this process may use (online, affinity, cgroup quota)
    double normalCpus = 1.0;  // what threads at the normal priority got: the encoder's
    double idleCpus = 1.0;    // what threads at SCHED_IDLE got: the workers' share
};

// The usable CPUs: the online ones, those the affinity mask allows, and no more than a
// control group's CPU quota (cpu.max, or version 1's cfs quota over its period).
// quota and period: the group's figures (quota <= 0: none).
double usableCpus(long online, long affinity, double quota, double period);

// This machine's share, measured once and then remembered: a probe of 60 ms in one thread
// per usable CPU at the normal priority, then one at SCHED_IDLE, adding up the CPU time
// each got. Measure it before a run's workers start (drawFrames does).
const MachineShare& machineShare();

struct FrameEstimate {
    // w x h frames drawn by that many processes at once (the scenes' costs are one
    // process's), their pictures handed to encoder, on a machine whose share is machine.
    FrameEstimate(int width, int height, int workers, EncoderCost encoder,
                  MachineShare machine);

    // Every frame of the run, before the first record. scene 1..12: that scene alone
    // draws at t (the benchmark), 0: every scene whose window holds t (the show).
    void plan(int t, FrameKind kind, int scene = 0);
    // A frame drawn at t, done in seconds.
    void record(int t, FrameKind kind, double seconds, int scene = 0);
    double secondsLeft() const;

    struct Class {
        long planned = 0, done = 0;
        // The scenes' predicted ms, summed: the drawing and the encoding of the frames
        // planned, the longer of the two of those done.
        double plannedDraw = 0.0, plannedEncode = 0.0, donePrior = 0.0;
        double doneSeconds = 0.0;
    };
    Class classes[(sceneCount + 1) * 3];
    int workers;
    EncoderCost encoder;
    MachineShare machine;
    double pixelScale;  // the frame's pixels against 640x480's
    long planned = 0, pictures = 0, recorded = 0;
    int lastPlanned = 0;  // the latest time planned
    int spacingMs = 0;    // the least step between two times planned one after another
    double elapsed = 0.0;  // the seconds recorded
    mutable double checkpointCache = -1.0;

    struct Cost {
        double drawMs, encodeMs;
    };
    Cost frameCost(int t, FrameKind kind, int scene) const;
    double priorMs(int t, FrameKind kind, int scene) const;
    // Before the first frame: the start-up (the contexts and the show's, beside what the
    // encoder's video needs first).
    double startSeconds() const;
    // With workers: the checkpoint pass's time to the last picture planned.
    double checkpointSeconds() const;
    // The CPUs the workers get; the share of a CPU each of so many threads at the normal
    // priority gets, and each of the encoder's.
    double workerCpus() const;
    double normalShare(double threads) const;
    double encoderShare() const;
    static int classOf(int t, FrameKind kind, int scene);
};
