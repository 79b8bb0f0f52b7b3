// Scenes 9 and 12: their flow fields, weights, cameras and whole frames.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math.h"
#include "core/random.h"
#include "tests/standins/fakegl.h"
#include "scenes/scene09.h"
#include "scenes/scene12.h"
#include "scenes/scenes.h"

namespace {

// The rows sit on and between the switch points: the sheet's radial weight holds 1 up to p = 0.4,
// passes 0.5 halfway and reaches 0 at 0.6, while the cloud's flow weight climbs from 0 at p = 0 to
// 1 at 0.25.
TEST(StreakWeights, SwitchAtTheirPoints) {
    struct Case {
        float (*weight)(float);
        float p, expected;
    };
    const Case cases[] = {
        {sheetRadialWeight, 0.0f, 1.0f},   {sheetRadialWeight, 0.4f, 1.0f},
        {sheetRadialWeight, 0.5f, 0.5f},   {sheetRadialWeight, 0.6f, 0.0f},
        {sheetRadialWeight, 1.0f, 0.0f},   {sheetSwirlWeight, 1.0f, 0.0f},
        {sheetSwirlWeight, 0.0f, 0.5f},    {cloudFlowWeight, 0.0f, 0.0f},
        {cloudFlowWeight, 0.125f, 0.5f},   {cloudFlowWeight, 0.25f, 1.0f},
        {cloudFlowWeight, 1.0f, 1.0f},     {cloudSwirlWeight, 0.0f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.weight(c.p), c.expected, 2e-6f) << c.p;
    // w2 is a full oscillation up to p = 0.8 and half of it at p = 0.9.
    float full = 0.5f * (float)std::sin(24.0 * 0.8) + 0.5f;
    EXPECT_NEAR(sheetSwirlWeight(0.8f), full, 1e-6f);
    // The outer 0.5 in the check is the fade: 0.9 lies halfway between 0.8, where the swirl is at
    // full weight, and 1.0, where the table expects 0.
    float ninety = 0.5f * (float)std::sin((double)(24.0f * 0.9f)) + 0.5f;
    EXPECT_NEAR(sheetSwirlWeight(0.9f), 0.5f * ninety, 1e-6f);
}

// The y parts are compared exactly because linesDrawn takes any finite streak vertex with y other
// than 0 as off the plane, so even a rounding error here would count.
TEST(StreakFields, SheetStaysOnThePlaneAndIsPurelyRadialUpToP04) {
    setRandomSeed(2024);
    for (int i = 0; i < 2000; i++) {
        Vec3 P((frand() - 0.5f) * 30.0f, 0.0f, (frand() - 0.5f) * 30.0f);
        float p = frand();
        EXPECT_EQ(sheetRadial(P, p).y, 0.0f);
        EXPECT_EQ(sheetSwirl(P, p).y, 0.0f);
        EXPECT_EQ(sheetWaves(P, p).y, 0.0f);
        Vec3 f = sheetField(P, p);
        ASSERT_EQ(f.y, 0.0f) << P.x << " " << P.z << " at p " << p;
        EXPECT_NEAR(sheetSwirl(P, p).length(), 1.0f, 1e-5f);
        if (p <= 0.4f) {
            // Up to 0.4 the field must equal the radial part bit for bit: swirl and waves add
            // nothing, not just little.
            Vec3 r = sheetRadial(P, p);
            EXPECT_EQ(f.x, r.x);
            EXPECT_EQ(f.z, r.z);
        }
    }
    // 0.1 |P| P: at (3, 0, 4), 0.5 (3, 0, 4).
    Vec3 r = sheetRadial(Vec3(3.0f, 0.0f, 4.0f), 0.0f);
    EXPECT_FLOAT_EQ(r.x, 1.5f);
    EXPECT_FLOAT_EQ(r.z, 2.0f);
}

// From p = 0.25 the flow weight is 1, so only swirl and waves remain, shared as s and 1 - s. At p
// = 0 that weight is 0 and the field is the radial part instead.
TEST(StreakFields, CloudLosesItsRadialPartFromAQuarterOn) {
    Vec3 P(2.0f, -3.0f, 5.0f);
    for (float p : {0.25f, 0.5f, 0.9f}) {
        float s = cloudSwirlWeight(p);
        Vec3 expected = cloudSwirl(P, p) * s + cloudWaves(P, p) * (1.0f - s);
        Vec3 f = cloudField(P, p);
        EXPECT_FLOAT_EQ(f.x, expected.x);
        EXPECT_FLOAT_EQ(f.y, expected.y);
        EXPECT_FLOAT_EQ(f.z, expected.z);
    }
    Vec3 r = cloudField(P, 0.0f);
    Vec3 radial = cloudRadial(P, 0.0f);
    EXPECT_EQ(r.x, radial.x);
    EXPECT_EQ(r.y, radial.y);
    EXPECT_NEAR(cloudSwirl(P, 0.7f).length(), 5.0f, 1e-4f);
}

// Sums up one frame's line primitives. The defaults double as "nothing drawn": lineWidth stays 0
// unless a GL_LINES primitive was logged.
struct Lines {
    int segments = 0;
    bool offPlane = false;
    float lineWidth = 0.0f;
    float maxAlpha = 0.0f;
    bool notRed = false;
};

// Reads the whole log, so the caller must reset it before each render to get the figures of one
// frame. GL_LINES takes two vertices per segment, hence the division.
Lines linesDrawn() {
    Lines out;
    for (const auto& prim : fakegl::primitives()) {
        if (prim.mode != GL_LINES) continue;
        out.segments += (int)prim.vertices.size() / 2;
        out.lineWidth = prim.lineWidth;
        EXPECT_TRUE(prim.blend);
        EXPECT_FALSE(prim.depthTest);
        EXPECT_FALSE(prim.texture);
        for (const auto& v : prim.vertices) {
            // Streaks flung out by the burst overflow to inf and NaN far off screen;
            // every finite one stays on the plane.
            if (std::isfinite(v.x) && std::isfinite(v.z) && v.y != 0.0f) out.offPlane = true;
            if (v.a > out.maxAlpha) out.maxAlpha = v.a;
            if (v.r != 1.0f || v.g != 0.0f) out.notRed = true;
        }
    }
    return out;
}

// One test per scene: their lastProgress carries over from frame to frame, as in the show.
TEST(Scene9, WholeWindowOnThePlaneFromAFirstFrameFarTooLate) {
    fakegl::setRecording(true);
    fakegl::reset();
    scene9Init();
    // A first frame at p = 0.5: dt = 0.75, longer than every life. Must end.
    scene9Render(0.5f);
    Lines late = linesDrawn();
    // The step outlasts every particle's life, so the frame has to come back with no streak at
    // all.
    EXPECT_EQ(late.segments, 0);

    // Then 13 s at 10 frames a second.
    int segments = 0;
    bool offPlane = false;
    // Progress goes back from 0.5 to 0 on the first pass, then rises by 1/130 a frame; i = 130
    // gives exactly p = 1.
    for (int i = 0; i <= 130; i++) {
        fakegl::reset();
        float p = (float)i / 130.0f;
        scene9Render(p);
        Lines l = linesDrawn();
        // The initialiser draws life, x and z for 10000 particles, and a frame may show at most
        // one streak fewer than that.
        EXPECT_LE(l.segments, 9999);
        EXPECT_EQ(l.lineWidth, 3.0f);
        // Both ends of the window must be fully transparent; the line width check above shows that
        // lines were still submitted.
        if (i == 0 || i == 130) {
            EXPECT_EQ(l.maxAlpha, 0.0f);
        }
        segments += l.segments;
        offPlane = offPlane || l.offPlane;
        EXPECT_FALSE(l.notRed);
        if (i == 0 || i == 130) {
            auto look = fakegl::callsNamed("gluLookAt");
            ASSERT_EQ(look.size(), 1u);
            // Arguments 0 to 2 are the eye, which travels from (1.1, 15, -1.3) to (14.1, 11,
            // -12.3); argument 7 is the y of the up vector.
            EXPECT_FLOAT_EQ((float)look[0].args[0], i == 0 ? 1.1f : 14.1f);
            EXPECT_FLOAT_EQ((float)look[0].args[1], i == 0 ? 15.0f : 11.0f);
            EXPECT_FLOAT_EQ((float)look[0].args[2], i == 0 ? -1.3f : -12.3f);
            EXPECT_EQ(look[0].args[7], 1.0);
        }
    }
    EXPECT_FALSE(offPlane);
    // 600000 segments over 131 frames is a mean of about 4580 a frame, which a scene that stops
    // respawning its particles would miss.
    EXPECT_GT(segments, 120 * 5000);
    scene9Release();
}

TEST(Scene12, WholeWindowTurnsOnceFromAFirstFrameFarTooLate) {
    fakegl::setRecording(true);
    fakegl::reset();
    scene12Init();
    scene12Render(0.9f);  // dt = 0.9
    EXPECT_EQ(linesDrawn().segments, 0);
    int segments = 0;
    for (int i = 0; i <= 95; i++) {
        fakegl::reset();
        float p = (float)i / 95.0f;
        scene12Render(p);
        Lines l = linesDrawn();
        EXPECT_LE(l.segments, 9999);
        EXPECT_EQ(l.lineWidth, 3.0f);
        segments += l.segments;
        auto turn = fakegl::callsNamed("glRotatef");
        ASSERT_EQ(turn.size(), 1u);
        // The angle follows p alone, not the time step: i = 19 gives p = 0.2 and 72 degrees, and i
        // = 95 closes the full turn.
        EXPECT_FLOAT_EQ((float)turn[0].args[0], 360.0f * p);
        EXPECT_TRUE(fakegl::isEnabled(GL_LINE_SMOOTH));
        EXPECT_FALSE(l.notRed);
    }
    // 400000 segments over 96 frames, a mean of about 4170 each.
    EXPECT_GT(segments, 80 * 5000);
    scene12Release();
}

}  // namespace
