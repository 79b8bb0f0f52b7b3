/*
 * Checks how the eighth scene grows, colours, places and draws its 700 filaments, each recorded as
 * one line strip. The fixture reseeds and rebuilds the scene for every test, so tests can replay
 * the same random draws from the shared seed. Expected colours come from a replay of cRand,
 * origins and steps from a replay of frand.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "core/crandom.h"
#include "core/random.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {

constexpr uint32_t seed = 93186752u;

float distance(const fakegl::Vertex& a, const fakegl::Vertex& b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                     (b.z - a.z) * (b.z - a.z));
}

class Filaments : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::reset();
        setRandomSeed(seed);
        srand(42);
        scene8Init();
    }
    void TearDown() override { scene8Release(); }
};

TEST_F(Filaments, ShowFloor100pVerticesWithTheNewestFadingIn) {
    struct Case {
        float p;
        size_t vertices;
        float frac;  // the newest vertex's share of the curve's opacity
    } cases[] = {
        {0.005f, 0, 0.5f},  {0.015f, 1, 0.5f},   {0.255f, 25, 0.5f},
        {0.5f, 50, 0.0f},   {0.7325f, 73, 0.25f}, {0.995f, 99, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        fakegl::reset();
        scene8Render(c.p);
        const auto& strips = fakegl::primitives();
        ASSERT_EQ(strips.size(), 700u);
        for (const fakegl::Primitive& s : strips) {
            ASSERT_EQ(s.mode, (GLenum)GL_LINE_STRIP);
            ASSERT_EQ(s.vertices.size(), c.vertices);
            if (c.vertices == 0) continue;  // an empty strip before the first point
            float body = s.vertices[0].a;
            for (size_t j = 0; j + 1 < s.vertices.size(); j++) ASSERT_EQ(s.vertices[j].a, body);
            // With a single vertex, the first is also the newest, so there is no body alpha to
            // compare with and only an absolute limit is checked.
            if (c.vertices > 1) {
                ASSERT_NEAR(s.vertices.back().a, body * c.frac, 1e-3f * body);
            } else {
                ASSERT_LT(s.vertices.back().a, 0.02f);  // nothing to see
            }
        }
        // In the middle of the growth the curves stand at 70 % opacity.
        if (c.p == 0.5f) {
            EXPECT_FLOAT_EQ(strips[0].vertices[0].a, 0.7f);
        }
    }
    // At the exact ends no strip is even begun, unlike p = 0.005, which still emits 700 empty
    // ones.
    for (float p : {0.0f, 1.0f}) {
        fakegl::reset();
        scene8Render(p);
        EXPECT_EQ(fakegl::primitives().size(), 0u) << p;
    }
}

TEST_F(Filaments, AreEqualStepSpiralsFromTheirOriginInRedOrBlack) {
    scene8Render(0.995f);
    const auto& strips = fakegl::primitives();
    ASSERT_EQ(strips.size(), 700u);
    // The colour is the first of each filament's two cRand() calls.
    cSrand(168);
    for (const fakegl::Primitive& s : strips) {
        const auto& v = s.vertices;
        EXPECT_EQ(v[0].x, 0.0f);
        EXPECT_EQ(v[0].y, 0.0f);
        EXPECT_EQ(v[0].z, 0.0f);
        float step = distance(v[0], v[1]);
        EXPECT_GE(step, 0.1f - 1e-5f);
        EXPECT_LE(step, 0.3f + 1e-5f);
        for (size_t j = 1; j + 1 < v.size(); j++) ASSERT_NEAR(distance(v[j], v[j + 1]), step, 1e-4f);
        // Remainders 0 to 15 give red, which is 16 values in 100.
        bool red = cRand() % 100 <= 15;
        cRand();
        EXPECT_EQ(v[0].r, red ? 1.0f : 0.0f);
        EXPECT_EQ(v[0].g + v[0].b, 0.0f);
    }
}

TEST_F(Filaments, FirstFilamentTakesItsOriginAndStepFromItsOwnDraws) {
    setRandomSeed(seed);
    // The first filament's draws: 0 to 2 place its origin and 10 sets its step. Draws 3 to 9 are
    // consumed but not checked here.
    float d[11];
    for (float& x : d) x = frand();
    scene8Render(0.02f);  // two vertices; the swarm has turned by only one degree
    const auto& v = fakegl::primitives()[0].vertices;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(distance(v[0], v[1]), 0.2f * d[10] + 0.1f, 1e-5f);
    // Camera at z = -27 looking at the origin: world (x, y, z) is eye (-x, y, -27 - z).
    EXPECT_NEAR(v[0].ex, -20.0f * (d[0] - 0.5f), 0.2f);
    EXPECT_NEAR(v[0].ey, 20.0f * (d[1] - 0.5f), 0.2f);
    EXPECT_NEAR(v[0].ez, -27.0f - 20.0f * (d[2] - 0.5f), 0.2f);
}

TEST_F(Filaments, DrawInFogWithDepthTestAndLeaveFogOff) {
    // Starts from states opposite to those asserted below, so the test passes only if the scene
    // sets them itself.
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_ONE, GL_ONE);
    scene8Render(0.5f);
    for (const fakegl::Primitive& s : fakegl::primitives()) {
        ASSERT_TRUE(s.fog && s.depthTest && s.blend);
        ASSERT_FALSE(s.texture);
        ASSERT_EQ(s.lineWidth, 4.0f);
    }
    EXPECT_TRUE(fakegl::fogIsLinearWhite());
    EXPECT_EQ(fakegl::fogStart(), 15.0f);
    EXPECT_EQ(fakegl::fogEnd(), 25.0f);
    EXPECT_FALSE(fakegl::isEnabled(GL_FOG));
    EXPECT_TRUE(fakegl::isEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(fakegl::depthMask());
    EXPECT_EQ(fakegl::blendSource(), (GLenum)GL_SRC_ALPHA);
    EXPECT_EQ(fakegl::blendDestination(), (GLenum)GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace
