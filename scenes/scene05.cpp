// Scene 5: the Rössler attractor as a ribbon of chords, each joining a
// trajectory point to the point ten steps later, growing inside a shell of grey dots.
// The view cross-fades around the middle of the scene from a camera backing away along
// -z to one riding on the trajectory, while the picture tumbles ever faster about x.
#include <GL/gl.h>
#include <GL/glu.h>

#include "core/curves.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "scenes/scene05.h"
#include "scenes/scenes.h"

namespace {

int rosslerCount = 0;
Vec3* rosslerPoints = nullptr;  // the trajectory scaled by 0.1, first Euler step first
int rosslerShellCount = 0;
Vec3* rosslerShell = nullptr;   // on the sphere of radius 5

constexpr int chordSpan = 10;  // a chord joins point k to point k + 10 (wrapping)

// One explicit Euler step of the Rössler system (a = b = 0.2, c = 5.7, step 0.02) in float.
Vec3 rosslerStep(const Vec3& s) {
    return Vec3(-(s.y + s.z) * 0.02f + s.x, (s.y * 0.2f + s.x) * 0.02f + s.y,
                ((s.x - 5.7f) * s.z + 0.2f) * 0.02f + s.z);
}

void drawRosslerView(const Vec3& eye, const Vec3& centre, float p, float alpha) {
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0.0, 1.0, 0.0);
    glRotatef(40.0f * p, 0.2f, 0.1f, -0.9f);
    glRotatef(p * p * 80.0f, -1.0f, 0.0f, 0.0f);

    drawDotShell(rosslerShell, rosslerShellCount, alpha);

    int n = (int)((float)rosslerCount * linearStep(p, 0.0f, 1.0f));
    glLineWidth(1.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f * alpha);
    glBegin(GL_LINES);
    for (int k = 0; k < n; k++) {
        const Vec3& a = rosslerPoints[k];
        const Vec3& b = rosslerPoints[(k + chordSpan) % rosslerCount];
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
    }
    glEnd();
}

}  // namespace

// The cross-fade from the backing camera to the riding one, with camera blend m. The
// comparisons are strict, so m exactly 0.001 or 0.999 draws nothing; no float progress
// yields either value, so the show never shows the gap.
void drawRosslerBlend(const Vec3& backer, const Vec3& rider, float p, float fade, float m) {
    const Vec3 centre(0.0f, 0.0f, 0.0f);
    if (m < 0.001f) drawRosslerView(backer, centre, p, fade);
    if (m > 0.001f && m < 0.999f) {
        drawRosslerView(backer, centre, p, fade * (1.0f - m));
        drawRosslerView(rider, centre, p, fade * m);
    }
    if (m > 0.999f) drawRosslerView(rider, centre, p, fade);
}

void scene5Init() {
    rosslerShellCount = 4000;
    rosslerCount = 10000;

    rosslerPoints = new Vec3[rosslerCount];
    traceTrajectory(rosslerPoints, rosslerCount, rosslerStep, 0.1f);

    // 8000 draws from the shared stream, continuing from scene 4's.
    rosslerShell = new Vec3[rosslerShellCount];
    fillSphereShell(rosslerShell, rosslerShellCount, 5.0f);
}

void scene5Render(float p) {
    float fade = sineEnvelope(p, 0.0f, 1.0f, 6.0f);

    useInk();
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);

    float m = linearStep(p, 0.45f, 0.55f);

    // The rider moves along trajectory points 2480 to 2580 over the scene.
    float f = (float)rosslerCount * p * 0.01f + 2480.0f;
    int i = (int)f;
    float frac = f - (float)i;
    const Vec3& a = rosslerPoints[i];
    const Vec3& b = rosslerPoints[(i + 1) % rosslerCount];
    Vec3 rider = a + (b - a) * frac;

    Vec3 backer(0.0f, 0.0f, -6.0f * p);
    drawRosslerBlend(backer, rider, p, fade, m);
}

void scene5Release() {
    delete[] rosslerPoints;
    delete[] rosslerShell;
    rosslerPoints = nullptr;
    rosslerShell = nullptr;
    rosslerCount = 0;
    rosslerShellCount = 0;
}
