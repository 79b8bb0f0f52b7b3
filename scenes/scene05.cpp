// Scene 5: the Rössler attractor as a ribbon of chords, each joining a
// trajectory point to the point ten steps later, growing inside a shell of grey dots.
// The view cross-fades around the middle of the scene from a camera backing away along
// -z to one riding on the trajectory, while the picture tumbles ever faster about x.
#include <GL/gl.h>
#include <GL/glu.h>

#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "scenes/scenes.h"

namespace {

int rosslerCount = 0;
Vec3* rosslerPoints = nullptr;  // the trajectory scaled by 0.1, first Euler step first
int rosslerShellCount = 0;
Vec3* rosslerShell = nullptr;   // on the sphere of radius 5

constexpr int chordSpan = 10;  // a chord joins point k to point k + 10 (wrapping)

void drawRosslerView(const Vec3& eye, const Vec3& centre, float p, float alpha) {
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0.0, 1.0, 0.0);
    glRotatef(40.0f * p, 0.2f, 0.1f, -0.9f);
    glRotatef(p * p * 80.0f, -1.0f, 0.0f, 0.0f);

    glColor4f(0.0f, 0.0f, 0.0f, 0.5f * alpha);
    glPointSize(2.0f);
    glBegin(GL_POINTS);
    for (int k = 0; k < rosslerShellCount; k++)
        glVertex3f(rosslerShell[k].x, rosslerShell[k].y, rosslerShell[k].z);
    glEnd();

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

    // Explicit Euler steps of the Rössler system (a = b = 0.2, c = 5.7, step 0.02) in
    // float; the start point itself is not stored.
    rosslerPoints = new Vec3[rosslerCount];
    float x = 0.03f, y = 0.08f, z = 0.01f;
    for (int k = 0; k < rosslerCount; k++) {
        float nx = -(y + z) * 0.02f + x;
        float ny = (y * 0.2f + x) * 0.02f + y;
        float nz = ((x - 5.7f) * z + 0.2f) * 0.02f + z;
        rosslerPoints[k] = Vec3(nx, ny, nz) * 0.1f;
        x = nx;
        y = ny;
        z = nz;
    }

    // 8000 draws from the shared stream, continuing from scene 4's.
    rosslerShell = new Vec3[rosslerShellCount];
    for (int k = 0; k < rosslerShellCount; k++) rosslerShell[k] = randomOnSphere(5.0f);
}

void scene5Render(float p) {
    float fade = sineEnvelope(p, 0.0f, 1.0f, 6.0f);

    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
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
