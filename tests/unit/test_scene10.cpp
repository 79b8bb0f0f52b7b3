/*
 * Checks the structure, growth, time slots and camera of the tree scene, plus the Fibonacci table.
 * The trees are built once for the suite, and each test clears the recording before drawing its
 * own frames. Recorded line pairs are turned back into branches, whose level is recovered from
 * their length, and are then compared with the expected count per level. The slot test instead
 * replays the random stream to find the first tree in a frame.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fibonacci.h"
#include "core/random.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {

constexpr uint32_t builtInSeed = 93186752u;
// Each level multiplies the one before by the next Fibonacci number: 1, 2, 3, 5, 8, 13. The sum,
// 3400, is the size of a full tree.
const int levelCounts[7] = {1, 1, 2, 6, 30, 240, 3120};

struct DrawnBranch {
    fakegl::Vertex base, tip;
    int level;  // from the length 0.8 * (7 - level)
    bool blue;
};

// One tree's GL_LINES primitive as branches, in drawing order.
std::vector<DrawnBranch> branchesOf(const fakegl::Primitive& lines) {
    std::vector<DrawnBranch> out;
    for (size_t i = 0; i + 1 < lines.vertices.size(); i += 2) {
        const fakegl::Vertex& b = lines.vertices[i];
        const fakegl::Vertex& t = lines.vertices[i + 1];
        float length = std::sqrt((t.x - b.x) * (t.x - b.x) + (t.y - b.y) * (t.y - b.y) +
                                 (t.z - b.z) * (t.z - b.z));
        // A length of 5.6 gives 7 - 7 = level 0, and 0.8 gives 7 - 1 = level 6. Rounding absorbs
        // the float error of the square root. The level is not clamped, so it has to be
        // range-checked before it is used as an index.
        out.push_back({b, t, 7 - (int)std::lround(length / 0.8f), b.b == 1.0f});
    }
    return out;
}

// 340000 branches: built once per test process.
class Trees : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setRandomSeed(builtInSeed);
        scene10Init();
    }
    static void TearDownTestSuite() { scene10Release(); }
    void SetUp() override { fakegl::reset(); }
};

TEST(Fibonacci, TableHoldsTheFibonacciNumbers) {
    const int expected[12] = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144};
    for (int i = 0; i < 12; i++) EXPECT_EQ(fibonacciTable[i], expected[i]) << i;
    // The last Fibonacci number that fits a signed 32-bit integer; the next one is 2971215073.
    EXPECT_EQ(fibonacciTable[45], 1836311903);
}

TEST_F(Trees, CompleteTreesHaveTheirLevelsInPreOrder) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    scene10Render(0.5f);
    int complete = 0;
    for (const fakegl::Primitive& lines : fakegl::primitives()) {
        ASSERT_EQ(lines.mode, (GLenum)GL_LINES);
        ASSERT_TRUE(lines.fog && lines.depthTest && lines.blend && !lines.texture);
        ASSERT_EQ(lines.lineWidth, 3.0f);
        std::vector<DrawnBranch> branches = branchesOf(lines);
        // Trees still growing have fewer branches and are left to the next test. A tree whose last
        // level is still blue would also have 3400, so the blue check below depends on the chosen
        // p and seed.
        if (branches.size() != 3400) continue;
        complete++;
        int counts[7] = {};
        // Holds the latest tip at each level. The pointers lead into the branch list, which must
        // not change during the loop.
        const fakegl::Vertex* lastTip[7] = {};
        for (size_t i = 0; i < branches.size(); i++) {
            const DrawnBranch& b = branches[i];
            ASSERT_GE(b.level, 0);
            ASSERT_LE(b.level, 6);
            counts[b.level]++;
            ASSERT_FALSE(b.blue);
            // Complete: black, the trunk at 7 * 0.7 / 6 down to the twigs at 0.7 / 6.
            ASSERT_NEAR(b.base.a, (7 - b.level) * 0.7f / 6.0f, 1e-6f);
            // Depth first: the parent is the latest branch one level down.
            if (b.level == 0) {
                ASSERT_EQ(b.base.x, 0.0f);
                ASSERT_EQ(b.base.y, 0.0f);
                ASSERT_EQ(b.base.z, 0.0f);
            } else {
                const fakegl::Vertex* parent = lastTip[b.level - 1];
                ASSERT_NE(parent, nullptr) << i;
                ASSERT_EQ(b.base.x, parent->x);
                ASSERT_EQ(b.base.y, parent->y);
                ASSERT_EQ(b.base.z, parent->z);
            }
            lastTip[b.level] = &b.tip;
            // A new branch ends the subtree of its predecessor, so deeper tips are forgotten. A
            // later branch that skipped a level would then find a null parent instead of a stale
            // one.
            for (int deeper = b.level + 1; deeper < 7; deeper++) lastTip[deeper] = nullptr;
        }
        for (int L = 0; L < 7; L++) EXPECT_EQ(counts[L], levelCounts[L]) << L;
    }
    EXPECT_GE(complete, 1);
    EXPECT_TRUE(fakegl::fogIsLinearWhite());
    EXPECT_EQ(fakegl::fogStart(), 20.0f);
    EXPECT_EQ(fakegl::fogEnd(), 45.0f);
    EXPECT_FALSE(fakegl::isEnabled(GL_FOG));
    EXPECT_TRUE(fakegl::isEnabled(GL_DEPTH_TEST));
}

TEST_F(Trees, GrowLevelByLevelWithTheNewestInBlue) {
    int growing = 0;
    for (int step = 0; step <= 20; step++) {
        // Samples p from 0.1 to 0.9 in steps of 0.04, to catch trees at different stages of
        // growth.
        float p = 0.1f + 0.04f * (float)step;
        SCOPED_TRACE(p);
        fakegl::reset();
        scene10Render(p);
        for (const fakegl::Primitive& lines : fakegl::primitives()) {
            std::vector<DrawnBranch> branches = branchesOf(lines);
            bool anyBlue = std::any_of(branches.begin(), branches.end(),
                                       [](const DrawnBranch& b) { return b.blue; });
            if (branches.size() == 3400 && !anyBlue) continue;  // complete
            // Levels 0 .. L are drawn, all of each, and only level L is blue.
            ASSERT_FALSE(branches.empty());
            int newest = branches.back().level;
            // Takes the maximum over the whole tree, so the result does not rest on the drawing
            // order.
            for (const DrawnBranch& b : branches) newest = std::max(newest, b.level);
            int drawn = 0;
            // With level 3 as the newest, 1 + 1 + 2 + 6 = 10 branches are expected.
            for (int L = 0; L <= newest; L++) drawn += levelCounts[L];
            ASSERT_EQ((int)branches.size(), drawn);
            for (const DrawnBranch& b : branches) {
                ASSERT_EQ(b.blue, b.level == newest);
                // Fading in: below the opacity it has once it turns black.
                if (b.blue) {
                    ASSERT_LT(b.base.a, (7 - newest) * 0.7f / 6.0f);
                }
            }
            // A lone trunk does not count, so the final check needs at least one tree caught with
            // further levels.
            if (newest > 0) growing++;
        }
    }
    EXPECT_GE(growing, 1);
}

// Both ends of a slot are inclusive: at p = appearAt and at p = vanishAt the tree
// emits its trunk alone, in blue with alpha 0; a hair before appearAt it emits nothing.
TEST_F(Trees, SlotEndsEmitAnInvisibleBlueTrunk) {
    setRandomSeed(builtInSeed);
    // The first tree uses two draws for each of its 3400 branches, then one for the start of its
    // slot and one for its length.
    float d[6802];
    for (float& x : d) x = frand();
    const float appear = d[6800];
    // The slot lasts 0.1 to 0.2. The sum has to round exactly as the scene's does, because the
    // test renders at the very last value inside the slot.
    const float vanish = appear + 0.1f + 0.1f * d[6801];
    // The first tree's trunk, the first two draws of the stream.
    const Vec3 tip = sphericalPoint(5.6f, d[0] * PI_F, (d[1] + d[1]) * PI_F);
    // Finds the first tree by the exact position of its trunk's tip, since trees outside their
    // slot emit nothing and positions in the list shift. The result is null when that tree was not
    // drawn.
    auto firstTreeTrunk = [&]() -> const fakegl::Primitive* {
        for (const fakegl::Primitive& lines : fakegl::primitives())
            if (lines.vertices.size() >= 2 && lines.vertices[1].x == tip.x &&
                lines.vertices[1].y == tip.y && lines.vertices[1].z == tip.z)
                return &lines;
        return nullptr;
    };
    for (float p : {appear, vanish}) {
        SCOPED_TRACE(p);
        fakegl::reset();
        scene10Render(p);
        const fakegl::Primitive* trunk = firstTreeTrunk();
        ASSERT_NE(trunk, nullptr);
        ASSERT_EQ(trunk->vertices.size(), 2u);
        EXPECT_EQ(trunk->vertices[0].b, 1.0f);
        EXPECT_EQ(trunk->vertices[0].a, 0.0f);
    }
    fakegl::reset();
    // The largest float below the start of the slot, which shows that the bound is sharp.
    scene10Render(std::nextafter(appear, 0.0f));
    EXPECT_EQ(firstTreeTrunk(), nullptr);
}

TEST_F(Trees, CameraBacksAwayFrom20To45) {
    // The distance follows 20 + 25 p * p, so the middle gives 20 + 6.25 = 26.25, where a linear
    // move would give 32.5.
    const float eyeZ[][2] = {{0.0f, -20.0f}, {0.5f, -26.25f}, {1.0f, -45.0f}};
    for (const auto& c : eyeZ) {
        fakegl::reset();
        scene10Render(c[0]);
        std::vector<fakegl::Call> look = fakegl::callsNamed("gluLookAt");
        ASSERT_EQ(look.size(), 1u);
        EXPECT_EQ(look[0].args[2], c[1]) << "p = " << c[0];
    }
}

}  // namespace
