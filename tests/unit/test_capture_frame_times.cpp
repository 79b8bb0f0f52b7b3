// The capture's frame arithmetic against its definition: frame k is drawn at
// floor(1000 k / fps) ms, the last frame at or before t is the greatest k drawn at or
// before t, the first at or after t the least k drawn at or after t.
#include <gtest/gtest.h>

#include "show/frame_times.h"

namespace {

struct Case {
    int fps;
    int64_t t;
    int64_t lastAtOrBefore;
    int64_t firstAtOrAfter;
};

TEST(CaptureFrameTimes, Cases) {
    const Case cases[] = {
        {60, 0, 0, 0},
        {60, 15, 0, 1},        // frame 1 is at 16 ms
        {60, 16, 1, 1},
        {60, 17, 1, 2},        // frame 2 is at 33 ms
        {60, 33, 2, 2},
        {60, 999, 59, 60},     // frame 59 at 983 ms, frame 60 at 1000 ms
        {60, 1000, 60, 60},
        {60, 244999, 14699, 14700},
        {60, 245000, 14700, 14700},
        {24, 40, 0, 1},        // frame 1 is at 41 ms (41.67 rounded down)
        {24, 41, 1, 1},
        {24, 42, 1, 2},
        {24, 83, 2, 2},
        {30, 33, 1, 1},
        {30, 66, 2, 2},
        {25, 40, 1, 1},
        {25, 39, 0, 1},
        {4, 250, 1, 1},
        {4, 249, 0, 1},
        {1000, 7, 7, 7},
        {1, 999, 0, 1},
        {1, 245000, 245, 245},
        {7, 142, 1, 1},        // 1000/7 = 142.86: frame 1 at 142 ms
        {7, 141, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " frames/s, t = " << c.t);
        EXPECT_EQ(lastFrameAtOrBefore(c.t, c.fps), c.lastAtOrBefore);
        EXPECT_EQ(firstFrameAtOrAfter(c.t, c.fps), c.firstAtOrAfter);
    }
}

// Every millisecond of the show at the common rates and a few awkward ones, against the
// frames' times listed one by one.
TEST(CaptureFrameTimes, EveryMillisecondOfTheShow) {
    for (int fps : {1, 4, 7, 23, 24, 25, 30, 48, 50, 59, 60, 90, 120, 144, 999, 1000}) {
        SCOPED_TRACE(testing::Message() << fps << " frames/s");
        int64_t k = 0;  // the last frame at or before t
        long wrong = 0;
        for (int64_t t = 0; t <= 245000; t++) {
            while (frameTime(k + 1, fps) <= t) k++;
            int64_t first = frameTime(k, fps) == t ? k : k + 1;
            if (lastFrameAtOrBefore(t, fps) != k || firstFrameAtOrAfter(t, fps) != first) {
                if (wrong++ < 3) {
                    ADD_FAILURE() << "t = " << t << ": last " << lastFrameAtOrBefore(t, fps)
                                  << " (want " << k << "), first "
                                  << firstFrameAtOrAfter(t, fps) << " (want " << first << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
