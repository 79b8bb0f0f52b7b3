#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <complex>

#include "core/math.h"
#include "core/random.h"
#include "scenes/scene03.h"
#include "scenes/scenes.h"
#include "tests/standins/fakegl.h"

namespace {

using Step = Complex (*)(Complex, float);
using Cd = std::complex<double>;

class Scene3 : public ::testing::Test {
protected:
    void SetUp() override {
        scene3Init();
        fakegl::reset();
    }
    void TearDown() override { scene3Release(); }
};

// Half-size of cell (a, b) as drawn: its first two corners are C + (-h, -h) and C + (h, -h).
float drawnHalfSize(int a, int b) {
    const fakegl::Primitive& quads = fakegl::primitives().at(0);
    size_t first = (size_t)(a * 100 + b) * 4;
    return (quads.vertices[first + 1].x - quads.vertices[first].x) * 0.5f;
}

// A vanishing denominator does not divide: the quotient is (1e6, 1e6) and the point jumps.
TEST_F(Scene3, VanishingDenominatorThrowsThePointFarAway) {
    struct Case {
        Step step;
        Complex z;
        float s;
    };
    for (Case c : {Case{newtonStep2, Complex(0.0f, 0.0f), 0.3f},
                   Case{newtonStep3, Complex(0.0f, 0.0f), 0.4f},
                   Case{newtonStep3, Complex(0.01f, 0.0f), 0.5f},  // D = 3z^2 = 0.0003
                   Case{newtonStep4, Complex(0.0f, 0.0f), -1.0f / 24.0f}}) {
        Complex r = c.step(c.z, c.s);
        EXPECT_FLOAT_EQ(r.re, c.z.re - 1000000.0f);
        EXPECT_FLOAT_EQ(r.im, c.z.im - 1000000.0f);
    }
}

// Away from the guard each step is z - N(z) / D(z) of its table row, checked against the
// same polynomials in double precision.
TEST_F(Scene3, StepsFollowTheirPolynomials) {
    struct Case {
        Step step;
        Cd (*n)(Cd, double);
        Cd (*d)(Cd, double);
    };
    const Case cases[4] = {
        {newtonStep1,
         [](Cd z, double s) {
             return -2.0 * std::pow(z, 4) + std::pow(z, 3) + z * z - 2.0 * z - 15.0 * s;
         },
         [](Cd z, double) { return -8.0 * std::pow(z, 3) + 3.0 * z * z + 2.0 * z - 2.0; }},
        {newtonStep2, [](Cd z, double s) { return (3.0 * s + 1.0) * std::pow(z, 3) - 1.0; },
         [](Cd z, double) { return 3.0 * z * z; }},
        {newtonStep3, [](Cd z, double) { return std::pow(z, 4) + std::pow(z, 3) - 1.0; },
         [](Cd z, double s) { return 8.0 * (s - 0.5) * std::pow(z, 3) + 3.0 * z * z; }},
        {newtonStep4,
         [](Cd z, double s) { return std::pow(z, 3) + 2.0 * z * z + z + Cd(3.0, 25.0 * s); },
         [](Cd z, double s) { return 3.0 * z * z + 4.0 * z + (6.0 * s + 1.0 - 0.75); }},
    };
    const Complex points[3] = {Complex(0.7f, 1.3f), Complex(-1.1f, 0.4f), Complex(1.9f, -0.2f)};
    for (int k = 0; k < 4; k++) {
        for (const Complex& z : points) {
            SCOPED_TRACE(testing::Message() << "step " << k + 1 << " z " << z.re << "," << z.im);
            const float s = 0.8f;
            Cd zd(z.re, z.im);
            Cd expected = zd - cases[k].n(zd, s) / cases[k].d(zd, s);
            Complex r = cases[k].step(z, s);
            EXPECT_NEAR(r.re, expected.real(), 1e-4 * (1.0 + std::abs(expected)));
            EXPECT_NEAR(r.im, expected.imag(), 1e-4 * (1.0 + std::abs(expected)));
        }
    }
}

// A quarter's end belongs to it: p = 0.25 still runs step 1, the next float above it step 2.
// Every cell's drawn square must match seven steps of the expected function.
TEST_F(Scene3, QuarterBoundariesPickTheEarlierStep) {
    struct Case {
        float p;
        Step step;
        float s;
    };
    const float after = std::nextafter(0.25f, 1.0f);
    for (Case c : {Case{0.25f, newtonStep1, 1.0f},
                   Case{after, newtonStep2, (after - 0.5f) * 7.0f + 1.0f},
                   Case{0.5f, newtonStep2, 1.0f}, Case{0.75f, newtonStep3, 0.5f},
                   Case{1.0f, newtonStep4, 1.0f}}) {
        SCOPED_TRACE(c.p);
        fakegl::reset();
        scene3Render(c.p);
        int compared = 0, mismatched = 0;
        for (int a = 0; a < 100; a++) {
            for (int b = 0; b < 100; b++) {
                float x = (float)b / 100.0f, y = (float)a / 100.0f;
                Complex z(x + x, y + y);
                for (int k = 0; k < 7; k++) z = c.step(z, c.s);
                float expected = z.arg() * 0.2f * -2.5f + 0.2f;
                float drawn = drawnHalfSize(a, b);
                if (std::isnan(expected) || std::isnan(drawn)) continue;
                compared++;
                if (std::fabs(drawn - expected) > 1e-4f) mismatched++;
            }
        }
        EXPECT_GT(compared, 9000);
        EXPECT_EQ(mismatched, 0);
    }
}

// One Begin/End of 10000 quads; the alpha is the quarter envelope times the scene fade,
// zero at every quarter boundary and at both ends, one in the middle of each quarter.
TEST_F(Scene3, QuarterEnvelopes) {
    struct Case {
        float p;
        float alpha;
    };
    for (Case c : {Case{0.0f, 0.0f}, Case{0.125f, 1.0f}, Case{0.25f, 0.0f}, Case{0.375f, 1.0f},
                   Case{0.5f, 0.0f}, Case{0.625f, 1.0f}, Case{0.75f, 0.0f}, Case{0.875f, 1.0f},
                   Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(c.p);
        fakegl::reset();
        scene3Render(c.p);
        ASSERT_EQ(fakegl::primitives().size(), 1u);
        const fakegl::Primitive& quads = fakegl::primitives()[0];
        EXPECT_EQ(quads.mode, (GLenum)GL_QUADS);
        EXPECT_EQ(quads.vertices.size(), 40000u);
        EXPECT_TRUE(quads.blend);
        EXPECT_FALSE(quads.depthTest);
        EXPECT_FLOAT_EQ(quads.vertices[0].a, c.alpha);
        EXPECT_FLOAT_EQ(quads.vertices[39999].a, c.alpha);
    }
}

}  // namespace
