#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "draw/text.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {

// The text the frame drew, read back from the glyph quads: each quad's last corner
// carries its atlas cell's top-left texture coordinate (column s * 10, row t * 10).
std::string drawnText() {
    std::string text;
    for (const fakegl::Primitive& q : fakegl::primitives()) {
        if (q.mode != GL_QUADS || q.vertices.size() != 4) continue;
        int column = (int)std::lround(q.vertices[3].s * 10.0f);
        int row = (int)std::lround(q.vertices[3].t * 10.0f);
        text += (char)(32 + row * 10 + column);
    }
    return text;
}

class Credits : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::reset();
        initFont();
    }
};

TEST_F(Credits, TypesTheCreditOverItsNumbersFromTheLeft) {
    struct Case {
        float p;
        const char* text;
    } cases[] = {
        {0.12f, "70 836 4030 5830 7192 7912    "},   // line 1, q = 0.2: numbers only
        {0.15f, "Vomarune    5830 7192 7912    "},   // q = 0.5: n = 11
        {0.19f, "Vomarune                      "},   // q = 0.9: the plain credit
        {0.2765f, "presents a port of 64k intr05 "}, // n = 27, the last step before the jump
        {0.2770f, "presents a port of 64k intro"},   // n = 32: no number left
        {0.75f, "[740e-9, 3821 176661 129127041"},   // line 7, n = 11
        {0.89f, "[20, 20000] : Tosk            "},   // line 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        fakegl::reset();
        initFont();
        scene1Render(c.p);
        EXPECT_EQ(drawnText(), c.text);
    }
}

TEST_F(Credits, NothingAtTheEndsOfTheLineWindowsNorInTheLastTenth) {
    for (float p : {0.0f, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.8f, 0.9f, 0.93f, 0.97f, 1.0f}) {
        SCOPED_TRACE(p);
        fakegl::reset();
        initFont();
        scene1Render(p);
        EXPECT_EQ(fakegl::totalVertices(), 0);
    }
}

TEST_F(Credits, GlyphsAreUnitSquaresReadingLeftToRightFromTheLinePosition) {
    scene1Render(0.15f);
    const auto& quads = fakegl::primitives();
    ASSERT_EQ(quads.size(), 30u);
    // Eye 28.87 units in front of the text plane (2 sin 0.6 - 30), looking along +z:
    // world (9, 2, 0) lands at eye (-9, 2) give or take the 0.017-radian roll.
    const fakegl::Vertex& first = quads[0].vertices[0];
    EXPECT_NEAR(first.ex, -9.0f, 0.1f);
    EXPECT_NEAR(first.ey, 2.0f, 0.2f);
    EXPECT_NEAR(first.ez, 2.0f * std::sin(0.6f) - 30.0f, 1e-3f);
    for (size_t i = 0; i < quads.size(); i++) {
        const auto& v = quads[i].vertices;
        EXPECT_NEAR(std::hypot(v[1].ex - v[0].ex, v[1].ey - v[0].ey), 1.0f, 1e-4f);
        EXPECT_NEAR(std::hypot(v[3].ex - v[0].ex, v[3].ey - v[0].ey), 1.0f, 1e-4f);
        EXPECT_GT(v[1].ex, v[0].ex);  // advances to the right on screen
        EXPECT_NEAR(std::hypot(v[0].ex - first.ex, v[0].ey - first.ey), (float)i, 1e-3f);
        EXPECT_EQ(v[0].r + v[0].g + v[0].b, 0.0f);
        EXPECT_NEAR(v[0].a, 1.0f, 1e-6f);
        EXPECT_TRUE(quads[i].texture && quads[i].blend);
    }
}

TEST_F(Credits, CameraBreathesRollsAndRushesAwayInTheLastTenth) {
    struct Case {
        float p;
        float eyeZ;      // world z of the eye
        float tolerance;
        float roll;      // sine of the roll angle
    } cases[] = {
        {0.0f, -30.0f, 1e-4f, 0.0f},
        {0.39f, -28.0f, 1e-3f, 0.02f * std::sin(2.73f)},
        {0.2244f, 2.0f * std::sin(0.8976f) - 30.0f, 1e-3f, 0.02f},  // 7p = pi/2: full roll
        {0.9f, 2.0f * std::sin(3.6f) - 30.0f + 18.3f, 0.3f, 0.02f * std::sin(6.3f)},
        {0.944f, 10000.0f + 2.0f * std::sin(3.776f) - 30.0f, 1.0f, 0.02f * std::sin(6.608f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        fakegl::reset();
        scene1Render(c.p);
        // The modelview holds the camera: eye = -R^T t.
        const double* m = fakegl::modelview();
        double eyeZ = -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]);
        EXPECT_NEAR(eyeZ, c.eyeZ, c.tolerance);
        // Looking along +z the camera's x axis is (-cos r, sin r, 0).
        EXPECT_NEAR(m[4], c.roll, 1e-5);
    }
}

TEST_F(Credits, LeavesTheStateScene2StartsFrom) {
    struct Case {
        float p;
        bool blend;  // a drawn line leaves blending off; without one it stays on
    } cases[] = {{0.15f, false}, {0.97f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        scene1Render(c.p);
        EXPECT_EQ(fakegl::isEnabled(GL_BLEND), c.blend);
        EXPECT_FALSE(fakegl::isEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(fakegl::isEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(fakegl::blendSource(), (GLenum)GL_SRC_ALPHA);
        EXPECT_EQ(fakegl::blendDestination(), (GLenum)GL_ONE_MINUS_SRC_ALPHA);
    }
}

}  // namespace
