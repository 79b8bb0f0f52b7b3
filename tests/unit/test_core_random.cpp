#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/random.h"

namespace {

// Read before main, so before any test has drawn.
const uint32_t stateAtStart = randomState;

// The generator step done in 64-bit arithmetic: odd states add 0x5EB0A82F, every state
// subtracts half of itself times 0x429EAF9D; the low 32 bits are the new state.
uint32_t referenceStep(uint32_t s) {
    uint64_t plus = (s % 2 == 1) ? 0x5EB0A82Full : 0;
    uint64_t minus = (uint64_t)(s / 2) * 0x429EAF9Dull;
    return (uint32_t)((plus - minus) & 0xFFFFFFFFull);
}

// A state whose next state is target, if there is one: the multiplier is odd, so half
// the state is (odd part - target) times its inverse modulo 2^32; only halves below 2^31
// are states.
bool stateBefore(uint32_t target, uint32_t* before) {
    uint32_t inverse = 0x429EAF9Du;  // Newton's iteration doubles the correct low bits.
    for (int k = 0; k < 5; k++) inverse *= 2u - 0x429EAF9Du * inverse;
    for (uint32_t odd = 0; odd < 2; odd++) {
        uint32_t half = (odd * 0x5EB0A82Fu - target) * inverse;
        if (half < 0x80000000u) {
            *before = half * 2u + odd;
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(Random, StartsAtTheBuiltInSeedWithTheseFirstValues) {
    EXPECT_EQ(stateAtStart, 93186752u);
    // States and results worked out by hand (Python integers and float rounding).
    struct Draw { uint32_t state; float value; };
    const Draw draws[] = {
        {419357728u, 0x1.8fee42p-4f},
        {2969443376u, 0x1.61fc38p-1f},
        {4238472008u, 0x1.f943e6p-1f},
        {3531065964u, 0x1.a4ef94p-1f},
        {557876194u, 0x1.0a042p-3f},
    };
    setRandomSeed(93186752u);
    for (const Draw& d : draws) {
        EXPECT_EQ(frand(), d.value);
        EXPECT_EQ(randomState, d.state);
    }
    setRandomSeed(15106919u);
    EXPECT_EQ(frand(), 0x1.373cp-1f);
    EXPECT_EQ(randomState, 2610823272u);
}

TEST(Random, MatchesAnIndependentStepOverALongRun) {
    for (uint32_t seed : {93186752u, 15106919u, 6501u, 0xFFFFFFFFu, 1u}) {
        SCOPED_TRACE(seed);
        setRandomSeed(seed);
        uint32_t s = seed;
        for (int k = 0; k < 20000; k++) {
            s = referenceStep(s);
            float expected = (float)((double)s / 4294967291.0);
            float got = frand();
            ASSERT_EQ(randomState, s) << k;
            ASSERT_EQ(got, expected) << k;
            ASSERT_GE(got, 0.0f);
            ASSERT_LE(got, 1.0f);
        }
    }
}

TEST(Random, LargestStatesGiveExactlyOne) {
    struct Case { uint32_t next; float value; };
    const Case cases[] = {
        {4294967161u, 0x1.fffffep-1f},  // the last state below the rounding point
        {4294967163u, 1.0f},            // the first state whose quotient rounds to 1
        {4294967291u, 1.0f},            // the divisor itself
        {4294967295u, 1.0f},            // above the divisor: still 1, never more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        uint32_t before = 0;
        ASSERT_TRUE(stateBefore(c.next, &before));
        setRandomSeed(before);
        EXPECT_EQ(frand(), c.value);
        EXPECT_EQ(randomState, c.next);
    }
}

TEST(Random, ZeroIsAFixedPointReachedFromNoOtherState) {
    setRandomSeed(0);
    EXPECT_EQ(frand(), 0.0f);
    EXPECT_EQ(frand(), 0.0f);
    EXPECT_EQ(randomState, 0u);
    uint32_t before = 1;
    ASSERT_TRUE(stateBefore(0, &before));
    EXPECT_EQ(before, 0u);
}

TEST(Random, SphericalPoints) {
    struct Case { float radius, theta, phi; Vec3 expected; };
    const Case cases[] = {
        {2.0f, 0.0f, 0.0f, {0, 0, 2}},
        {2.0f, 0.0f, 1.234f, {0, 0, 2}},
        {-1.5f, 0.0f, 4.0f, {0, 0, -1.5f}},
        // sin(theta) stays in double: rounding it to float first would give
        // (0x1.7885acp-1, 0x1.b2287ep-4).
        {1.0f, 0x1.acd126p-1f, 0x1.252b08p-3f, {0x1.7885aap-1f, 0x1.b2287cp-4f, 0x1.56ae3p-1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theta << " " << c.phi);
        Vec3 v = sphericalPoint(c.radius, c.theta, c.phi);
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);
    }
    Vec3 equator = sphericalPoint(1.0f, PI_F / 2.0f, 0.0f);
    EXPECT_EQ(equator.x, 1.0f);
    EXPECT_EQ(equator.y, 0.0f);
    // PI_F is a little below pi, so cos leaves a small positive z.
    EXPECT_GT(equator.z, 0.0f);
    EXPECT_LT(equator.z, 1e-6f);
}

TEST(Random, RandomOnSphereDrawsThePolarAngleFirst) {
    setRandomSeed(93186752u);
    float a = frand(), b = frand();
    uint32_t after = randomState;
    setRandomSeed(93186752u);
    Vec3 v = randomOnSphere(4.0f);
    EXPECT_EQ(randomState, after);
    Vec3 expected = sphericalPoint(4.0f, a * PI_F, (b + b) * PI_F);
    EXPECT_EQ(v.x, expected.x);
    EXPECT_EQ(v.y, expected.y);
    EXPECT_EQ(v.z, expected.z);
    // The polar angle alone sets z: a = 0x1.8fee42p-4 times the float pi.
    EXPECT_EQ(v.z, (float)std::cos((double)(0x1.8fee42p-4f * 3.141592f)) * 4.0f);
    EXPECT_NEAR(v.length(), 4.0f, 1e-5);
}
