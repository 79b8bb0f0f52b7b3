// Scene 3: a halftone Newton fractal. Every frame, seven Newton-like steps carry each
// point of a 100 x 100 grid over [0, 1.98]^2 of the complex plane; the angle where it
// lands sets the size of its translucent black square. Four quarters of the window
// each run their own step function and fade out and in at their boundaries.
#include <GL/gl.h>
#include <GL/glu.h>

#include "core/math.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "scenes/scene03.h"
#include "scenes/scenes.h"

namespace {

constexpr int gridSize = 100;
constexpr int stepsPerCell = 7;

// arg() * 0.2 of each cell's final point, index row * 100 + column; written by the
// compute pass and read by the draw pass of the same frame.
float* newtonGrid = nullptr;

// Seven steps from every grid point; a template so the step inlines into the loop.
template <Complex (*step)(Complex, float)>
void computeGrid(float s) {
    for (int i = 0; i < gridSize; i++) {
        float y = (float)i / 100.0f;
        for (int j = 0; j < gridSize; j++) {
            float x = (float)j / 100.0f;
            Complex z(x + x, y + y);
            for (int k = 0; k < stepsPerCell; k++) z = step(z, s);
            newtonGrid[i * gridSize + j] = z.arg() * 0.2f;
        }
    }
}

}  // namespace

// Each step returns z - N(z) / D(z) with the guarded quotient, so a vanishing D throws
// the point to about (-1e6, -1e6) and the iteration goes on from there. The grouping of
// the sums is part of the picture.

// A true Newton step on -2z^4 + z^3 + z^2 - 2z - 15s.
Complex newtonStep1(Complex z, float s) {
    Complex z2 = z * z;
    Complex z3 = z2 * z;
    Complex z4 = z3 * z;
    Complex n = (((z4 * -2.0f + z3) + z2) + z * -2.0f) - Complex(15.0f * s, 0.0f);
    Complex d = ((z3 * -8.0f + z2 * 3.0f) + z * 2.0f) - Complex(2.0f, 0.0f);
    return z - n / d;
}

Complex newtonStep2(Complex z, float s) {
    Complex z2 = z * z;
    Complex z3 = z2 * z;
    Complex n = z3 * (s * 3.0f + 1.0f) - Complex(1.0f, 0.0f);
    Complex d = z2 * 3.0f;
    return z - n / d;
}

Complex newtonStep3(Complex z, float s) {
    Complex z2 = z * z;
    Complex z3 = z2 * z;
    Complex z4 = z3 * z;
    Complex n = (z4 + z3) - Complex(1.0f, 0.0f);
    Complex d = ((z3 * 4.0f) * (s - 0.5f)) * 2.0f + z2 * 3.0f;
    return z - n / d;
}

Complex newtonStep4(Complex z, float s) {
    Complex z2 = z * z;
    Complex z3 = z2 * z;
    Complex n = ((z3 + z2 * 2.0f) + z) + Complex(3.0f, 25.0f * s);
    Complex d = (z2 * 3.0f + z * 4.0f) + Complex((s * 6.0f + 1.0f) - 0.75f, 0.0f);
    return z - n / d;
}

void scene3Init() {
    newtonGrid = new float[gridSize * gridSize]();
}

void scene3Render(float p) {
    float fade = sineEnvelope(p, 0.0f, 1.0f, 6.0f);

    // The eye looks along +z, so the real axis runs from right to left on the screen.
    glLoadIdentity();
    gluLookAt(0.0, 0.0, -160.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(30.0f * p, 0.2f, 0.1f, 0.54f);

    useInk();
    glDisable(GL_DEPTH_TEST);

    // Quarters of 7 s; a boundary belongs to the earlier quarter, where its envelope is 0.
    float e;
    if (p <= 0.25f) {
        e = sineEnvelope(p, 0.0f, 0.25f, 8.0f);
        computeGrid<newtonStep1>(4.0f * p);
    } else if (p <= 0.5f) {
        e = sineEnvelope(p, 0.25f, 0.5f, 8.0f);
        computeGrid<newtonStep2>((p - 0.5f) * 7.0f + 1.0f);
    } else if (p <= 0.75f) {
        e = sineEnvelope(p, 0.5f, 0.75f, 8.0f);
        computeGrid<newtonStep3>((p - 0.75f) * 3.0f + 0.5f);
    } else {
        e = p <= 1.0f ? sineEnvelope(p, 0.75f, 1.0f, 8.0f) : 0.0f;
        computeGrid<newtonStep4>(p);
    }

    // Cells 1.3 apart over a 130 x 130 square; the half-size h runs from about -0.585
    // to 0.985, so neighbours overlap above 0.65 and a negative h mirrors the corners.
    glBegin(GL_QUADS);
    glColor4f(0.0f, 0.0f, 0.0f, e * fade);
    for (int a = 0; a < gridSize; a++) {
        for (int b = 0; b < gridSize; b++) {
            Vec3 c = Vec3((float)b / 100.0f - 0.5f, (float)a / 100.0f - 0.5f, 0.0f) * 130.0f;
            float h = newtonGrid[a * gridSize + b] * -2.5f + 0.2f;
            Vec3 v0 = c + Vec3(-h, -h, 0.0f);
            Vec3 v1 = c + Vec3(h, -h, 0.0f);
            Vec3 v2 = c + Vec3(h, h, 0.0f);
            Vec3 v3 = c + Vec3(-h, h, 0.0f);
            glVertex3f(v0.x, v0.y, v0.z);
            glVertex3f(v1.x, v1.y, v1.z);
            glVertex3f(v2.x, v2.y, v2.z);
            glVertex3f(v3.x, v3.y, v3.z);
        }
    }
    glEnd();
}

void scene3Release() {
    delete[] newtonGrid;
    newtonGrid = nullptr;
}
