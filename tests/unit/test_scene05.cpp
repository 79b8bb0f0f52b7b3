#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random.h"
#include "scenes/scene05.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {

class Scene5 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setRandomSeed(0x1234567u);
        scene5Init();

        // The whole trajectory, read back from the chords of the last frame (p = 1 draws
        // all 10000 of them through the riding camera).
        fakegl::reset();
        scene5Render(1.0f);
        for (const fakegl::Primitive& prim : fakegl::primitives())
            if (prim.mode == GL_LINES) chords = prim.vertices;
        // Where both cameras draw, the riding one comes second, so the last eye is the rider's
        // whether one view or two were drawn.
        rider1 = eyes().back();
    }
    static void TearDownTestSuite() { scene5Release(); }

    // The first three gluLookAt arguments are the eye position. Eyes come back in call order, so
    // the size of the result is also the number of views drawn.
    static std::vector<Vec3> eyes() {
        std::vector<Vec3> r;
        for (const fakegl::Call& c : fakegl::callsNamed("gluLookAt"))
            r.push_back(Vec3((float)c.args[0], (float)c.args[1], (float)c.args[2]));
        return r;
    }
    // Chord k owns vertices 2k and 2k + 1, and the even one is trajectory point k. Valid for k
    // from 0 to 9999, once the suite set-up has filled the chords.
    static Vec3 point(int k) {
        const fakegl::Vertex& v = chords[2 * k];
        return Vec3(v.x, v.y, v.z);
    }

    static std::vector<fakegl::Vertex> chords;
    static Vec3 rider1;
};

std::vector<fakegl::Vertex> Scene5::chords;
Vec3 Scene5::rider1;

TEST_F(Scene5, ShellDotsLieOnTheSphereOfRadius5) {
    fakegl::reset();
    scene5Render(0.3f);
    // A single view emits two primitives: the shell first, then the chords.
    ASSERT_EQ(fakegl::primitives().size(), 2u);
    const fakegl::Primitive& shell = fakegl::primitives()[0];
    EXPECT_EQ(shell.mode, (GLenum)GL_POINTS);
    ASSERT_EQ(shell.vertices.size(), 4000u);
    for (const fakegl::Vertex& v : shell.vertices)
        ASSERT_NEAR(Vec3(v.x, v.y, v.z).length(), 5.0f, 1e-5f);
}

TEST_F(Scene5, TrajectoryStartsAfterTheFirstStepAndStaysInItsBox) {
    ASSERT_EQ(chords.size(), 20000u);
    // One Euler step from (0.03, 0.08, 0.01), scaled by 0.1: the start is not stored.
    EXPECT_NEAR(point(0).x, 0.00282f, 1e-7f);
    // The values match a Rössler step of 0.02 with a = b = 0.2 and c = 5.7. For y that is 0.08 +
    // 0.02 * (0.03 + 0.2 * 0.08) = 0.08092, and the scale of 0.1 gives 0.008092.
    EXPECT_NEAR(point(0).y, 0.008092f, 1e-7f);
    EXPECT_NEAR(point(0).z, 0.0012866f, 1e-7f);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 10000; k++) {
        Vec3 q = point(k);
        float c[3] = {q.x, q.y, q.z};
        for (int i = 0; i < 3; i++) {
            lo[i] = std::fmin(lo[i], c[i]);
            hi[i] = std::fmax(hi[i], c[i]);
        }
    }
    // About x in [-0.95, 1.22], y in [-1.14, 0.81], z in [0, 3.05].
    EXPECT_NEAR(lo[0], -0.95f, 0.01f);
    EXPECT_NEAR(hi[0], 1.22f, 0.01f);
    EXPECT_NEAR(lo[1], -1.14f, 0.01f);
    EXPECT_NEAR(hi[1], 0.81f, 0.01f);
    EXPECT_GE(lo[2], 0.0f);
    EXPECT_NEAR(hi[2], 3.05f, 0.01f);
}

TEST_F(Scene5, ChordsJoinEachPointToTheTenthNextWrappingAtTheEnd) {
    ASSERT_EQ(chords.size(), 20000u);
    for (int k = 0; k < 10000; k++) {
        const fakegl::Vertex& far = chords[2 * k + 1];
        // Chord 9995 ends at point 10005 % 10000 = 5. Both ends come from the same trajectory, so
        // the comparison can be exact.
        Vec3 expected = point((k + 10) % 10000);
        ASSERT_EQ(far.x, expected.x) << k;
        ASSERT_EQ(far.y, expected.y) << k;
        ASSERT_EQ(far.z, expected.z) << k;
    }
}

TEST_F(Scene5, ChordsGrowWithProgress) {
    fakegl::reset();
    scene5Render(0.25f);
    ASSERT_EQ(fakegl::primitives().size(), 2u);
    // A quarter of the 10000 chords, with two vertices each.
    EXPECT_EQ(fakegl::primitives()[1].vertices.size(), 2u * 2500u);
    fakegl::reset();
    scene5Render(0.0f);
    ASSERT_EQ(fakegl::primitives().size(), 2u);  // begin and end even with no chord
    EXPECT_TRUE(fakegl::primitives()[1].vertices.empty());
}

TEST_F(Scene5, RiderMovesBetweenTrajectoryPoints2480And2580) {
    // The rider's position is 2480 + 100 p along the trajectory: 2580 at p = 1, and 2550.5 at p =
    // 0.705. At p = 1 it must land on the point exactly, with no interpolation residue.
    EXPECT_EQ(rider1.x, point(2580).x);
    EXPECT_EQ(rider1.y, point(2580).y);
    EXPECT_EQ(rider1.z, point(2580).z);
    // At p = 0.705 the rider is half-way from point 2550 to point 2551.
    fakegl::reset();
    scene5Render(0.705f);
    std::vector<Vec3> e = eyes();
    ASSERT_EQ(e.size(), 1u);
    Vec3 mid = lerp(point(2550), point(2551), 0.5f);
    EXPECT_NEAR(e[0].x, mid.x, 1e-5f);
    EXPECT_NEAR(e[0].y, mid.y, 1e-5f);
    EXPECT_NEAR(e[0].z, mid.z, 1e-5f);
    // If the two points nearly coincided, the midpoint checks would pass even without
    // interpolation.
    EXPECT_GT((point(2551) - point(2550)).length(), 1e-3f);
}

TEST_F(Scene5, MiddleOfTheSceneDrawsBothCamerasAtHalfAlpha) {
    fakegl::reset();
    scene5Render(0.5f);
    std::vector<Vec3> e = eyes();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].z, -3.0f);  // the backing camera first
    EXPECT_NE(e[1].z, -3.0f);
    const std::vector<fakegl::Primitive>& prims = fakegl::primitives();
    ASSERT_EQ(prims.size(), 4u);
    // Each view adds its shell and then its chords, so view 0 owns primitives 0 and 1, and view 1
    // owns 2 and 3.
    for (int view = 0; view < 2; view++) {
        EXPECT_FLOAT_EQ(prims[2 * view].vertices[0].a, 0.25f);      // shell: 0.5 * 0.5
        EXPECT_FLOAT_EQ(prims[2 * view + 1].vertices[0].a, 0.2f);   // chords: 0.4 * 0.5
        EXPECT_EQ(prims[2 * view + 1].vertices.size(), 10000u);
    }
}

TEST_F(Scene5, CrossFadeUsesStrictComparisons) {
    const Vec3 backer(0.0f, 0.0f, -3.0f), rider(0.5f, 0.5f, 0.5f);
    struct Case {
        float m;
        int views;          // how many times the picture is drawn
        float firstEyeZ;    // -3 for the backing camera, 0.5 for the rider
    };
    // Below 0.001 only the backing camera draws, above 0.999 only the rider, and in between both
    // do. A weight equal to either threshold satisfies none of the strict comparisons, so nothing
    // is drawn. The eye depth in those two rows is never read.
    const Case cases[] = {
        {0.0f, 1, -3.0f},   {0.0009f, 1, -3.0f}, {0.001f, 0, 0.0f},  {0.0011f, 2, -3.0f},
        {0.5f, 2, -3.0f},   {0.9989f, 2, -3.0f}, {0.999f, 0, 0.0f},  {0.9991f, 1, 0.5f},
        {1.0f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        fakegl::reset();
        drawRosslerBlend(backer, rider, 0.5f, 1.0f, c.m);
        std::vector<Vec3> e = eyes();
        ASSERT_EQ((int)e.size(), c.views) << "m = " << c.m;
        EXPECT_EQ((int)fakegl::primitives().size(), 2 * c.views) << "m = " << c.m;
        if (c.views > 0) {
            EXPECT_EQ(e[0].z, c.firstEyeZ) << "m = " << c.m;
        }
        if (c.views == 2) {
            EXPECT_EQ(e[1].z, 0.5f) << "m = " << c.m;
        }
    }
}

TEST_F(Scene5, EndsOfTheSceneAreTransparent) {
    // Geometry may still be emitted at the ends, as all 10000 chords are at p = 1, so it is the
    // alpha that has to hide it.
    for (float p : {0.0f, 1.0f}) {
        fakegl::reset();
        scene5Render(p);
        for (const fakegl::Primitive& prim : fakegl::primitives())
            for (const fakegl::Vertex& v : prim.vertices) ASSERT_EQ(v.a, 0.0f) << p;
    }
}

}  // namespace
