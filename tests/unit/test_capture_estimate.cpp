// The estimate of a run's time (capture_estimate): what it predicts before any frame is
// drawn, and how the run's own timings take over.
#include <gtest/gtest.h>

#include "capture/capture_estimate.h"

namespace {

double plannedSeconds(int width, int height, int scene, FrameKind kind, int frames) {
    FrameEstimate e(width, height, 1, {});
    for (int i = 0; i < frames; i++) e.plan(0, kind, scene);
    return e.secondsLeft();
}

// The first estimate prices the frames at the run's size: the rasteriser's work and the
// read-back grow with the pixels, the scene's own work does not.
TEST(CaptureEstimate, FirstEstimateCountsTheFrameSize) {
    for (int scene : {1, 6, 10}) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        double small = plannedSeconds(640, 480, scene, FrameKind::picture, 100);
        double large = plannedSeconds(2880, 2160, scene, FrameKind::picture, 100);
        double scale = 2880.0 * 2160.0 / (640.0 * 480.0);
        EXPECT_GT(large, small * 1.5);
        EXPECT_LT(large, small * scale);
        // A frame drawn into the one pixel costs the same at any size.
        EXPECT_DOUBLE_EQ(plannedSeconds(640, 480, scene, FrameKind::unseen, 100),
                         plannedSeconds(2880, 2160, scene, FrameKind::unseen, 100));
    }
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameEstimate e(640, 480, 1, {});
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

}  // namespace
