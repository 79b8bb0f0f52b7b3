/*
 * Checks the 500 rings of the seventh scene by replaying the random streams that built them. The
 * suite records the frand state just before the scene is initialised and keeps the frame at p =
 * 0.5. The tests then regenerate each ring's draws and compare point counts, visibility and
 * spacing with that frame. The replays work only while they consume values in the same order and
 * number as the initialiser.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "core/crandom.h"
#include "core/fibonacci.h"
#include "core/random.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {

// The 17 frand values each ring draws, replayed from the state the initialiser started
// from: [0] opens the slot, [1] sets its length, ..., [16] the sweep.
std::vector<std::vector<float>> ringDraws(uint32_t state) {
    // The generator state is global, so it is borrowed for the replay and put back afterwards.
    uint32_t saved = randomState;
    randomState = state;
    std::vector<std::vector<float>> draws(500, std::vector<float>(17));
    for (auto& ring : draws)
        for (float& d : ring) d = frand();
    randomState = saved;
    return draws;
}

// Returns the primitives by value, so a kept frame survives the next reset.
std::vector<fakegl::Primitive> renderAt(float p) {
    fakegl::reset();
    scene7Render(p);
    return fakegl::primitives();
}

class Scene7 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setRandomSeed(0xCAFE1234u);
        // Must be read after seeding and before the initialiser draws, or the replay starts at the
        // wrong place in the stream.
        stateBefore = randomState;
        // An unrelated seed: the point counts are replayed from 15106919, so they match only if
        // the initialiser reseeds this generator itself.
        cSrand(3);
        scene7Init();
        middle = renderAt(0.5f);
    }
    static void TearDownTestSuite() {
        scene7Release();
    }

    static uint32_t stateBefore;
    static std::vector<fakegl::Primitive> middle;
};

uint32_t Scene7::stateBefore;
std::vector<fakegl::Primitive> Scene7::middle;

TEST_F(Scene7, PointCountsAreFibonacciNumbersChosenByEveryOtherRand) {
    ASSERT_EQ(middle.size(), 500u);
    cSrand(15106919);
    std::set<size_t> seen;
    for (const fakegl::Primitive& ring : middle) {
        // The index runs from 5 to 11, which selects table values from 8 to 144.
        int expected = fibonacciTable[5 + cRand() % 7];
        cRand();  // the unused call
        ASSERT_EQ((int)ring.vertices.size(), expected);
        seen.insert(ring.vertices.size());
    }
    EXPECT_EQ(seen, (std::set<size_t>{8, 13, 21, 34, 55, 89, 144}));
}

TEST_F(Scene7, EveryRingIsEmittedEveryFrameVisibleOnlyInItsSlot) {
    std::vector<std::vector<float>> draws = ringDraws(stateBefore);
    int visible = 0;
    for (size_t i = 0; i < middle.size(); i++) {
        const fakegl::Primitive& ring = middle[i];
        EXPECT_EQ(ring.mode, (GLenum)GL_LINE_LOOP);
        EXPECT_TRUE(ring.fog);
        EXPECT_EQ(ring.lineWidth, 2.0f);
        float appear = draws[i][0];
        // A slot lasts between 0.3 and 1. With draws 0.1 and 0.5 the ring appears at 0.1 and
        // vanishes at 0.35 + 0.4 = 0.75, so it shows at p = 0.5.
        float vanish = draws[i][1] * 0.7f + (appear + 0.3f);
        float a = ring.vertices[0].a;
        if (0.5f <= appear || 0.5f >= vanish) {
            EXPECT_EQ(a, 0.0f) << "ring " << i;
        } else {
            EXPECT_GT(a, 0.0f) << "ring " << i;
            EXPECT_LE(a, 0.4f) << "ring " << i;
            visible++;
        }
    }
    // Keeps the loop from passing with nearly all rings hidden.
    EXPECT_GT(visible, 100);
    EXPECT_EQ(fakegl::fogStart(), 20.0f);
    EXPECT_EQ(fakegl::fogEnd(), 35.0f);

    for (float p : {0.0f, 1.0f}) {
        std::vector<fakegl::Primitive> ends = renderAt(p);
        ASSERT_EQ(ends.size(), 500u);
        for (const fakegl::Primitive& ring : ends) ASSERT_EQ(ring.vertices[0].a, 0.0f) << p;
    }
    EXPECT_FALSE(fakegl::isEnabled(GL_FOG));
}

// Consecutive points are 4 pi q / count apart around the ring's centre, q being the
// ring's last draw: a small q crowds the points, q near 1 winds the loop twice. The
// radius may change sign along the ring, so the angle is folded into [0, pi/2].
TEST_F(Scene7, SweepIsFourPiQAroundTheRing) {
    std::vector<std::vector<float>> draws = ringDraws(stateBefore);
    float smallest = 1.0f, largest = 0.0f;
    for (size_t i = 0; i < middle.size(); i++) {
        const std::vector<fakegl::Vertex>& v = middle[i].vertices;
        float q = draws[i][16];
        smallest = std::fmin(smallest, q);
        largest = std::fmax(largest, q);
        // With q = 0.5 and 8 points the step is 4 pi * 0.5 / 8, about 0.785. Even q near 1 with
        // the smallest count, 8, stays below pi / 2, so folding the angle loses nothing.
        double step = 4.0 * 3.141592 * (double)q / (double)v.size();
        for (size_t j = 0; j + 1 < v.size(); j++) {
            double ax = v[j].x, ay = v[j].y, az = v[j].z;
            double bx = v[j + 1].x, by = v[j + 1].y, bz = v[j + 1].z;
            double la = std::sqrt(ax * ax + ay * ay + az * az);
            double lb = std::sqrt(bx * bx + by * by + bz * bz);
            if (la < 0.02 || lb < 0.02) continue;  // a radius near 0 has no direction
            double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
            // The arctangent of cross length over dot product stays accurate for the tiny angles
            // of crowded rings, where an arccosine would lose digits.
            double angle = std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz),
                                      ax * bx + ay * by + az * bz);
            // When the radius changes sign between two points, the measured angle is pi minus the
            // step, and this turns it back.
            angle = std::fmin(angle, 3.141592653589793 - angle);
            ASSERT_NEAR(angle, step, 1e-4) << "ring " << i << " point " << j;
        }
    }
    EXPECT_LT(smallest, 0.01f);
    EXPECT_GT(largest, 0.99f);
}

}  // namespace
