// Scene 4: the Lorenz attractor traced by a thin dashed line that grows to its full
// 5000 points over the window, inside a shell of 4000 grey dots of radius 5, while the
// camera pulls back from the centre and the picture turns.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/curves.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "scenes/scenes.h"

namespace {

int lorenzCount = 0;
Vec3* lorenzPoints = nullptr;  // the trajectory scaled by 0.1
int shellCount = 0;
Vec3* shellPoints = nullptr;   // on the sphere of radius 5

// One explicit Euler step of 0.01 in float with sigma = 10, rho = 28, beta = 8/3.
Vec3 lorenzStep(const Vec3& s) {
    const float sigmaStep = 0.099999994f;  // the float product 10 * 0.01f
    const float beta = 2.6666667f;
    return Vec3((s.y - s.x) * sigmaStep + s.x, ((28.0f - s.z) * s.x - s.y) * 0.01f + s.y,
                (s.x * s.y - beta * s.z) * 0.01f + s.z);
}

}  // namespace

// Takes 8000 frand values (two per shell point) without reseeding: the shell depends on
// every draw the initialisers before it made.
void scene4Init() {
    shellCount = 4000;
    lorenzCount = 5000;

    lorenzPoints = new Vec3[lorenzCount];
    traceTrajectory(lorenzPoints, lorenzCount, lorenzStep, 0.1f);

    shellPoints = new Vec3[shellCount];
    fillSphereShell(shellPoints, shellCount, 5.0f);
}

void scene4Render(float p) {
    float fade = sineEnvelope(p, 0.0f, 1.0f, 6.0f);

    useInk();
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);

    // At p = 0 the eye sits on the look-at centre; nothing shows then (fade is 0).
    glLoadIdentity();
    gluLookAt(0.0, 0.0, (double)(-4.0f * p), 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(40.0f * p, 0.2f, 0.1f, -0.9f);

    drawDotShell(shellPoints, shellCount, fade);

    glLineWidth(2.5f);
    int n = (int)((float)lorenzCount * linearStep(p, 0.0f, 1.0f));
    // Dashes: 2000 radians over the whole line (about 15.7 points a period), sliding
    // 15 radians along it over the window.
    float dashAlpha = fade * 0.7f;
    glBegin(GL_LINE_STRIP);
    for (int k = 0; k < n; k++) {
        float phase = (float)k / (float)lorenzCount * 2000.0f + 15.0f * p;
        float alpha = (float)(std::sin((double)phase) * 0.5 + 0.5) * dashAlpha;
        glColor4f(0.0f, 0.0f, 0.0f, alpha);
        glVertex3f(lorenzPoints[k].x, lorenzPoints[k].y, lorenzPoints[k].z);
    }
    glEnd();
}

void scene4Release() {
    delete[] lorenzPoints;
    lorenzPoints = nullptr;
    delete[] shellPoints;
    shellPoints = nullptr;
}
