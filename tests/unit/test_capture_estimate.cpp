// The estimate of a run's time (capture_estimate): what it predicts before any frame is
// drawn, on machines of every share, and how the run's own timings take over.
#include <gtest/gtest.h>

#include <cmath>

#include "capture/capture_estimate.h"

namespace {

// A quiet machine of 15 CPUs: every thread gets a CPU of its own.
constexpr MachineShare quiet = {15.0, 15.0, 15.0};

double plannedSeconds(int width, int height, int scene, FrameKind kind, int frames,
                      int workers = 1, EncoderCost encoder = {}, MachineShare machine = quiet) {
    FrameEstimate e(width, height, workers, encoder, machine);
    for (int i = 0; i < frames; i++) e.plan(0, kind, scene);
    return e.secondsLeft();
}

// What the frames alone take (the start-up, whose context grows with the frame, apart).
double framesSeconds(int width, int height, int scene, FrameKind kind, int frames,
                     int workers = 1) {
    FrameEstimate e(width, height, workers, {}, quiet);
    for (int i = 0; i < frames; i++) e.plan(0, kind, scene);
    return e.secondsLeft() - e.startSeconds();
}

// The first estimate prices the frames at the run's size: the rasteriser's work and the
// read-back grow with the pixels, the scene's own work does not.
TEST(CaptureEstimate, FirstEstimateCountsTheFrameSize) {
    for (int scene : {1, 6, 10}) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        for (int workers : {1, 15}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            double small = framesSeconds(640, 480, scene, FrameKind::picture, 100, workers);
            double large = framesSeconds(2880, 2160, scene, FrameKind::picture, 100, workers);
            double scale = 2880.0 * 2160.0 / (640.0 * 480.0);
            EXPECT_GT(large, small * 1.5);
            EXPECT_LT(large, small * scale);
        }
        // A frame drawn into the one pixel costs the same at any size.
        EXPECT_DOUBLE_EQ(framesSeconds(640, 480, scene, FrameKind::unseen, 100),
                         framesSeconds(2880, 2160, scene, FrameKind::unseen, 100));
    }
}

TEST(CaptureEstimate, UsableCpusAreTheFewestOfOnlineAffinityAndQuota) {
    struct Case {
        long online, affinity;
        double quota, period;
        double cpus;
    };
    const Case cases[] = {
        {15, 15, 0, 0, 15},            // nothing limits
        {15, 4, 0, 0, 4},              // taskset -c 0-3
        {15, 15, 200000, 100000, 2},   // a quota of two CPUs
        {15, 15, 50000, 100000, 0.5},  // half a CPU
        {15, 4, 800000, 100000, 4},    // the affinity below the quota
        {15, 15, -1, 100000, 15},      // version 1's "no quota"
        {15, 0, 0, 0, 15},             // the affinity unknown
        {0, 0, 0, 0, 1},               // nothing known: one
        {8, 15, 0, 0, 8},              // more allowed than online
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.online << " online, affinity " << c.affinity
                                        << ", quota " << c.quota << "/" << c.period);
        EXPECT_DOUBLE_EQ(usableCpus(c.online, c.affinity, c.quota, c.period), c.cpus);
    }
}

// Before the run has timings of its own, the estimate follows what the probe found the
// run can have. The workers' frames take the longer the fewer CPUs the probes' threads
// got (the mean of the SCHED_IDLE and the normal probe), and more than that where the
// machine is busy for the normal priority too; the encoder's the smaller the share of a
// CPU its threads got at the normal priority; and a run is never taken to have less
// than a floor of the machine, however busy the probe found it. (The start-up, a
// fraction of a second, is within the tolerance.)
TEST(CaptureEstimate, FirstEstimateFollowsTheMachinesShare) {
    // Scene 10 at 2880x2160 with no encoder: the drawing is the limit; with a slow
    // encoder, the encoder is.
    const EncoderCost none = {};
    const EncoderCost slow = {1000.0, 3.0, 0.0, 0.0};
    struct Case {
        const char* what;
        EncoderCost encoder;
        MachineShare machine;  // CPUs, normal probe, SCHED_IDLE probe
        double times;  // the quiet machine's estimate times this; negative: more than
                       // minus this, and finite
    };
    const Case cases[] = {
        {"drawing: a quota of half the CPUs", none, {7.5, 7.5, 7.5}, 2.0},
        {"drawing: nothing at SCHED_IDLE", none, {15, 15, 0.0}, 2.0},
        {"drawing: half the CPUs for either", none, {15, 7.5, 7.5}, -2.0},
        {"drawing: a quarter of them", none, {15, 3.75, 3.75}, -4.0},
        {"drawing: nothing at all", none, {15, 0.0, 0.0}, -4.0},
        {"encoder: busy for the normal priority", slow, {15, 3.0, 15}, -1.5},
        {"encoder: busy for SCHED_IDLE only", slow, {15, 15, 2}, 1.0},
        {"encoder: nothing at all", slow, {15, 0.0, 0.0}, -4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double base = plannedSeconds(2880, 2160, 10, FrameKind::picture, 600, 15, c.encoder);
        double here =
            plannedSeconds(2880, 2160, 10, FrameKind::picture, 600, 15, c.encoder, c.machine);
        if (c.times > 0.0) {
            EXPECT_NEAR(here, base * c.times, base * c.times * 0.01);
        } else {
            EXPECT_GT(here, base * -c.times);
            EXPECT_TRUE(std::isfinite(here));
        }
    }
    // Two workers on a quiet machine are limited by themselves, not by its 15 CPUs.
    EXPECT_GT(plannedSeconds(2880, 2160, 10, FrameKind::picture, 600, 2),
              plannedSeconds(2880, 2160, 10, FrameKind::picture, 600, 15) * 3.0);
}

// On a busy machine one thread gets more of a CPU than each of many: the checkpoint pass
// (one thread) less than the encoder (several), both no more than a CPU and no less than
// the floor.
TEST(CaptureEstimate, FewThreadsGetMoreOfABusyMachine) {
    FrameEstimate e(640, 480, 15, {}, {15, 3.0, 3.0});
    EXPECT_GT(e.normalShare(1), e.normalShare(3));
    EXPECT_GT(e.normalShare(3), e.normalShare(15));
    EXPECT_DOUBLE_EQ(e.normalShare(15), 0.2);
    EXPECT_DOUBLE_EQ(e.normalShare(0.5), e.normalShare(1));
    FrameEstimate quietOne(640, 480, 15, {}, quiet);
    EXPECT_DOUBLE_EQ(quietOne.normalShare(1), 1.0);
    FrameEstimate none(640, 480, 15, {}, {15, 0.0, 0.0});
    EXPECT_GT(none.normalShare(15), 0.0);
}

// With workers, pictures late in the show wait for the checkpoint pass, which replays
// every frame of the scenes that remember frames before them: twenty stills are not
// "about 0 s". Early stills, before any such scene, do not wait.
TEST(CaptureEstimate, LatePicturesWaitForTheCheckpointPass) {
    auto stills = [](std::initializer_list<int> times) {
        FrameEstimate e(640, 480, 15, {}, quiet);
        for (int t : times) e.plan(t, FrameKind::picture);
        return e;
    };
    FrameEstimate early = stills({3000, 20000, 37500, 50000, 70000, 90000});
    FrameEstimate late = stills({3000, 100000, 165722, 205000, 226583, 244000});
    EXPECT_DOUBLE_EQ(early.checkpointSeconds(), 0.0);
    EXPECT_GT(late.checkpointSeconds(), 1.0);
    EXPECT_GT(late.secondsLeft(), late.checkpointSeconds());
    EXPECT_LT(early.secondsLeft(), 1.0);
    // A video's frames show its frame rate: 30 frames/s replay half of 60's.
    FrameEstimate at30(640, 480, 15, {}, quiet), at60(640, 480, 15, {}, quiet);
    for (int k = 0; k <= 30 * 245; k++) at30.plan((int)(k * 1000L / 30), FrameKind::picture);
    for (int k = 0; k <= 60 * 245; k++) at60.plan((int)(k * 1000L / 60), FrameKind::picture);
    EXPECT_NEAR(at30.checkpointSeconds() * 2.0, at60.checkpointSeconds(),
                at60.checkpointSeconds() * 0.05);
    // In one process there is no checkpoint pass.
    FrameEstimate one(640, 480, 1, {}, quiet);
    one.plan(244000, FrameKind::picture);
    EXPECT_DOUBLE_EQ(one.checkpointSeconds(), 0.0);
}

// The start-up counts until the first frame is in; what the encoder does after the last
// frame counts until the end.
TEST(CaptureEstimate, StartAndEndCountWhileTheyAreAhead) {
    const EncoderCost encoder = {2.0, 3.0, 1.0, 0.4};  // 0.4 ms a frame after the last
    FrameEstimate e(640, 480, 15, encoder, quiet);
    EXPECT_DOUBLE_EQ(e.secondsLeft(), e.startSeconds());
    EXPECT_GE(e.startSeconds(), 1.0) << "the soundtrack comes first";
    for (int i = 0; i < 10; i++) e.plan(0, FrameKind::picture, 2);
    double first = e.secondsLeft();
    e.record(0, FrameKind::picture, 0.5, 2);
    for (int i = 1; i < 10; i++) e.record(0, FrameKind::picture, 0.001, 2);
    EXPECT_DOUBLE_EQ(e.secondsLeft(), 10 * 0.4 / 1000.0)
        << "every frame done, the first estimate " << first;
    // A busier machine starts its workers more slowly.
    const EncoderCost quick = {2.0, 3.0, 0.0, 0.0};
    FrameEstimate calm(640, 480, 15, quick, quiet), busy(640, 480, 15, quick, {15, 1.5, 1.5});
    EXPECT_GT(busy.startSeconds(), calm.startSeconds() * 5.0);
}

// Frames measured take over from the scenes' costs: a class measured often enough costs
// what it cost; one not yet measured what its scenes predict, scaled as the measured
// classes compare with theirs.
TEST(CaptureEstimate, TheRunsOwnTimingsTakeOver) {
    struct Case {
        const char* what;
        double factor;  // measured frames took this many times their prediction
        int measured;   // frames measured of each of scenes 2 and 10
    };
    const Case cases[] = {
        {"as predicted", 1.0, 5},
        {"a machine twice as slow", 2.0, 5},
        {"a machine three times as fast", 1.0 / 3.0, 5},
        {"too few measured to count", 2.0, 2},
    };
    for (int workers : {1, 15}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << workers << " workers");
            FrameEstimate e(640, 480, workers, {}, quiet);
            constexpr int planned = 20;
            for (int scene : {2, 6, 10}) {
                for (int i = 0; i < planned; i++) e.plan(0, FrameKind::picture, scene);
            }
            for (int scene : {2, 10}) {
                double prior = e.priorMs(0, FrameKind::picture, scene);
                for (int i = 0; i < c.measured; i++) {
                    e.record(0, FrameKind::picture, prior * c.factor / 1000.0, scene);
                }
            }
            double left = 0.0;
            for (int scene : {2, 6, 10}) {
                int done = scene == 6 ? 0 : c.measured;
                double factor = c.measured >= 3 ? c.factor : 1.0;
                left += (planned - done) * e.priorMs(0, FrameKind::picture, scene) * factor;
            }
            EXPECT_NEAR(e.secondsLeft(), left / 1000.0, left / 1000.0 * 1e-9);
        }
    }
}

}  // namespace
