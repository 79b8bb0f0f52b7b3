// Scene 11: four morphing point fractals, one per quarter of the window.
//
// Each frame regenerates one cloud of 50000 points by a chaos game from (0, 0), with
// parameters drifting with the quarter's progress q, in a plane that turns slowly in
// depth and spins about the view axis. The random sources are part of the picture: the
// similarity maps continue the shared frand stream, the Mobius and fold maps reseed the
// C-library-compatible cRand from q every frame (a still cloud that morphs), and the
// Julia set continues cRand's sequence from frame to frame (a shimmering one).
#include <GL/gl.h>

#include <cmath>

#include "core/crandom.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "scenes/scenes.h"

namespace {

constexpr int pointCount = 50000;

// Three similarity maps picked by frand with drifting weights.
void drawSimilarityDust(float q) {
    float alpha = sineEnvelope(q, 0.0f, 1.0f, 3.0f);
    glPointSize(2.0f);
    float s = sineEnvelope(q, 0.0f, 2.0f, 1.0f);
    float scale = 3.0f * fsin(s * PI_F * 0.5f) + 2.0f;  // 2 to 5
    float E = 1.7320508f * (0.335f * q + 0.8f);
    float D = 0.4f * q + 1.85f;
    float T1 = 0.333333f;
    float T2 = 0.333333f * (0.4f * q + 1.8f);

    glBegin(GL_POINTS);
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < pointCount; i++) {
        float r = frand();
        float nx, ny;
        if (r < T1) {
            nx = (x + y / E) / D;
            ny = (x / E - y) / D;
        } else if (r < T2) {
            nx = (x - y / E) / D + 0.5f;
            ny = (-x / E - y) / D + 1.0f / (2.0f * E);
        } else {
            nx = (x + y / E) / D + 1.0f;
            ny = (y - x / E) / D;
        }
        x = nx;
        y = ny;
        glVertex3f(scale * x - 3.5f, scale * y - 1.0f, 0.0f);
    }
    glEnd();
}

// Three fractional-linear maps k (1 + a z) / (b - z) of z, z w and (z w)^2, with w the
// cube root of unity at 120 degrees.
void drawMobiusDust(float q) {
    float alpha = sineEnvelope(q, 0.0f, 1.0f, 3.0f);
    cSrand((unsigned)(int)(16100.0f * q));
    glPointSize(2.0f);
    float a = 0.6320508f - 0.15f * fcos(1.4f * PI_F * q);
    float b = 2.8320508f - 0.15f * fsin(1.4f * PI_F * q);
    Complex w(fcos(2.0943947f), fsin(2.0943947f));
    float k = 1.2247449f;
    float scale = 3.0f * q + 8.0f;

    glBegin(GL_POINTS);
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    Complex z(0.0f, 0.0f);
    for (int i = 0; i < pointCount; i++) {
        Complex v = z;
        switch (cRand() % 3) {
        case 1:
            v = z * w;
            break;
        case 2:
            v = (z * w) * (z * w);
            break;
        }
        z = (Complex(1.0f, 0.0f) + v * a) * k / (Complex(b, 0.0f) - v);
        glVertex3f(scale * z.re - 4.0f, scale * z.im, 0.0f);
    }
    glEnd();
}

// Julia set of z * z + c by inverse iteration: z' = +-sqrt(z - c), the negative root
// with probability threshold. Does not reseed cRand.
void drawJuliaDust(float q) {
    Complex c(0.1f * fcos(16.0f * q) - 0.75f, 0.14f * fsin(14.0f * q) + 0.23f);
    float threshold = 0.1f * fcos(14.0f * q) + 0.87f;  // 0.77 to 0.97
    float alpha = sineEnvelope(q, 0.0f, 1.0f, 1.0f);
    glPointSize(3.0f);
    float scale = 3.5f - q;

    glBegin(GL_POINTS);
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    Complex z(0.0f, 0.0f);
    for (int i = 0; i < pointCount; i++) {
        Complex d = z - c;
        float radius = fsqrt(d.re * d.re + d.im * d.im);
        float angle = fatan2(d.im, d.re);
        float u = (float)(cRand() % 10000) / 10000.0f;
        float sign = threshold < u ? 1.0f : -1.0f;
        z = Complex(fcos(angle / 2.0f), fsin(angle / 2.0f)) * (sign * fsqrt(radius));
        glVertex3f(scale * z.re, scale * z.im, 0.0f);
    }
    glEnd();
}

// Four polar folding maps. rho is always the distance from the origin, also in the maps
// whose angle is measured from another centre.
void drawFoldDust(float q) {
    float alpha = sineEnvelope(q, 0.0f, 1.0f, 3.0f);
    cSrand((unsigned)(int)(16100.0f * q));
    glPointSize(2.0f);
    float K = 2.3f - 0.4f * q;
    float m = (1.0f - q) * fcos(20.0f * q) + q;
    float a = 0.4f * m + 0.4f;
    float B = 3.0f * 0.8660254f * q;

    glBegin(GL_POINTS);
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    float X = 0.0f, Y = 0.0f;
    for (int i = 0; i < pointCount; i++) {
        float rho = fsqrt(X * X + Y * Y);
        float t, nx, ny;
        switch (cRand() % 4) {
        case 0:
            t = fatan2(Y, X - 1.0f);
            nx = -rho * fcos(t) / K;
            ny = -rho * fsin(t) / K + 1.0f;
            break;
        case 1:
            t = fatan2(Y - B, X + a);
            nx = -rho * fsin(t) / K + B;
            ny = -rho * fcos(t) / K - a;
            break;
        case 2:
            t = fatan2(Y + B, X + a);
            nx = -rho * fsin(t) / K - B;
            ny = -rho * fcos(t) / K - a;
            break;
        default:
            t = fatan2(Y, X);
            nx = -rho * fsin(t) / K;
            ny = -rho * fcos(t) / K;
            break;
        }
        X = nx;
        Y = ny;
        glVertex3f(X + 0.5f, Y + 0.5f, 0.0f);
    }
    glEnd();
}

}  // namespace

void scene11Init() {}

void scene11Render(float p) {
    float q1 = linearStep(p, 0.0f, 0.25f);
    float q2 = linearStep(p, 0.25f, 0.5f);
    float q3 = linearStep(p, 0.5f, 0.75f);
    float q4 = linearStep(p, 0.75f, 1.0f);

    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -8.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glRotatef(30.0f * p, 1.0f, 1.0f, 0.3f);

    // At most one fractal; none within 0.001 of a quarter boundary, but the last
    // quarter draws up to just below p = 1. Texturing and fog stay as scene 10 left
    // them (off).
    if (q1 > 0.001f && q1 < 0.999f) {
        glRotatef(160.0f * p, 0.0f, 0.0f, 1.0f);
        drawSimilarityDust(q1);
    } else if (q2 > 0.001f && q2 < 0.999f) {
        glRotatef(160.0f * p - 40.0f, 0.0f, 0.0f, 1.0f);
        drawMobiusDust(q2);
    } else if (q3 > 0.001f && q3 < 0.999f) {
        glRotatef(160.0f * p + 60.0f, 0.0f, 0.0f, 1.0f);
        drawJuliaDust(q3);
    } else if (q4 > 0.001f && q4 < 1.0f) {
        glRotatef(160.0f * p + 60.0f, 0.0f, 0.0f, 1.0f);
        drawFoldDust(q4);
    }
}

void scene11Release() {}
