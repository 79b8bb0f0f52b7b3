// Scene 7: five hundred thin black rings, each a circle whose radius
// ripples with a random number of waves, drift out of the white fog towards the camera,
// tumbling as they come. Each ring has its own time slot: it fades in, travels to just
// in front of the camera and fades out. The whole view rolls slowly and shifts sideways.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <type_traits>

#include "core/fibonacci.h"
#include "core/crandom.h"
#include "core/list.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "draw/fog.h"
#include "scenes/scenes.h"

namespace {

constexpr int ringCount = 500;

// A plain record: release frees `points`, then the list deletes the record itself.
struct FlyingRing {
    int count;          // points on the curve: a Fibonacci number from 8 to 144
    Vec3* points;       // the closed curve in the ring's own frame
    Vec3 startPosition; // x, y in [-7.5, 7.5], z in [0, 10]
    Vec3 endPosition;   // the same x, y at z = -16, 5 in front of the eye
    Vec3 spinStart;     // turns about x, y, z when the slot opens, each in [0, 1]
    Vec3 spinEnd;
    float appearAt;     // progress at which the slot opens
    float vanishAt;     // 0.3 to 1.0 later; may lie beyond the end of the scene
};
static_assert(std::is_trivially_destructible<FlyingRing>::value, "freed by PtrList");

PtrList* rings = nullptr;

// One statement a draw: the arguments of a single call have no fixed order, and x
// must take the first value.
Vec3 frandVec3() {
    float x = frand();
    float y = frand();
    float z = frand();
    return Vec3(x, y, z);
}

// 17 frand draws and 2 cRand() calls, in this order.
FlyingRing* makeRing() {
    FlyingRing* g = new FlyingRing;
    g->count = fibonacciTable[5 + cRand() % 7];
    g->points = new Vec3[g->count];

    float a = frand();
    g->appearAt = a;
    g->vanishAt = frand() * 0.7f + (a + 0.3f);
    g->spinStart = frandVec3();
    g->spinEnd = frandVec3();

    float cx = frand() - 0.5f;
    float cy = frand() - 0.5f;
    Vec3 c = Vec3(cx, cy, 0.0f) * 15.0f;
    g->startPosition = c + Vec3(0.0f, 0.0f, frand() * 10.0f);
    g->endPosition = c + Vec3(0.0f, 0.0f, -16.0f);

    float ra = frand();
    float rb = frand();
    float rc = frand();
    Mat3 m;
    m.setRotation((ra + ra) * PI_F, (rb + rb) * PI_F, (rc + rc) * PI_F);

    float r = (frand() - 0.5f) * 0.25f + 0.4f;  // base radius, 0.275 to 0.525
    float s = frand() - 0.5f;                   // ripple amplitude, -0.5 to 0.5
    float q = frand();                          // sweep: 4 pi q around the ring
    cRand();  // deliberately unused; it advances the sequence for the rings after this one

    int k = g->count / 5;  // ripples: 1, 2, 4, 6, 11, 17 or 28
    for (int j = 0; j < g->count; j++) {
        float t = (float)j / (float)g->count;
        float rho = fcos(t * (float)k * PI_F) * s + r;
        float beta = t * (((q - 0.5f) + (q - 0.5f)) + 1.0f) * 6.283184f;
        Vec3 onCircle(fsin(beta), fcos(beta), 0.0f);
        g->points[j] = (onCircle * rho) * m;
    }
    return g;
}

void drawRing(const FlyingRing& g, float p, float sceneAlpha) {
    float u = linearStep(p, g.appearAt, g.vanishAt);
    float e = sineEnvelope(u, 0.0f, 1.0f, 1.0f) * 0.4f;
    Vec3 position = lerp(g.startPosition, g.endPosition, u);
    Vec3 spin = lerp(g.spinStart, g.spinEnd, u);

    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    rotateByTurns(spin);
    glColor4f(0.0f, 0.0f, 0.0f, sceneAlpha * e);
    glBegin(GL_LINE_LOOP);
    for (int j = 0; j < g.count; j++) glVertex3f(g.points[j].x, g.points[j].y, g.points[j].z);
    glEnd();
    glPopMatrix();
}

}  // namespace

void scene7Init() {
    // The seed of scene 2: the sequence starts over.
    cSrand(15106919);
    rings = new PtrList;
    for (int i = 0; i < ringCount; i++) rings->add(makeRing());
}

void scene7Render(float p) {
    float sceneAlpha = sineEnvelope(p, 0.0f, 1.0f, 6.0f);

    glLoadIdentity();
    gluLookAt(0.0, 0.0, -21.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(50.0f * p, 0.0f, 0.0f, -1.0f);
    glTranslatef(-2.0f * p, p, 0.0f);

    useInk();
    glDisable(GL_DEPTH_TEST);

    // Rings start 21 to 31 from the eye, in or beyond the fog, and end 5 in front of it.
    enableWhiteFog(20.0f, 35.0f);

    glLineWidth(2.0f);
    // Every ring every frame; outside its slot its alpha is 0.
    if (rings->rewind()) {
        do {
            drawRing(*(const FlyingRing*)rings->current(), p, sceneAlpha);
        } while (rings->next());
    }

    glDisable(GL_FOG);
}

void scene7Release() {
    if (rings == nullptr) return;
    if (rings->rewind()) {
        do {
            delete[] ((FlyingRing*)rings->current())->points;
        } while (rings->next());
    }
    rings->deleteAll();
    delete rings;
    rings = nullptr;
}
