// Scene 11: which fractal each p draws, the random sources of each, the first fold points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/crandom.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "tests/standins/fakegl.h"
#include "scenes/scenes.h"

namespace {

class Scene11 : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::setRecording(true);
        fakegl::reset();
    }
    // The one GL_POINTS primitive of the frame, or null.
    const fakegl::Primitive* render(float p) {
        fakegl::reset();
        scene11Render(p);
        const fakegl::Primitive* found = nullptr;
        for (const auto& prim : fakegl::primitives()) {
            if (prim.mode != GL_POINTS) continue;
            EXPECT_EQ(found, nullptr) << "two clouds at p " << p;
            found = &prim;
        }
        return found;
    }
    std::vector<float> cloud(float p) {
        std::vector<float> xy;
        for (const auto& v : render(p)->vertices) {
            xy.push_back(v.x);
            xy.push_back(v.y);
        }
        return xy;
    }
};

TEST_F(Scene11, OneCloudPerQuarterAndNoneAtTheBoundaries) {
    struct Case {
        float p;
        float pointSize;  // 0: nothing drawn
    };
    const Case cases[] = {
        {0.0f, 0},        {0.0002f, 0},  {0.001f, 2},    {0.1f, 2},      {0.2499f, 0},
        {0.25f, 0},       {0.2502f, 0},  {0.3f, 2},      {0.4998f, 0},   {0.5f, 0},
        {0.6f, 3},        {0.7499f, 0},  {0.75f, 0},     {0.7502f, 0},   {0.9f, 2},
        {0.9999f, 2},     {1.0f, 0},
    };
    for (const Case& c : cases) {
        const fakegl::Primitive* prim = render(c.p);
        if (c.pointSize == 0) {
            EXPECT_EQ(prim, nullptr) << c.p;
            continue;
        }
        ASSERT_NE(prim, nullptr) << c.p;
        EXPECT_EQ(prim->vertices.size(), 50000u) << c.p;
        EXPECT_EQ(prim->pointSize, c.pointSize) << c.p;
        EXPECT_TRUE(prim->blend);
        EXPECT_FALSE(prim->depthTest);
        EXPECT_EQ(prim->vertices[0].r, 0.0f);
    }
}

TEST_F(Scene11, RandomSourcesOfEachQuarter) {
    srand(42);
    // First quarter: 50000 frand draws, one per point.
    uint32_t start = randomState;
    std::vector<float> a = cloud(0.1f);
    uint32_t after = randomState;
    randomState = start;
    for (int i = 0; i < 50000; i++) frand();
    EXPECT_EQ(randomState, after);

    // Second and fourth: reseeded from q, so the same p gives the same cloud whatever
    // was drawn in between, and frand is left alone.
    for (float p : {0.3f, 0.9f}) {
        std::vector<float> first = cloud(p);
        cRand();
        uint32_t state = randomState;
        EXPECT_EQ(cloud(p), first) << p;
        EXPECT_EQ(randomState, state);
    }

    // Third: continues the C library sequence, so it shimmers from frame to frame.
    cSrand(5);
    std::vector<float> julia = cloud(0.6f);
    EXPECT_NE(cloud(0.6f), julia);
    cSrand(5);
    EXPECT_EQ(cloud(0.6f), julia);

    // The C library's own generator, which the module player shares, is left alone.
    int libcNext = rand();
    srand(42);
    EXPECT_EQ(libcNext, rand());
}

TEST_F(Scene11, TurnAndFadeOfEachQuarter) {
    // Early in each quarter (q = 0.04), where the envelope of gain 3 and that of gain 1
    // differ.
    struct Case {
        float p, start, spinOffset, gain;
    };
    const Case cases[] = {
        {0.01f, 0.0f, 0.0f, 3.0f},
        {0.26f, 0.25f, -40.0f, 3.0f},
        {0.51f, 0.5f, 60.0f, 1.0f},
        {0.76f, 0.75f, 60.0f, 3.0f},
    };
    for (const Case& c : cases) {
        const fakegl::Primitive* prim = render(c.p);
        ASSERT_NE(prim, nullptr) << c.p;
        float q = linearStep(c.p, c.start, c.start + 0.25f);
        EXPECT_FLOAT_EQ(prim->vertices[0].a, sineEnvelope(q, 0.0f, 1.0f, c.gain)) << c.p;
        auto move = fakegl::callsNamed("glTranslatef");
        ASSERT_EQ(move.size(), 1u);
        EXPECT_EQ(move[0].args[2], -8.0);
        auto turns = fakegl::callsNamed("glRotatef");
        ASSERT_EQ(turns.size(), 2u) << c.p;
        EXPECT_FLOAT_EQ((float)turns[0].args[0], 30.0f * c.p);
        EXPECT_FLOAT_EQ((float)turns[0].args[3], 0.3f);
        EXPECT_FLOAT_EQ((float)turns[1].args[0], 160.0f * c.p + c.spinOffset) << c.p;
        EXPECT_EQ(turns[1].args[3], 1.0);
    }
}

TEST_F(Scene11, FirstPointFromTheOriginOfTheOtherThreeQuarters) {
    // Similarity maps: (0, 0) goes to (0, 0), (0.5, 1 / 2E) or (1, 0), by the first draw.
    const float q1 = linearStep(0.2f, 0.0f, 0.25f);
    const float E = 1.7320508f * (0.335f * q1 + 0.8f);
    const float half = sineEnvelope(q1, 0.0f, 2.0f, 1.0f);
    const float scale = 3.0f * (float)std::sin((double)(half * PI_F * 0.5f)) + 2.0f;
    const float T2 = 0.333333f * (0.4f * q1 + 1.8f);
    const float expected[3][2] = {{-3.5f, -1.0f},
                                  {0.5f * scale - 3.5f, scale / (2.0f * E) - 1.0f},
                                  {scale - 3.5f, -1.0f}};
    bool seen[3] = {false, false, false};
    for (uint32_t seed = 1; seed < 100 && !(seen[0] && seen[1] && seen[2]); seed++) {
        setRandomSeed(seed);
        float r = frand();
        int map = r < 0.333333f ? 0 : r < T2 ? 1 : 2;
        if (seen[map]) continue;
        seen[map] = true;
        setRandomSeed(seed);
        const fakegl::Primitive* prim = render(0.2f);
        ASSERT_NE(prim, nullptr);
        EXPECT_NEAR(prim->vertices[0].x, expected[map][0], 1e-5f) << "map " << map;
        EXPECT_NEAR(prim->vertices[0].y, expected[map][1], 1e-5f) << "map " << map;
    }
    for (bool s : seen) EXPECT_TRUE(s);

    // Fractional-linear maps: z, z w and (z w)^2 are all 0, so the first point is k / b.
    const float q2 = linearStep(0.4f, 0.25f, 0.5f);
    const float b = 2.8320508f - 0.15f * (float)std::sin((double)(1.4f * PI_F * q2));
    const fakegl::Primitive* mobius = render(0.4f);
    ASSERT_NE(mobius, nullptr);
    EXPECT_NEAR(mobius->vertices[0].x, (3.0f * q2 + 8.0f) * (1.2247449f / b) - 4.0f, 1e-5f);
    EXPECT_EQ(mobius->vertices[0].y, 0.0f);

    // Julia set: the first point is a square root of -c, of modulus sqrt |c|, scaled.
    const float q3 = linearStep(0.6f, 0.5f, 0.75f);
    const float cr = 0.1f * (float)std::cos((double)(16.0f * q3)) - 0.75f;
    const float ci = 0.14f * (float)std::sin((double)(14.0f * q3)) + 0.23f;
    const fakegl::Primitive* julia = render(0.6f);
    ASSERT_NE(julia, nullptr);
    const float x = julia->vertices[0].x / (3.5f - q3);
    const float y = julia->vertices[0].y / (3.5f - q3);
    EXPECT_NEAR(x * x - y * y, -cr, 1e-5f);
    EXPECT_NEAR(2.0f * x * y, -ci, 1e-5f);
}

TEST_F(Scene11, FirstFoldPointFromTheOriginForEachMap) {
    bool seen[4] = {false, false, false, false};
    for (int k = 1; k < 400 && !(seen[0] && seen[1] && seen[2] && seen[3]); k++) {
        float p = 0.75f + 0.25f * (float)k / 400.0f;
        float q = linearStep(p, 0.75f, 1.0f);
        cSrand((unsigned)(int)(16100.0f * q));
        int map = cRand() % 4;
        if (seen[map]) continue;
        seen[map] = true;
        float m = (1.0f - q) * (float)std::cos((double)(20.0f * q)) + q;
        float a = 0.4f * m + 0.4f;
        float B = 3.0f * 0.8660254f * q;
        const float expected[4][2] = {
            {0.5f, 1.5f}, {B + 0.5f, 0.5f - a}, {0.5f - B, 0.5f - a}, {0.5f, 0.5f}};
        const fakegl::Primitive* prim = render(p);
        ASSERT_NE(prim, nullptr);
        EXPECT_FLOAT_EQ(prim->vertices[0].x, expected[map][0]) << "map " << map;
        EXPECT_FLOAT_EQ(prim->vertices[0].y, expected[map][1]) << "map " << map;
        EXPECT_EQ(prim->vertices[0].z, 0.0f);
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace
