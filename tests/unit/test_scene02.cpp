#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/crandom.h"
#include "core/math.h"
#include "core/random.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {


class Scene2 : public ::testing::Test {
protected:
    void SetUp() override {
        setRandomSeed(77u);  // anything: the initialiser reseeds
        srand(42);
        scene2Init();
        fakegl::reset();
    }
    void TearDown() override { scene2Release(); }
};

TEST_F(Scene2, FirstSolidComesFromTheFirstDrawsOfBothGenerators) {
    setRandomSeed(5161968u);
    Vec3 loopStart = randomOnSphere(1.0f);
    for (int k = 0; k < 32; k++) frand();  // the other sixteen loop points
    frand();                                // unused
    float s[6];
    for (float& v : s) v = frand();
    cSrand(15106919);
    int shape = cRand() % 5;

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
            float turns = p == 0.0f ? s[axis] : s[3 + axis] * 2.0f;
            EXPECT_FLOAT_EQ((float)rotations.at(1 + axis).args[0], 360.0f * turns);
            EXPECT_EQ(rotations.at(1 + axis).args[1 + axis], 1.0);
        }
    }

    const fakegl::Primitive& first = fakegl::primitives().at(0);
    const GLenum modes[5] = {GL_TRIANGLES, GL_TRIANGLES, GL_QUADS, GL_TRIANGLES, GL_POLYGON};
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
                centre += Vec3(v.x, v.y, v.z) * (1.0f / (float)corners);
                Vec3 edge = Vec3(v.x, v.y, v.z) - Vec3(v0.x, v0.y, v0.z);
                EXPECT_NEAR(n.x * edge.x + n.y * edge.y + n.z * edge.z, 0.0f, 1e-4f);
            }
            EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
            // Tetrahedron (12 vertices) and cube corners lie at sqrt 3; the octahedron,
            // icosahedron and dodecahedron tables are unit vectors to five decimals.
            bool cornersOfCube = prim.mode == GL_QUADS || prim.vertices.size() == 12;
            float radius = cornersOfCube ? std::sqrt(3.0f) : 1.0f;
            for (size_t k = 0; k < corners; k++) {
                const fakegl::Vertex& v = prim.vertices[f + k];
                EXPECT_NEAR(Vec3(v.x, v.y, v.z).length(), radius, 5e-6f);
            }
            EXPECT_GT(n.x * centre.x + n.y * centre.y + n.z * centre.z, 0.3f);
            facesBySize[(int)corners]++;
        }
    }
    EXPECT_GE(solidPrimitives, 250);
    EXPECT_EQ(fakegl::countCalls("glScalef"), 250);
    EXPECT_GT(facesBySize[3], 0);
    EXPECT_GT(facesBySize[4], 0);
    EXPECT_GT(facesBySize[5], 0);
    // Dodecahedra: one GL_POLYGON per face, so their count is a multiple of 12.
    EXPECT_EQ(facesBySize[5] % 12, 0);
}

// The eye creeps from z = -9 to -6, the world rolls by 50p degrees about (0.1, 0, 1), and
// the light, given after the roll, sweeps in depth as 17 sin(6p); fogged from 1 to 4.
TEST_F(Scene2, CameraRollLightAndFogFollowProgress) {
    struct Case {
        float p;
        double eyeZ;
        float roll;
    };
    for (Case c : {Case{0.0f, -9.0, 0.0f}, Case{0.25f, -8.25, 12.5f}, Case{1.0f, -6.0, 50.0f}}) {
        SCOPED_TRACE(c.p);
        fakegl::reset();
        scene2Render(c.p);
        auto look = fakegl::callsNamed("gluLookAt").at(0);
        const double expectedLook[9] = {0, 0, c.eyeZ, 0, 0, 0, 0, 1, 0};
        for (int k = 0; k < 9; k++) EXPECT_EQ(look.args[k], expectedLook[k]);
        auto roll = fakegl::callsNamed("glRotatef").at(0);
        EXPECT_EQ((float)roll.args[0], c.roll);
        EXPECT_EQ((float)roll.args[1], 0.1f);
        EXPECT_EQ(roll.args[2], 0.0);
        EXPECT_EQ(roll.args[3], 1.0);

        // Light 1: ambient, diffuse, specular, then the position after the roll.
        auto lights = fakegl::callsNamed("glLightfv");
        ASSERT_EQ(lights.size(), 4u);
        const GLenum names[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION};
        const float values[4][4] = {{1.0f, 0.4f, 0.4f, 1.0f},
                                    {1.0f, 0.5f, 0.5f, 1.0f},
                                    {1.0f, 0.2f, 0.2f, 1.0f},
                                    {2.0f, 2.0f, (float)(17.0 * std::sin(6.0 * (double)c.p)), 1.0f}};
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(lights[k].args[0], (double)GL_LIGHT1);
            EXPECT_EQ(lights[k].args[1], (double)names[k]);
            for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ((float)lights[k].args[2 + i], values[k][i]);
        }
        int rollAt = -1, positionAt = -1, index = 0;
        for (const fakegl::Call& call : fakegl::calls()) {
            std::string name = call.name;
            if (name == "glRotatef" && rollAt < 0) rollAt = index;
            if (name == "glLightfv" && call.args[1] == (double)GL_POSITION) positionAt = index;
            index++;
        }
        EXPECT_LT(rollAt, positionAt);
        EXPECT_EQ(fakegl::fogStart(), 1.0f);
        EXPECT_EQ(fakegl::fogEnd(), 4.0f);
        EXPECT_TRUE(fakegl::primitives().at(0).fog);
    }
}

// The veil is the frame's last primitive, a unit square in a 1 x 1 ortho space: opaque at
// both ends of the window, gone on the plateau.
TEST_F(Scene2, WhiteVeilFadesInAndOutAndLeavesTheStateClean) {
    struct Case {
        float p;
        float alpha;
    };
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
        EXPECT_TRUE(fakegl::depthMask());
    }
    fakegl::reset();
    scene2Render(0.02f);
    EXPECT_GT(fakegl::primitives().back().vertices[0].a, 0.0f);
}

}  // namespace
