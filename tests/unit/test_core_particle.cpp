#include <gtest/gtest.h>

#include <cmath>

#include "core/particle.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/particles.h"
#include "tests/standins/fakegl.h"

namespace {

void expectVec(const Vec3& v, const Vec3& e) {
    EXPECT_EQ(v.x, e.x);
    EXPECT_EQ(v.y, e.y);
    EXPECT_EQ(v.z, e.z);
}

// The first four values drawn from the built-in seed 93186752 and the states after them.
const float draw1 = 0x1.8fee42p-4f, draw2 = 0x1.61fc38p-1f, draw3 = 0x1.f943e6p-1f,
            draw4 = 0x1.a4ef94p-1f;
// The plane form stops after three draws and the cube form after four, so the final state shows
// how many were taken.
const uint32_t stateAfter3 = 4238472008u, stateAfter4 = 3531065964u;

// A particle at a chosen place with a chosen life; its construction draws from state 0.
Particle placed(const Vec3& at, float life) {
    // Fixes the state so that the result does not depend on earlier tests. The values drawn are
    // then overwritten, with life and initialLife equal, as in a newborn particle.
    setRandomSeed(0);
    Particle p(1, 1.0f, 10.0f);
    p.position = p.previous = at;
    p.life = p.initialLife = life;
    return p;
}

}  // namespace

TEST(Particle, LifeRunsFromSevenTenthsOfTheScaleForTheFirstDrawZeroToOneMore) {
    // State 0 stays 0, so every draw is 0 and the offset is (-1, -1, -1) times spread.
    setRandomSeed(0);
    Particle low(1, 1.0f, 10.0f);
    // 0 * 0.3 + 0.7 * 1 = 0.7, and each coordinate is ((0 + 0) - 1) * 10 = -10.
    EXPECT_EQ(low.life, 0.7f);
    EXPECT_EQ(low.initialLife, 0.7f);
    expectVec(low.position, Vec3(-10, -10, -10));
    expectVec(low.previous, Vec3(-10, -10, -10));

    // 2096905865 steps to 4294967163, the smallest state whose value rounds to 1.0.
    setRandomSeed(2096905865u);
    Particle high(1, 1.0f, 10.0f);
    EXPECT_EQ(high.life, 1.0f);
    EXPECT_EQ(high.initialLife, 1.0f);
}

TEST(Particle, DrawsLifeThenTheOffsetInOrder) {
    setRandomSeed(93186752u);
    Particle cube(1, 2.0f, 10.0f);
    EXPECT_EQ(randomState, stateAfter4);
    // Not (r * 0.3 + 0.7) * scale: the scale only sets the floor of the life.
    EXPECT_EQ(cube.life, draw1 * 0.3f + 1.4f);
    // With scale 2 the life is about 0.098 * 0.3 + 1.4 = 1.429; scaling the whole sum would give
    // about 1.459.
    EXPECT_EQ(cube.initialLife, cube.life);
    // Maps a draw from 0 .. 1 onto -spread .. spread: the second draw, about 0.691, gives x of
    // about 3.83.
    Vec3 expected(((draw2 + draw2) - 1.0f) * 10.0f, ((draw3 + draw3) - 1.0f) * 10.0f,
                  ((draw4 + draw4) - 1.0f) * 10.0f);
    expectVec(cube.position, expected);
    expectVec(cube.previous, expected);

    setRandomSeed(93186752u);
    // With a first argument of 0 the particle lies in the plane y = 0. No draw is spent on y, so
    // the third one goes to z.
    Particle flat(0, 1.0f, 3.0f);
    EXPECT_EQ(randomState, stateAfter3);
    EXPECT_EQ(flat.life, draw1 * 0.3f + 0.7f);
    expectVec(flat.position, Vec3(((draw2 + draw2) - 1.0f) * 3.0f, 0.0f, ((draw3 + draw3) - 1.0f) * 3.0f));
}

TEST(Particle, AgesFiveTimesFasterOnlyStrictlyOutsideTheBound) {
    // The next float above the bound, to prove that a coordinate equal to it still counts as
    // inside.
    const float justOver = std::nextafter(1.0f, 2.0f);
    struct Case { Vec3 at; float decay; };
    // One coordinate outside, on either side, is enough for the faster decay. The place before the
    // move decides: (1, 0, 0) ends at x = 1.1 but still ages at the normal rate.
    const Case cases[] = {
        {{0, 0, 0}, 1.0f},         {{1, 0, 0}, 1.0f},         {{-1, 1, -1}, 1.0f},
        {{justOver, 0, 0}, 5.0f},  {{0, -justOver, 0}, 5.0f}, {{0, 0, 2}, 5.0f},
        {{0.5f, 0.5f, -3}, 5.0f},
    };
    const Vec3 velocity(1, -2, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
        Particle p = placed(c.at, 1.0f);
        EXPECT_TRUE(p.step(velocity, 0.1f, 1.0f));
        EXPECT_EQ(p.life, 1.0f - c.decay * 0.1f);
        EXPECT_EQ(p.initialLife, 1.0f);
        expectVec(p.previous, c.at);
        expectVec(p.position, c.at + velocity * 0.1f);
    }
}

TEST(Particle, ShortStepsTakeAtLeastTheMinimumTime) {
    const Vec3 velocity(2, 0, -4);
    struct Case { Vec3 at; float dt, life; Vec3 moved; };
    // A dt below 0.0015, even a negative one, is raised to 0.0015, so x moves by 2 * 0.0015 =
    // 0.003. The factor of five applies to the raised time, and 0.002 is used as it is.
    const Case cases[] = {
        {{0, 0, 0}, 0.0f, 1.0f - 0.0015f, {0.003f, 0, -0.006f}},
        {{0, 0, 0}, -1.0f, 1.0f - 0.0015f, {0.003f, 0, -0.006f}},
        {{0, 0, 0}, 0.001f, 1.0f - 0.0015f, {0.003f, 0, -0.006f}},
        {{3, 0, 0}, 0.0f, 1.0f - 5.0f * 0.0015f, {3.003f, 0, -0.006f}},
        {{0, 0, 0}, 0.002f, 1.0f - 0.002f, {0.004f, 0, -0.008f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        Particle p = placed(c.at, 1.0f);
        EXPECT_TRUE(p.step(velocity, c.dt, 1.0f));
        EXPECT_EQ(p.life, c.life);
        EXPECT_FLOAT_EQ(p.position.x, c.moved.x);
        EXPECT_FLOAT_EQ(p.position.z, c.moved.z);
    }
}

TEST(Particle, DiesWithoutMoving) {
    const Vec3 velocity(100, 100, 100);
    struct Case { float life; Vec3 at; };
    // The last case dies only because of the faster decay: 0.007 - 0.0075 is below zero, while the
    // normal rate would leave 0.0055.
    const Case cases[] = {
        {0.001f, {0.5f, 0, 0}},   // 0.001 - 0.0015 is below zero
        {0.0015f, {0, 0.25f, 0}}, // exactly zero counts as dead
        {0.007f, {0, 0, 1.5f}},   // outside: 0.007 - 5 * 0.0015
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        Particle p = placed(c.at, c.life);
        // A marker value. It must be replaced by the position even in the step that kills the
        // particle, which shows that previous is updated before the life is tested.
        p.previous = Vec3(-9, -9, -9);
        EXPECT_FALSE(p.step(velocity, 0.0f, 1.0f));
        EXPECT_LE(p.life, 0.0f);
        expectVec(p.position, c.at);
        expectVec(p.previous, c.at);
    }
}

TEST(Particle, DrawsOneRedLineFromNowToBeforeFadingWithItsLife) {
    // Built once with an initial life of 0.8; the loop changes only life, so the fade depends on
    // life / 0.8.
    Particle p = placed(Vec3(1, 2, 3), 0.8f);
    p.previous = Vec3(4, 5, 6);
    struct Case { float life, alpha; };
    const Case cases[] = {
        {0.8f, 0.0f},                                           // just born
        {0.4f, 0.6f},                                           // mid-life: the full alpha
        {0.76f, sineEnvelope(0.76f / 0.8f, 0.0f, 1.0f, 3.0f) * 0.6f},  // fading in
        {0.0f, 0.0f},
        {-0.1f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        p.life = c.life;
        // Drops the primitives of the previous case, so that the count of one below holds for
        // each.
        fakegl::reset();
        // The caller opens and closes the batch; drawParticle only adds its two vertices to it.
        glBegin(GL_LINES);
        drawParticle(p, 0.6f);
        glEnd();
        ASSERT_EQ(fakegl::primitives().size(), 1u);
        const auto& v = fakegl::primitives()[0].vertices;
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].x, 1.0f);
        EXPECT_EQ(v[0].y, 2.0f);
        EXPECT_EQ(v[0].z, 3.0f);
        EXPECT_EQ(v[1].x, 4.0f);
        EXPECT_EQ(v[1].y, 5.0f);
        EXPECT_EQ(v[1].z, 6.0f);
        for (const auto& vertex : v) {
            EXPECT_EQ(vertex.r, 1.0f);
            EXPECT_EQ(vertex.g, 0.0f);
            EXPECT_EQ(vertex.b, 0.0f);
            EXPECT_EQ(vertex.a, c.alpha);
        }
    }
    // The fading-in case takes its expected alpha from sineEnvelope itself, so these two checks
    // make sure that the value at 0.95 is truly partial and not 0 or 1.
    EXPECT_GT(sineEnvelope(0.76f / 0.8f, 0.0f, 1.0f, 3.0f), 0.0f);
    EXPECT_LT(sineEnvelope(0.76f / 0.8f, 0.0f, 1.0f, 3.0f), 1.0f);
}
