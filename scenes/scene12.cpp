// Scene 12: red particle streaks flowing through a turning cube.
//
// 10000 sparks in the cube [-10, 10]^3 stream outward, then follow a mixture of a swirl
// about two wandering centres and travelling waves, while the cube makes one full turn
// 45 units in front of the camera. The last scene: only white follows it.
#include <GL/gl.h>

#include <cmath>

#include "core/list.h"
#include "core/particle.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "draw/particles.h"
#include "scenes/scene12.h"
#include "scenes/scenes.h"

namespace {

constexpr int particleCount = 10000;
constexpr float cloudHalfSize = 10.0f;  // birth cube and ageing bound

PtrList* particles = nullptr;
float lastProgress = 0.0f;  // p of the previous frame; never reset

}  // namespace

// The flow field and its parts (scene12.h).

Vec3 cloudRadial(Vec3 P, float p) {
    (void)p;
    return P * (0.05f * P.length());
}

Vec3 cloudSwirl(Vec3 P, float p) {
    float d = wanderingDistance(P, p);
    float theta = fsin(d * p);
    Mat3 m;
    m.setRotation(theta / 2.0f, theta, 0.0f);
    // 5 (cos theta, sin(theta / 2) sin theta, cos(theta / 2) sin theta)
    return Vec3(5.0f, 0.0f, 0.0f) * m;
}

Vec3 cloudWaves(Vec3 P, float p) {
    return Vec3(fsin(50.0f * 0.6f * p + 0.5f * 1.4f * P.x + 0.5f * 0.7f * P.y +
                     0.5f * 1.7f * P.z),
                fsin(50.0f * 0.8f * p + 0.5f * 0.7f * P.y),
                fsin(50.0f * 0.94f * p + 0.8f * P.x + 0.5f * 1.335f * P.z)) *
           2.0f;
}

// u: from the outward stream (0) to swirl and waves (1) over the first quarter.
float cloudFlowWeight(float p) { return linearStep(p, 0.0f, 0.25f); }

// s: swirl against waves, oscillating in [0, 1].
float cloudSwirlWeight(float p) { return 0.5f * fcos(19.0f * p) + 0.5f; }

Vec3 cloudField(Vec3 P, float p) {
    float u = cloudFlowWeight(p);
    float s = cloudSwirlWeight(p);
    return cloudRadial(P, p) * (1.0f - u) +
           (cloudSwirl(P, p) * s + cloudWaves(P, p) * (1.0f - s)) * u;
}

namespace {

const ParticleFlow cloudFlow = {cloudField, 25.0f, cloudHalfSize, 1, 0.05f, cloudHalfSize};

}  // namespace

void scene12Init() {
    particles = newParticles(particleCount, cloudFlow);
}

void scene12Render(float p) {
    float sceneAlpha = sineEnvelope(p, 0.0f, 1.0f, 3.0f);
    // The first frame of the scene advances by its own p, since lastProgress starts at 0.
    float dt = p - lastProgress;
    lastProgress = p;

    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -45.0f);
    glRotatef(360.0f * p, 0.2f, 0.9f, 0.4f);

    useInk();
    glDisable(GL_DEPTH_TEST);
    glLineWidth(3.0f);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glBegin(GL_LINES);
    advanceParticles(*particles, cloudFlow, p, dt, sceneAlpha, drawParticle);
    glEnd();
}

void scene12SaveState(StateBytes& state) {
    saveParticles(*particles, state);
    state.put(lastProgress);
}

bool scene12RestoreState(StateReader& state) {
    return restoreParticles(*particles, state) && state.get(lastProgress);
}

void scene12Release() {
    particles->deleteAll();
    delete particles;
    particles = nullptr;
}
