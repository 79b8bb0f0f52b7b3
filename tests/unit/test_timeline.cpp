#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/timer.h"
#include "core/math.h"
#include "core/timing.h"
#include "show/frame.h"
#include "tests/standins/fakegl.h"
#include "tests/standins/faketicks.h"

TEST(Timeline, WindowEndsAreInclusiveAndExact) {
    SceneWindow w{37000, 66000};
    EXPECT_FALSE(isInWindow(36999, w));
    EXPECT_TRUE(isInWindow(37000, w));
    EXPECT_TRUE(isInWindow(66000, w));
    EXPECT_FALSE(isInWindow(66001, w));
    EXPECT_EQ(windowProgress(37000, w), 0.0f);
    EXPECT_EQ(windowProgress(66000, w), 1.0f);
    // The window is 29000 ms long and 38000 lies 1000 ms into it. The expected value is a single
    // float division; multiplying by a reciprocal could round differently.
    EXPECT_EQ(windowProgress(38000, w), 1000.0f / 29000.0f);
    // Outside the window the progress clamps instead of running past 0 or 1.
    EXPECT_EQ(windowProgress(0, w), 0.0f);
    EXPECT_EQ(windowProgress(244000, w), 1.0f);
}

// With a = 0.6, b = 0.2 and x = 0.4, x is below a and above b at once. The expected 0 means the
// lower edge decides; testing x >= b first would give 1.
TEST(Timeline, LinearStepTestsTheLowerEdgeFirst) {
    struct Case {
        float x, a, b, expected;
    } cases[] = {
        {0.3f, 0.3f, 0.85f, 0.0f},
        {0.85f, 0.3f, 0.85f, 1.0f},
        {0.5f, 0.3f, 0.85f, (0.5f - 0.3f) / (0.85f - 0.3f)},
        {-1.0f, 0.3f, 0.85f, 0.0f},
        {2.0f, 0.3f, 0.85f, 1.0f},
        // a >= b: 0 up to a, 1 above it, never a division.
        {0.5f, 0.5f, 0.5f, 0.0f},
        {0.50001f, 0.5f, 0.5f, 1.0f},
        {0.6f, 0.6f, 0.2f, 0.0f},
        {0.4f, 0.6f, 0.2f, 0.0f},
        {0.7f, 0.6f, 0.2f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linearStep(c.x, c.a, c.b), c.expected) << c.x << " in " << c.a << ".." << c.b;
}

TEST(Timeline, SineEnvelopeIsAClampedHalfSineOnTheOpenInterval) {
    // 6 sin(0.02 pi) with the float pi, sine in double: below 1, so not clamped.
    float rising = (float)std::sin((double)(PI_F * 0.02f)) * 6.0f;
    // These bounds check the reference value itself, about 0.377. At 1 or more, the table row that
    // uses it would expect a number the clamp can't return.
    EXPECT_GT(rising, 0.37f);
    EXPECT_LT(rising, 1.0f);
    // The computed expectations fix the order of rounding: float phase, sine in double, cast to
    // float, then the gain. The row with x = 3 in 2..4 shows that x is scaled to the interval
    // first: (3 - 2) / (4 - 2) = 0.5, the peak.
    struct Case {
        float x, a, b, gain, expected;
    } cases[] = {
        {0.5f, 0.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 6.0f, 0.0f},
        {1.0f, 0.0f, 1.0f, 6.0f, 0.0f},
        {0.02f, 0.0f, 1.0f, 6.0f, rising},
        {0.5f, 0.0f, 1.0f, 6.0f, 1.0f},   // the plateau clamps at 1
        {0.98f, 0.0f, 1.0f, 6.0f, (float)std::sin((double)(PI_F * 0.98f)) * 6.0f},
        {0.5f, 0.0f, 1.0f, -2.0f, 0.0f},  // a negative bump clamps at 0
        {0.25f, 0.0f, 1.0f, 0.5f, (float)std::sin((double)(PI_F * 0.25f)) * 0.5f},
        {3.0f, 2.0f, 4.0f, 1.0f, 1.0f},
        {1.5f, 2.0f, 4.0f, 1.0f, 0.0f},
        {3.0f, 4.0f, 2.0f, 1.0f, 0.0f},   // an empty interval draws nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(sineEnvelope(c.x, c.a, c.b, c.gain), c.expected)
            << c.x << " in " << c.a << ".." << c.b << " gain " << c.gain;
}

TEST(DemoTimer, CountsSecondsFromTheStartReading) {
    DemoTimer timer;
    // The tick count must be set before start(), which takes it as zero. 6500 - 5000 = 1500 ms
    // reads as 1.5 s; quarter seconds are exact in a float, so equality holds.
    faketicks::set(5000);
    timer.start();
    EXPECT_EQ(timer.seconds, 0.0f);
    faketicks::set(6500);
    timer.update();
    EXPECT_EQ(timer.seconds, 1.5f);
    faketicks::set(6750);
    timer.update();
    EXPECT_EQ(timer.seconds, 1.75f);

    // A restart counts from the new start reading.
    faketicks::set(10000);
    // If the old start of 5000 survived, the reading at 10250 would be 5.25 s.
    timer.start();
    EXPECT_EQ(timer.seconds, 0.0f);
    faketicks::set(10250);
    timer.update();
    EXPECT_EQ(timer.seconds, 0.25f);
}

TEST(DemoTimer, ANegativeReadingRestartsTheClockFromZero) {
    DemoTimer timer;
    faketicks::set(10000);
    timer.start();
    faketicks::set(12000);
    timer.update();
    // The clock must have advanced before the jump, or the zeros below would prove nothing.
    ASSERT_EQ(timer.seconds, 2.0f);

    faketicks::set(3000);  // the tick counter ran backwards
    timer.update();
    EXPECT_EQ(timer.seconds, 0.0f);

    // The next reading becomes the new start.
    faketicks::set(3500);
    // 3500 becomes the start, not 3000: keeping 3000 would give 0.5 s here and 1.5 s at 4500.
    timer.update();
    EXPECT_EQ(timer.seconds, 0.0f);
    faketicks::set(4500);
    timer.update();
    EXPECT_EQ(timer.seconds, 1.0f);
}

TEST(DemoTimer, AfterAStopTheClockResumesByTheLastStep) {
    DemoTimer timer;
    faketicks::set(10000);
    timer.start();
    faketicks::set(10250);
    timer.update();
    faketicks::set(10500);
    timer.update();
    ASSERT_EQ(timer.seconds, 0.5f);

    // Stopped for 30 s: the next reading moves on by the last step, not by 30 s, and
    // the readings after it count from there.
    timer.resumeAfterStop();
    // The last step was 10500 - 10250 = 250 ms, so 0.5 s becomes 0.75 s, where plain counting
    // would give 30.5 s. From here the timer behaves as if started at 39750, which makes 40750
    // read 1 s and 41000 read 1.25 s.
    faketicks::set(40500);
    timer.update();
    EXPECT_EQ(timer.seconds, 0.75f);
    faketicks::set(40750);
    timer.update();
    EXPECT_EQ(timer.seconds, 1.0f);

    // Without a stop the readings count as before.
    faketicks::set(41000);
    timer.update();
    EXPECT_EQ(timer.seconds, 1.25f);
}

namespace {

// The returned count decides how many entries are copied, so a time with no scene yields an empty
// vector.
std::vector<ActiveScene> active(int t) {
    ActiveScene out[sceneCount];
    int n = activeScenes(t, out);
    return std::vector<ActiveScene>(out, out + n);
}

std::string describe(const std::vector<ActiveScene>& scenes) {
    std::string s;
    for (const ActiveScene& a : scenes) s += std::to_string(a.scene) + "@" + std::to_string(a.progress) + " ";
    return s;
}

}  // namespace

TEST(Frame, ScenesDrawInTimelineOrderWithTheirProgress) {
    struct Expected {
        int scene;
        float progress;
    };
    // Window ends are inclusive, so neighbouring scenes share at least one millisecond: scene 1
    // runs 0..38000 and scene 2 37000..66000, and both draw from 37000 to 38000. At 66000 scene 2
    // is at 1 while scene 3 is at 0.
    struct Case {
        int t;
        std::vector<Expected> scenes;
    } cases[] = {
        {0, {{1, 0.0f}}},
        {36999, {{1, 36999.0f / 38000.0f}}},
        {37000, {{1, 37000.0f / 38000.0f}, {2, 0.0f}}},
        {38000, {{1, 1.0f}, {2, 1000.0f / 29000.0f}}},
        {38001, {{2, 1001.0f / 29000.0f}}},
        {66000, {{2, 1.0f}, {3, 0.0f}}},
        {93500, {{3, 27500.0f / 28000.0f}, {4, 500.0f / 13000.0f}}},
        {105000, {{4, 12000.0f / 13000.0f}, {5, 0.0f}}},
        {120000, {{5, 1.0f}, {6, 1000.0f / 13000.0f}}},
        {132000, {{6, 1.0f}, {7, 0.0f}}},
        {145000, {{7, 1.0f}, {8, 0.0f}}},
        {159000, {{8, 1.0f}, {9, 0.0f}}},
        {171500, {{9, 12500.0f / 13000.0f}, {10, 500.0f / 28000.0f}}},
        {198500, {{10, 27500.0f / 28000.0f}, {11, 0.0f}}},
        {199000, {{10, 1.0f}, {11, 500.0f / 26500.0f}}},
        {225000, {{11, 1.0f}, {12, 0.0f}}},
        {244000, {{12, 1.0f}}},
        {244001, {}},
        {244500, {}},
        {245000, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        std::vector<ActiveScene> got = active(c.t);
        // The loop below indexes both lists by i, so a size mismatch has to end the test here.
        ASSERT_EQ(got.size(), c.scenes.size()) << "t = " << c.t << ": " << describe(got);
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].scene, c.scenes[i].scene) << "t = " << c.t;
            EXPECT_EQ(got[i].progress, c.scenes[i].progress) << "t = " << c.t;
        }
    }
}

TEST(Frame, EveryMillisecondUpTo244000DrawsOneOrTwoScenes) {
    for (int t = 0; t <= 244000; t++) {
        std::vector<ActiveScene> got = active(t);
        ASSERT_GE(got.size(), 1u) << t;
        ASSERT_LE(got.size(), 2u) << t;
        if (got.size() == 2) {
            // Strictly rising numbers rule out a scene listed twice as well as a wrong drawing
            // order.
            ASSERT_LT(got[0].scene, got[1].scene) << t;
        }
    }
}

namespace {

std::string callText(const fakegl::Call& c) {
    std::string s = c.name;
    s += "(";
    for (int i = 0; i < c.argCount; i++) {
        char number[32];
        // Nine significant digits tell any two floats apart, and whole numbers of up to nine
        // digits print without a point or exponent, so GL constants match the text from number().
        std::snprintf(number, sizeof number, "%.9g", c.args[i]);
        s += (i ? ", " : "") + std::string(number);
    }
    return s + ")";
}

std::vector<std::string> callLog() {
    std::vector<std::string> log;
    for (const fakegl::Call& c : fakegl::calls()) log.push_back(callText(c));
    return log;
}

std::string number(int v) {
    char s[16];
    std::snprintf(s, sizeof s, "%d", v);
    return s;
}

}  // namespace

TEST(Frame, BaseStateIsSetInItsOrderAndTouchesNothingElse) {
    fakegl::reset();
    backgroundColour = {1.0f, 1.0f, 1.0f};
    // These values differ from GL's defaults, so a base state that reset them would show in the
    // checks at the end.
    glEnable(GL_BLEND);
    glEnable(GL_FOG);
    glColor4f(0.5f, 0.0f, 0.0f, 0.25f);
    glPointSize(3.0f);
    glMatrixMode(GL_PROJECTION);
    // The setup calls above are logged too; this count marks where those of setBaseState begin.
    size_t before = fakegl::calls().size();

    setBaseState();

    std::vector<std::string> log = callLog();
    log.erase(log.begin(), log.begin() + (long)before);
    char aspect[32];
    // The ratio is rounded to float before widening, so it prints as 1.33333337; a double division
    // would print 1.33333333 and not match.
    std::snprintf(aspect, sizeof aspect, "%.9g", (double)(640.0f / 480.0f));
    // The order matters to GL: glClear leaves the depth buffer alone while depth writes are off,
    // so glDepthMask has to come before it.
    std::vector<std::string> expected = {
        "glEnable(" + number(GL_POINT_SMOOTH) + ")",
        "glHint(" + number(GL_POINT_SMOOTH_HINT) + ", " + number(GL_NICEST) + ")",
        "glEnable(" + number(GL_LINE_SMOOTH) + ")",
        "glHint(" + number(GL_LINE_SMOOTH_HINT) + ", " + number(GL_NICEST) + ")",
        "glClearColor(1, 1, 1, 1)",
        "glLineWidth(1)",
        "glDepthMask(1)",
        "glClear(" + number(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) + ")",
        "glViewport(0, 0, 640, 480)",
        "glMatrixMode(" + number(GL_PROJECTION) + ")",
        "glLoadIdentity()",
        "gluPerspective(45, " + std::string(aspect) + ", 0.01, 1000)",
        "glMatrixMode(" + number(GL_MODELVIEW) + ")",
        "glLoadIdentity()",
    };
    // Comparing whole lists also catches an extra call, not just a missing or misplaced one.
    EXPECT_EQ(log, expected);
    // What the scenes carry over from frame to frame stays as it was.
    EXPECT_TRUE(fakegl::isEnabled(GL_BLEND));
    EXPECT_TRUE(fakegl::isEnabled(GL_FOG));
    EXPECT_EQ(fakegl::currentColour()[3], 0.25f);
    EXPECT_EQ(fakegl::pointSize(), 3.0f);
    EXPECT_EQ(fakegl::matrixMode(), (GLenum)GL_MODELVIEW);
}
