#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/crandom.h"
#include "core/random.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {

struct Cell {
    int x, y, z;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
};

bool onFace(const Cell& c) {
    return c.x == 0 || c.x == 99 || c.y == 0 || c.y == 99 || c.z == 0 || c.z == 99;
}

struct Walkers {
    std::vector<Cell> stuck, previous, start;
    int nextRand = 0;  // the C library's next value after the growth
};

// The reference growth: the walk as designed, testing all 26 neighbours in the occupancy
// grid at every step. The scene must stick every walker in the same cell.
Walkers literalGrowth(int count) {
    std::vector<unsigned char> occupancy(100 * 100 * 100, 0);
    auto occupied = [&](int x, int y, int z) -> unsigned char& {
        return occupancy[(x * 100 + y) * 100 + z];
    };
    occupied(50, 50, 50) = 1;
    cSrand(6501);
    Walkers w;
    for (int k = 0; k < count; k++) {
        int x = cRand() % 100;
        int y = cRand() % 100;
        int z = cRand() % 100;
        w.start.push_back({x, y, z});
        int px = x, py = y, pz = z;
        for (;;) {
            if (!(x >= 1 && x <= 98 && y >= 1 && y <= 98 && z >= 1 && z <= 98)) break;
            bool touching = false;
            for (int dx = -1; dx <= 1; dx++)
                for (int dy = -1; dy <= 1; dy++)
                    for (int dz = -1; dz <= 1; dz++)
                        if ((dx != 0 || dy != 0 || dz != 0) && occupied(x + dx, y + dy, z + dz))
                            touching = true;
            if (touching) break;
            int d = cRand() % 6;
            px = x;
            py = y;
            pz = z;
            if (d == 0) x++;
            if (d == 1) x--;
            if (d == 2) y++;
            if (d == 3) y--;
            if (d == 4) z++;
            if (d == 5) z--;
        }
        occupied(x, y, z) = 1;
        w.stuck.push_back({x, y, z});
        w.previous.push_back({px, py, pz});
    }
    w.nextRand = cRand();
    return w;
}

// The walkers as the scene draws them at p = 1: two points each, the stuck cell and the
// previous cell (minus the centre), with colour (w, 0, 0) and alpha 0.
struct Drawn {
    std::vector<Cell> stuck, previous;
    std::vector<float> red;
};

Drawn drawnWalkers() {
    fakegl::reset();
    scene6Render(1.0f);
    Drawn d;
    const std::vector<fakegl::Vertex>& v = fakegl::primitives().at(0).vertices;
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        d.stuck.push_back({(int)v[i].x + 50, (int)v[i].y + 50, (int)v[i].z + 50});
        d.previous.push_back({(int)v[i + 1].x + 50, (int)v[i + 1].y + 50, (int)v[i + 1].z + 50});
        d.red.push_back(v[i].r);
    }
    return d;
}

// The growth is the heaviest start-up work, so the suite builds it once (and once more
// for the run-to-run comparison).
class Scene6 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setRandomSeed(777u);  // both generators anywhere: the initialiser reseeds them
        cSrand(1);
        cRand();
        srand(42);
        scene6Init();
        frandAfter = randomState;
        randAfter = cRand();
        libcAfter = rand();
        drawn = drawnWalkers();
    }
    static void TearDownTestSuite() { scene6Release(); }

    static uint32_t frandAfter;
    static int randAfter, libcAfter;
    static Drawn drawn;
};

uint32_t Scene6::frandAfter;
int Scene6::randAfter, Scene6::libcAfter;
Drawn Scene6::drawn;

TEST_F(Scene6, GrowthSticksEveryWalkerWhereTheLiteralWalkDoes) {
    Walkers reference = literalGrowth(25000);
    ASSERT_EQ(drawn.stuck.size(), 25000u);
    for (int k = 0; k < 25000; k++) {
        ASSERT_EQ(drawn.stuck[k], reference.stuck[k]) << "walker " << k;
        ASSERT_EQ(drawn.previous[k], reference.previous[k]) << "walker " << k;
    }
    // Same number of cRand() calls: one per coordinate of the start, one per step.
    EXPECT_EQ(randAfter, reference.nextRand);
    // The C library's own generator, which the module player shares, is left alone.
    srand(42);
    EXPECT_EQ(libcAfter, rand());

    // A walker that starts on a face sticks at once; so do about 6 % of them.
    int onFaceAtStart = 0;
    for (int k = 0; k < 25000; k++) {
        if (!onFace(reference.start[k])) continue;
        onFaceAtStart++;
        ASSERT_EQ(drawn.stuck[k], reference.start[k]) << "walker " << k;
        ASSERT_EQ(drawn.previous[k], reference.start[k]) << "walker " << k;
    }
    EXPECT_GT(onFaceAtStart, 1000);
}

TEST_F(Scene6, AggregateIsTheSameOnEveryRun) {
    // Another run from other generator states, after a release, gives the same walkers.
    scene6Release();
    setRandomSeed(12345u);
    cSrand(99);
    scene6Init();
    EXPECT_EQ(randomState, frandAfter);
    Drawn again = drawnWalkers();
    EXPECT_TRUE(again.stuck == drawn.stuck);
    EXPECT_TRUE(again.previous == drawn.previous);
    EXPECT_TRUE(again.red == drawn.red);
}

TEST_F(Scene6, WalkersNearTheCentreAreRedderThanThoseOnTheFaces) {
    const float farthest = 50.0f * std::sqrt(3.0f);
    float nearest = 0.0f, onFaces = 1.0f;
    for (size_t k = 0; k < drawn.red.size(); k++) {
        const Cell& c = drawn.previous[k];
        float r = std::sqrt((float)((c.x - 50) * (c.x - 50) + (c.y - 50) * (c.y - 50) +
                                    (c.z - 50) * (c.z - 50)));
        float q = (farthest - r) / farthest;
        // The closeness is measured from the previous cell, not the stuck one.
        ASSERT_NEAR(drawn.red[k], q * q, 1e-6f) << k;
        nearest = std::fmax(nearest, drawn.red[k]);
        if (onFace(c)) onFaces = std::fmin(onFaces, drawn.red[k]);
    }
    EXPECT_GT(nearest, 0.9f);
    EXPECT_LT(onFaces, 0.1f);
}

TEST_F(Scene6, RevealsWalkersInOrderInFog) {
    fakegl::reset();
    scene6Render(0.5f);
    ASSERT_EQ(fakegl::primitives().size(), 1u);
    const fakegl::Primitive& dots = fakegl::primitives()[0];
    EXPECT_EQ(dots.mode, (GLenum)GL_POINTS);
    ASSERT_EQ(dots.vertices.size(), 2u * 12500u);
    EXPECT_EQ(dots.vertices[2 * 12499].x + 50.0f, (float)drawn.stuck[12499].x);
    EXPECT_TRUE(dots.fog);
    EXPECT_FALSE(dots.depthTest);
    EXPECT_EQ(dots.pointSize, 5.0f);
    EXPECT_EQ(fakegl::fogStart(), 90.0f);
    EXPECT_EQ(fakegl::fogEnd(), 100.0f);
    EXPECT_FALSE(fakegl::isEnabled(GL_FOG));
    // Full fade in the middle: each dot's alpha is its walker's weight.
    EXPECT_EQ(dots.vertices[0].a, dots.vertices[0].r);

    fakegl::reset();
    scene6Render(0.0f);
    ASSERT_EQ(fakegl::primitives().size(), 1u);  // begin and end with no walker
    EXPECT_TRUE(fakegl::primitives()[0].vertices.empty());
}

TEST_F(Scene6, CameraSwingsOutAndBack) {
    const float eyeZ[][2] = {{0.0f, -100.0f}, {0.25f, -120.0f}, {0.75f, -80.0f}};
    for (const auto& c : eyeZ) {
        fakegl::reset();
        scene6Render(c[0]);
        std::vector<fakegl::Call> look = fakegl::callsNamed("gluLookAt");
        ASSERT_EQ(look.size(), 1u);
        EXPECT_EQ(look[0].args[1], 40.0);
        EXPECT_NEAR(look[0].args[2], c[1], 1e-4) << "p = " << c[0];
    }
}

}  // namespace
