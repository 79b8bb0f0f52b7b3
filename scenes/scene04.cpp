// Scene 4: the Lorenz attractor traced by a thin dashed line that grows to its full
// 5000 points over the window, inside a shell of 4000 grey dots of radius 5, while the
// camera pulls back from the centre and the picture turns.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "scenes/scenes.h"

namespace {

int lorenzCount = 0;
Vec3* lorenzPoints = nullptr;  // the trajectory scaled by 0.1
int shellCount = 0;
Vec3* shellPoints = nullptr;   // on the sphere of radius 5

}  // namespace

// Takes 8000 frand values (two per shell point) without reseeding: the shell depends on
// every draw the initialisers before it made.
void scene4Init() {
    shellCount = 4000;
    lorenzCount = 5000;

    // Explicit Euler steps of 0.01 in float with sigma = 10, rho = 28, beta = 8/3. The
    // start point is not stored: element 0 is the first step.
    lorenzPoints = new Vec3[lorenzCount];
    const float sigmaStep = 0.099999994f;  // the float product 10 * 0.01f
    const float beta = 2.6666667f;
    float x = 0.03f, y = 0.08f, z = 0.01f;
    for (int k = 0; k < lorenzCount; k++) {
        float nx = (y - x) * sigmaStep + x;
        float ny = ((28.0f - z) * x - y) * 0.01f + y;
        float nz = (x * y - beta * z) * 0.01f + z;
        lorenzPoints[k] = Vec3(nx, ny, nz) * 0.1f;
        x = nx;
        y = ny;
        z = nz;
    }

    shellPoints = new Vec3[shellCount];
    for (int k = 0; k < shellCount; k++) shellPoints[k] = randomOnSphere(5.0f);
}

void scene4Render(float p) {
    float fade = sineEnvelope(p, 0.0f, 1.0f, 6.0f);

    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);

    // At p = 0 the eye sits on the look-at centre; nothing shows then (fade is 0).
    glLoadIdentity();
    gluLookAt(0.0, 0.0, (double)(-4.0f * p), 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(40.0f * p, 0.2f, 0.1f, -0.9f);

    glColor4f(0.0f, 0.0f, 0.0f, 0.5f * fade);
    glPointSize(2.0f);
    glBegin(GL_POINTS);
    for (int k = 0; k < shellCount; k++) {
        const Vec3& v = shellPoints[k];
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();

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
