#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/math.h"
#include "core/random.h"
#include "scenes/scenes.h"
#include "tests/fakegl.h"

namespace {

// Puts randomState back afterwards, so working out an expected value leaves the sequence under
// test where it was.
uint32_t stateAfter(uint32_t seed, int draws) {
    uint32_t saved = randomState;
    setRandomSeed(seed);
    for (int k = 0; k < draws; k++) frand();
    uint32_t result = randomState;
    randomState = saved;
    return result;
}

class Scene2 : public ::testing::Test {
protected:
    void SetUp() override {
        setRandomSeed(77u);  // anything: the initialiser reseeds
        scene2Init();
        fakegl::reset();
    }
    void TearDown() override { scene2Release(); }
};

TEST_F(Scene2, InitReseedsAndTakes3034FrandAnd250RandValues) {
    EXPECT_EQ(randomState, stateAfter(5161968u, 3034));
    // Taken before srand, which would discard the position the initialiser left; the 251st value
    // of the reseeded sequence must equal it.
    int next = rand();
    srand(15106919);
    for (int k = 0; k < 250; k++) rand();
    EXPECT_EQ(next, rand());
}

TEST_F(Scene2, FirstSolidComesFromTheFirstDrawsOfBothGenerators) {
    setRandomSeed(5161968u);
    Vec3 loopStart = randomOnSphere(1.0f);
    // Two draws a point, so 16 points take 32; one draw more or less would shift every value in s.
    for (int k = 0; k < 32; k++) frand();  // the other sixteen loop points
    frand();                                // unused
    float s[6];
    for (float& v : s) v = frand();
    srand(15106919);
    int shape = rand() % 5;

    // Both ends of the window expect the same position, as the path is a closed loop; only the
    // rotation differs.
    for (float p : {0.0f, 1.0f}) {
        SCOPED_TRACE(p);
        fakegl::reset();
        scene2Render(p);
        auto translate = fakegl::callsNamed("glTranslatef").at(0);
        EXPECT_FLOAT_EQ((float)translate.args[0], loopStart.x);
        EXPECT_FLOAT_EQ((float)translate.args[1], loopStart.y);
        EXPECT_FLOAT_EQ((float)translate.args[2], loopStart.z - 5.0f);
        auto rotations = fakegl::callsNamed("glRotatef");
        // rotations[0] is the world roll; then x, y, z of the first solid, in turns * 360.
        for (int axis = 0; axis < 3; axis++) {
            // A draw of 0.25 means 90 degrees at p = 0, but 180 at p = 1, where the turns are
            // doubled.
            float turns = p == 0.0f ? s[axis] : s[3 + axis] * 2.0f;
            EXPECT_FLOAT_EQ((float)rotations.at(1 + axis).args[0], 360.0f * turns);
            EXPECT_EQ(rotations.at(1 + axis).args[1 + axis], 1.0);
        }
    }

    const fakegl::Primitive& first = fakegl::primitives().at(0);
    const GLenum modes[5] = {GL_TRIANGLES, GL_TRIANGLES, GL_QUADS, GL_TRIANGLES, GL_POLYGON};
    // At three vertices a triangle, 12, 24 and 60 make 4, 8 and 20 faces; 24 in quads make 6; a
    // polygon holds a single face.
    const size_t vertexCounts[5] = {12, 24, 24, 60, 5};
    EXPECT_EQ(first.mode, modes[shape]);
    EXPECT_EQ(first.vertices.size(), vertexCounts[shape]);
}

// Every face of every solid: a unit normal, perpendicular to the face, pointing away from
// the solid's centre. All five shapes occur among the 250.
TEST_F(Scene2, FaceNormalsPointOutwardOnEverySolid) {
    scene2Render(0.5f);
    std::map<int, int> facesBySize;
    int solidPrimitives = 0;
    for (const fakegl::Primitive& prim : fakegl::primitives()) {
        if (!prim.lighting) continue;
        solidPrimitives++;
        size_t corners = prim.mode == GL_TRIANGLES ? 3 : prim.mode == GL_QUADS ? 4 : 5;
        ASSERT_EQ(prim.vertices.size() % corners, 0u);
        for (size_t f = 0; f < prim.vertices.size(); f += corners) {
            const fakegl::Vertex& v0 = prim.vertices[f];
            Vec3 n(v0.nx, v0.ny, v0.nz);
            Vec3 centre;
            for (size_t k = 0; k < corners; k++) {
                const fakegl::Vertex& v = prim.vertices[f + k];
                ASSERT_EQ(v.nx, v0.nx);
                // Vertices are recorded in object space, around the solid's own origin, so the
                // mean corner dotted with the normal is positive only when the normal faces
                // outward.
                centre += Vec3(v.x, v.y, v.z) * (1.0f / (float)corners);
                Vec3 edge = Vec3(v.x, v.y, v.z) - Vec3(v0.x, v0.y, v0.z);
                EXPECT_NEAR(n.x * edge.x + n.y * edge.y + n.z * edge.z, 0.0f, 1e-4f);
            }
            EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
            EXPECT_GT(n.x * centre.x + n.y * centre.y + n.z * centre.z, 0.3f);
            facesBySize[(int)corners]++;
        }
    }
    // A minimum, because a dodecahedron adds 12 primitives; glScalef gives the exact count, one
    // call per solid.
    EXPECT_GE(solidPrimitives, 250);
    EXPECT_EQ(fakegl::countCalls("glScalef"), 250);
    EXPECT_GT(facesBySize[3], 0);
    EXPECT_GT(facesBySize[4], 0);
    EXPECT_GT(facesBySize[5], 0);
    // Dodecahedra: one GL_POLYGON per face, so their count is a multiple of 12.
    EXPECT_EQ(facesBySize[5] % 12, 0);
}

// The veil is the frame's last primitive, a unit square in a 1 x 1 ortho space: opaque at
// both ends of the window, gone on the plateau.
TEST_F(Scene2, WhiteVeilFadesInAndOutAndLeavesTheStateClean) {
    struct Case {
        float p;
        float alpha;
    };
    // Here sin(pi * p) reaches 0.1; the plateau cases sit 0.001 past it at either end.
    const float fadeEnd = (float)(std::asin(0.1) / M_PI);  // about 0.0319
    for (Case c : {Case{0.0f, 1.0f}, Case{1.0f, 1.0f}, Case{0.5f, 0.0f},
                   Case{fadeEnd + 0.001f, 0.0f}, Case{1.0f - fadeEnd - 0.001f, 0.0f}}) {
        SCOPED_TRACE(c.p);
        fakegl::reset();
        scene2Render(c.p);
        const fakegl::Primitive& veil = fakegl::primitives().back();
        ASSERT_EQ(veil.mode, (GLenum)GL_QUADS);
        ASSERT_EQ(veil.vertices.size(), 4u);
        EXPECT_EQ(veil.vertices[2].x, 1.0f);
        EXPECT_EQ(veil.vertices[2].y, 1.0f);
        EXPECT_FLOAT_EQ(veil.vertices[0].a, c.alpha);
        EXPECT_TRUE(veil.blend);
        EXPECT_FALSE(veil.depthTest || veil.fog || veil.lighting);
        EXPECT_EQ(fakegl::projectionDepth(), 1);
        EXPECT_EQ(fakegl::modelviewDepth(), 1);
        EXPECT_EQ(fakegl::matrixMode(), (GLenum)GL_MODELVIEW);
        // With the mask left off, a later glClear would not touch the depth buffer.
        EXPECT_TRUE(fakegl::depthMask());
    }
    fakegl::reset();
    scene2Render(0.02f);
    EXPECT_GT(fakegl::primitives().back().vertices[0].a, 0.0f);
}

}  // namespace
