/*
 * Pins down how scene windows, given in milliseconds, treat their edges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/timeline.h"

TEST(Timeline, WindowEndsAreInclusiveAndExact) {
    SceneWindow w{37000, 66000};
    EXPECT_FALSE(isInWindow(36999, w));
    EXPECT_TRUE(isInWindow(37000, w));
    EXPECT_TRUE(isInWindow(66000, w));
    EXPECT_FALSE(isInWindow(66001, w));
    EXPECT_EQ(windowProgress(37000, w), 0.0f);
    EXPECT_EQ(windowProgress(66000, w), 1.0f);
    // One second into 29 gives about 0.034, compared without tolerance.
    EXPECT_EQ(windowProgress(38000, w), 1000.0f / 29000.0f);
}
