// Scene 2: 250 tiny red-lit Platonic solids tumbling along a closed random loop, out of
// white fog, behind a white veil that fades in and out at the window's ends.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/curves.h"
#include "core/crandom.h"
#include "core/list.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "draw/fog.h"
#include "draw/text.h"
#include "scenes/scenes.h"

namespace {

struct TumblingSolid {
    Vec3 position;   // world centre: a loop point shifted by (0, 0, -5)
    Vec3 spinStart;  // turns about X, Y, Z at p = 0, each in [0, 1]
    Vec3 spinEnd;    // turns about X, Y, Z at p = 1, each in [0, 2]
    int shape;       // 0 tetrahedron, 1 octahedron, 2 cube, 3 icosahedron, 4 dodecahedron
};

constexpr int solidCount = 250;
constexpr int loopPoints = 18;  // 17 random points on the unit sphere, then the first again

PtrList* solids = nullptr;

// Every face is listed clockwise as seen from outside, so cross(C - A, B - A) of its
// first three vertices points outwards.
const Vec3 tetrahedronVertices[4] = {
    Vec3(-1, -1, -1), Vec3(1, 1, -1), Vec3(1, -1, 1), Vec3(-1, 1, 1)};
const int tetrahedronFaces[4][3] = {{1, 2, 3}, {1, 0, 2}, {3, 2, 0}, {0, 1, 3}};

const Vec3 octahedronVertices[6] = {Vec3(1, 0, 0),  Vec3(0, -1, 0), Vec3(-1, 0, 0),
                                    Vec3(0, 1, 0),  Vec3(0, 0, 1),  Vec3(0, 0, -1)};
const int octahedronFaces[8][3] = {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0},
                                   {5, 1, 0}, {5, 2, 1}, {5, 3, 2}, {5, 0, 3}};

const Vec3 cubeVertices[8] = {Vec3(-1, -1, -1), Vec3(1, -1, -1), Vec3(1, 1, -1),
                              Vec3(-1, 1, -1),  Vec3(-1, -1, 1), Vec3(1, -1, 1),
                              Vec3(1, 1, 1),    Vec3(-1, 1, 1)};
const int cubeFaces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {6, 2, 1, 5},
                             {3, 7, 4, 0}, {7, 3, 2, 6}, {5, 1, 0, 4}};

constexpr float icoA = 0.52573f, icoB = 0.85065f;
const Vec3 icosahedronVertices[12] = {
    Vec3(0, -icoA, icoB),  Vec3(icoB, 0, icoA),   Vec3(icoB, 0, -icoA),  Vec3(-icoB, 0, -icoA),
    Vec3(-icoB, 0, icoA),  Vec3(-icoA, icoB, 0),  Vec3(icoA, icoB, 0),   Vec3(icoA, -icoB, 0),
    Vec3(-icoA, -icoB, 0), Vec3(0, -icoA, -icoB), Vec3(0, icoA, -icoB),  Vec3(0, icoA, icoB)};
const int icosahedronFaces[20][3] = {
    {6, 2, 1},  {2, 7, 1},  {5, 4, 3}, {8, 3, 4},  {11, 5, 6}, {10, 6, 5}, {2, 10, 9},
    {3, 9, 10}, {9, 8, 7},  {0, 7, 8}, {1, 0, 11}, {4, 11, 0}, {10, 2, 6}, {11, 6, 1},
    {10, 5, 3}, {11, 4, 5}, {9, 7, 2}, {0, 1, 7},  {8, 9, 3},  {0, 8, 4}};

constexpr float dodC = 0.57735f, dodD = 0.93417f, dodE = 0.35682f;
const Vec3 dodecahedronVertices[20] = {
    Vec3(-dodC, -dodC, dodC), Vec3(dodD, dodE, 0),     Vec3(dodD, -dodE, 0),
    Vec3(-dodD, dodE, 0),     Vec3(-dodD, -dodE, 0),   Vec3(0, dodD, dodE),
    Vec3(0, dodD, -dodE),     Vec3(dodE, 0, -dodD),    Vec3(-dodE, 0, -dodD),
    Vec3(0, -dodD, -dodE),    Vec3(0, -dodD, dodE),    Vec3(dodE, 0, dodD),
    Vec3(-dodE, 0, dodD),     Vec3(dodC, dodC, -dodC), Vec3(dodC, dodC, dodC),
    Vec3(-dodC, dodC, -dodC), Vec3(-dodC, dodC, dodC), Vec3(dodC, -dodC, -dodC),
    Vec3(dodC, -dodC, dodC),  Vec3(-dodC, -dodC, -dodC)};
const int dodecahedronFaces[12][5] = {
    {1, 2, 18, 11, 14}, {1, 13, 7, 17, 2},  {3, 4, 19, 8, 15},  {3, 16, 12, 0, 4},
    {3, 15, 6, 5, 16},  {1, 14, 5, 6, 13},  {2, 17, 9, 10, 18}, {4, 0, 10, 9, 19},
    {7, 8, 19, 9, 17},  {6, 15, 8, 7, 13},  {5, 14, 11, 12, 16}, {10, 0, 12, 11, 18}};

// One flat-shaded face inside the caller's Begin/End: its normal, then its vertices.
void emitFace(const Vec3* vertices, const int* face, int cornerCount) {
    const Vec3& a = vertices[face[0]];
    const Vec3& b = vertices[face[1]];
    const Vec3& c = vertices[face[2]];
    Vec3 n = cross(c - a, b - a).normalize();
    glNormal3f(n.x, n.y, n.z);
    for (int k = 0; k < cornerCount; k++) {
        const Vec3& v = vertices[face[k]];
        glVertex3f(v.x, v.y, v.z);
    }
}

template <int Corners>
void emitFaces(const Vec3* vertices, const int (*faces)[Corners], int faceCount) {
    for (int f = 0; f < faceCount; f++) emitFace(vertices, faces[f], Corners);
}

void drawTetrahedron() {
    glBegin(GL_TRIANGLES);
    emitFaces(tetrahedronVertices, tetrahedronFaces, 4);
    glEnd();
}

void drawOctahedron() {
    glBegin(GL_TRIANGLES);
    emitFaces(octahedronVertices, octahedronFaces, 8);
    glEnd();
}

void drawCube() {
    glBegin(GL_QUADS);
    emitFaces(cubeVertices, cubeFaces, 6);
    glEnd();
}

void drawIcosahedron() {
    glBegin(GL_TRIANGLES);
    emitFaces(icosahedronVertices, icosahedronFaces, 20);
    glEnd();
}

void drawDodecahedron() {
    for (int f = 0; f < 12; f++) {
        glBegin(GL_POLYGON);
        emitFace(dodecahedronVertices, dodecahedronFaces[f], 5);
        glEnd();
    }
}

void drawSolid(const TumblingSolid& s, float p) {
    Vec3 r = lerp(s.spinStart, s.spinEnd, p);
    glPushMatrix();
    glTranslatef(s.position.x, s.position.y, s.position.z);
    rotateByTurns(r);
    glScalef(0.04f, 0.04f, 0.04f);
    switch (s.shape) {
        case 0: drawTetrahedron(); break;
        case 1: drawOctahedron(); break;
        case 2: drawCube(); break;
        case 3: drawIcosahedron(); break;
        case 4: drawDodecahedron(); break;
        default: break;
    }
    glPopMatrix();
}

// Three draws in order, x first (a constructor's arguments have no evaluation order).
Vec3 randomVec3() {
    float x = frand();
    float y = frand();
    float z = frand();
    return Vec3(x, y, z);
}

}  // namespace

// Seeds both generators and takes 3034 frand values (34 for the loop, 12 per solid) and
// 250 cRand values. The draws whose values are thrown away are deliberate: the scenes
// initialised after this one continue the frand sequence from where it stops.
void scene2Init() {
    cSrand(15106919);
    setRandomSeed(5161968);
    solids = new PtrList;
    SplinePath solidLoop;
    Vec3 first = randomOnSphere(1.0f);
    solidLoop.addPoint(first);
    for (int k = 1; k < loopPoints - 1; k++) solidLoop.addPoint(randomOnSphere(1.0f));
    solidLoop.addPoint(first);

    for (int j = 0; j < solidCount; j++) {
        float t = (float)j / 250.0f;  // never reaches 1: the loop's end is its start
        TumblingSolid* s = new TumblingSolid;
        frand();
        s->spinStart = randomVec3();
        s->spinEnd = randomVec3() * 2.0f;
        frand();
        frand();
        s->position = solidLoop.evaluate(t) - Vec3(0.0f, 0.0f, 5.0f);
        s->shape = cRand() % 5;
        frand();
        frand();
        frand();
        solids->add(s);
    }
}

void scene2Render(float p) {
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    // The only light; the solids keep GL's default material.
    const GLfloat ambient[4] = {1.0f, 0.4f, 0.4f, 1.0f};
    const GLfloat diffuse[4] = {1.0f, 0.5f, 0.5f, 1.0f};
    const GLfloat specular[4] = {1.0f, 0.2f, 0.2f, 1.0f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT1);

    // The eye creeps from z = -9 to -6 towards the chain around (0, 0, -5); the world
    // rolls by up to 50 degrees.
    glLoadIdentity();
    gluLookAt(0.0, 0.0, (double)(3.0f * p - 9.0f), 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(50.0f * p, 0.1f, 0.0f, 1.0f);

    // Positional, set after the roll so it lives in the rolled world; sweeps in depth.
    const GLfloat lightPosition[4] = {2.0f, 2.0f, 17.0f * fsin(6.0f * p),
                                      1.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, lightPosition);

    // Fully fogged beyond 4 units from the eye.
    enableWhiteFog(1.0f, 4.0f);

    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);  // the 0.04 scale would otherwise shrink the normals

    solids->rewind();
    for (int k = 0; k < solids->count(); k++) {
        drawSolid(*(const TumblingSolid*)solids->current(), p);
        solids->next();
    }

    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT1);
    glDisable(GL_NORMALIZE);

    // White veil over the whole screen: opaque at both ends of the window, gone after
    // the first and before the last asin(0.1)/pi of it.
    beginOrtho(1.0f, 1.0f);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f - sineEnvelope(p, 0.0f, 1.0f, 10.0f));
    glBegin(GL_QUADS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glEnd();
    glDepthMask(GL_TRUE);
    endOrtho();
    glLoadIdentity();
}

void scene2Release() {
    if (solids == nullptr) return;
    solids->deleteAll();
    delete solids;
    solids = nullptr;
}
