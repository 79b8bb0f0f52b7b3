// Scene 11: which fractal each p draws, the random sources of each, the first fold points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/timeline.h"
#include "core/random.h"
#include "fakegl.h"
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
        rand();
        uint32_t state = randomState;
        EXPECT_EQ(cloud(p), first) << p;
        EXPECT_EQ(randomState, state);
    }

    // Third: continues the C library sequence, so it shimmers from frame to frame.
    srand(5);
    std::vector<float> julia = cloud(0.6f);
    EXPECT_NE(cloud(0.6f), julia);
    srand(5);
    EXPECT_EQ(cloud(0.6f), julia);
}

TEST_F(Scene11, FirstFoldPointFromTheOriginForEachMap) {
    bool seen[4] = {false, false, false, false};
    for (int k = 1; k < 400 && !(seen[0] && seen[1] && seen[2] && seen[3]); k++) {
        float p = 0.75f + 0.25f * (float)k / 400.0f;
        float q = linearStep(p, 0.75f, 1.0f);
        srand((unsigned)(int)(16100.0f * q));
        int map = rand() % 4;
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
