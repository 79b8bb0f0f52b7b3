// Scene 9: red particle streaks flowing over the plane y = 0.
//
// 10000 sparks on a square of side 13.4 burst outward, then swirl about two wandering
// centres and drift along travelling waves, seen from a camera flying along a spline
// and looking at the origin.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/curves.h"
#include "core/list.h"
#include "core/particle.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "draw/particles.h"
#include "scenes/scene09.h"
#include "scenes/scenes.h"

namespace {

constexpr int particleCount = 10000;
constexpr float sheetHalfSize = 6.7f;  // birth square and ageing bound

PtrList* particles = nullptr;
SplinePath* cameraPath = nullptr;
float lastProgress = 0.0f;  // p of the previous frame; never reset

}  // namespace

// The flow field and its parts (scene09.h); every part has a zero y component on the
// plane y = 0.

Vec3 sheetRadial(Vec3 P, float p) {
    (void)p;
    return P * (0.1f * P.length());
}

Vec3 sheetSwirl(Vec3 P, float p) {
    float d = wanderingDistance(P, p);
    float theta = fsin(0.4f * d * p);
    Mat3 m;
    m.setRotation(0.0f, theta, 0.0f);
    return Vec3(1.0f, 0.0f, 0.0f) * m;  // (cos theta, 0, sin theta)
}

Vec3 sheetWaves(Vec3 P, float p) {
    return Vec3(fsin(10.0f * 0.6f * p + 0.3f * 1.4f * P.x + 0.3f * 1.7f * P.z), 0.0f,
                fsin(10.0f * 0.94f * p + 0.3f * 1.335f * P.x));
}

// 1 up to p = 0.4, down to 0 at p = 0.6: the burst.
float sheetRadialWeight(float p) {
    float w = 3.0f * (1.0f - linearStep(p, 0.0f, 0.6f));
    return w < 1.0f ? w : 1.0f;
}

// Swirl against waves: oscillates in [0, 1], faded out over the last fifth.
float sheetSwirlWeight(float p) {
    return (0.5f * fsin(24.0f * p) + 0.5f) * (1.0f - linearStep(p, 0.8f, 1.0f));
}

Vec3 sheetField(Vec3 P, float p) {
    float w1 = sheetRadialWeight(p);
    float w2 = sheetSwirlWeight(p);
    return sheetRadial(P, p) * w1 +
           (sheetSwirl(P, p) * w2 + sheetWaves(P, p) * (1.0f - w2)) * (1.0f - w1);
}

namespace {

const ParticleFlow sheetFlow = {sheetField, 40.0f, sheetHalfSize, 0, 0.05f, sheetHalfSize};

}  // namespace

void scene9Init() {
    particles = newParticles(particleCount, sheetFlow);

    // Four equal points hold the camera high above the sheet for about a quarter of the
    // scene before it climbs, swings out and drops.
    static const float points[12][3] = {
        {1.1f, 15.0f, -1.3f},  {1.1f, 15.0f, -1.3f}, {1.1f, 15.0f, -1.3f},
        {1.1f, 15.0f, -1.3f},  {1.1f, 25.0f, -1.3f}, {5.1f, 30.0f, -1.3f},
        {9.1f, 30.0f, -1.3f},  {14.1f, 20.0f, -1.3f}, {17.1f, 6.0f, -5.3f},
        {21.1f, 6.0f, -13.3f}, {19.1f, 8.0f, -15.3f}, {14.1f, 11.0f, -12.3f},
    };
    cameraPath = new SplinePath;
    for (const auto& v : points) cameraPath->addPoint(Vec3(v[0], v[1], v[2]));
}

void scene9Render(float p) {
    float sceneAlpha = sineEnvelope(p, 0.0f, 1.0f, 6.0f);
    // The first frame of the scene advances by 1.5 p, since lastProgress starts at 0.
    float dp = p - lastProgress;
    lastProgress = p;
    float dt = 1.5f * dp;

    glLoadIdentity();
    Vec3 eye = cameraPath->evaluate(p);
    gluLookAt((double)eye.x, (double)eye.y, (double)eye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

    useInk();
    glDisable(GL_DEPTH_TEST);
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    advanceParticles(*particles, sheetFlow, p, dt, sceneAlpha, drawParticle);
    glEnd();
}

void scene9SaveState(StateBytes& state) {
    saveParticles(*particles, state);
    state.put(lastProgress);
}

bool scene9RestoreState(StateReader& state) {
    return restoreParticles(*particles, state) && state.get(lastProgress);
}

void scene9Release() {
    particles->deleteAll();
    delete particles;
    particles = nullptr;
    delete cameraPath;
    cameraPath = nullptr;
}
