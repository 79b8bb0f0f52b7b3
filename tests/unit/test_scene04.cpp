#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/math.h"
#include "core/random.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {

constexpr uint32_t stateBefore = 2718281828u;

class Scene4 : public ::testing::Test {
protected:
    void SetUp() override {
        setRandomSeed(stateBefore);
        scene4Init();
        fakegl::reset();
    }
    void TearDown() override { scene4Release(); }

    const fakegl::Primitive& primitiveOf(GLenum mode) {
        for (const fakegl::Primitive& p : fakegl::primitives())
            if (p.mode == mode) return p;
        ADD_FAILURE() << "no primitive of mode " << mode;
        return fakegl::primitives().at(0);
    }
};

// 8000 draws from wherever the generator stands, in shell order: two per point.
TEST_F(Scene4, ShellTakes8000DrawsAndLiesOnRadius5) {
    uint32_t after = randomState;
    setRandomSeed(stateBefore);
    Vec3 firstPoint = randomOnSphere(5.0f);
    for (int k = 1; k < 4000; k++) randomOnSphere(5.0f);
    EXPECT_EQ(after, randomState);

    scene4Render(0.5f);
    const fakegl::Primitive& shell = primitiveOf(GL_POINTS);
    ASSERT_EQ(shell.vertices.size(), 4000u);
    EXPECT_EQ(shell.vertices[0].x, firstPoint.x);
    EXPECT_EQ(shell.vertices[0].y, firstPoint.y);
    EXPECT_EQ(shell.vertices[0].z, firstPoint.z);
    for (const fakegl::Vertex& v : shell.vertices)
        ASSERT_NEAR(Vec3(v.x, v.y, v.z).length(), 5.0f, 5e-6f);
    EXPECT_FLOAT_EQ(shell.vertices[0].a, 0.5f);
    EXPECT_EQ(shell.pointSize, 2.0f);
}

// The whole trajectory: it starts one Euler step after (0.03, 0.08, 0.01), scaled by 0.1,
// stays inside the known bounds (x -1.907..2.151, y -2.506..2.948, z 0.0008..5.424) and
// swings through both wings.
TEST_F(Scene4, TrajectoryStartsAfterOneStepAndStaysInItsBounds) {
    scene4Render(1.0f);
    const fakegl::Primitive& line = primitiveOf(GL_LINE_STRIP);
    ASSERT_EQ(line.vertices.size(), 5000u);
    EXPECT_NEAR(line.vertices[0].x, 0.0035f, 1e-7f);
    EXPECT_NEAR(line.vertices[0].y, 0.0087597f, 1e-7f);
    EXPECT_NEAR(line.vertices[0].z, 0.00097573f, 1e-7f);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const fakegl::Vertex& v : line.vertices) {
        const float c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; i++) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
    EXPECT_GT(lo[0], -2.0f);
    EXPECT_LT(hi[0], 2.3f);
    EXPECT_GT(lo[1], -2.6f);  // reaches -2.5065
    EXPECT_LT(hi[1], 3.1f);
    EXPECT_GE(lo[2], 0.0f);
    EXPECT_LT(hi[2], 5.5f);
    EXPECT_LT(lo[0], -1.5f);
    EXPECT_GT(hi[0], 1.8f);
    EXPECT_GT(hi[2], 4.5f);
    EXPECT_EQ(line.lineWidth, 2.5f);
}

// n = floor(5000 p) vertices (the strip is issued even when empty); the dash alpha runs
// between 0 and 0.7 of the scene fade.
TEST_F(Scene4, LineGrowsWithProgressAndCarriesTheDashes) {
    struct Case {
        float p;
        size_t vertices;
    };
    for (Case c : {Case{0.0f, 0}, Case{0.0001f, 0}, Case{0.5f, 2500}, Case{0.9999f, 4999},
                   Case{1.0f, 5000}}) {
        SCOPED_TRACE(c.p);
        fakegl::reset();
        scene4Render(c.p);
        EXPECT_EQ(primitiveOf(GL_LINE_STRIP).vertices.size(), c.vertices);
    }
    fakegl::reset();
    scene4Render(0.5f);
    float lo = 1.0f, hi = 0.0f;
    for (const fakegl::Vertex& v : primitiveOf(GL_LINE_STRIP).vertices) {
        lo = std::min(lo, v.a);
        hi = std::max(hi, v.a);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(lo, 0.01f);
    EXPECT_LE(hi, 0.7f);
    EXPECT_GT(hi, 0.69f);
}

// On the fade's plateau the dash alpha is 0.7 (sin(2000 k / 5000 + 15p) / 2 + 1/2): the
// period and the slide along the line.
TEST_F(Scene4, DashesRunAlongTheLineAndSlideWithProgress) {
    struct Case {
        float p;
        int k;
    };
    for (Case c : {Case{0.5f, 0}, Case{0.5f, 1}, Case{0.5f, 1234}, Case{0.2f, 0},
                   Case{0.2f, 999}}) {
        SCOPED_TRACE(testing::Message() << "p " << c.p << " k " << c.k);
        fakegl::reset();
        scene4Render(c.p);
        double phase = c.k / 5000.0 * 2000.0 + 15.0 * (double)c.p;
        EXPECT_NEAR(primitiveOf(GL_LINE_STRIP).vertices.at(c.k).a,
                    (std::sin(phase) * 0.5 + 0.5) * 0.7, 2e-5);
    }
}

}  // namespace
