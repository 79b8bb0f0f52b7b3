/*
 * Pins down the arithmetic of the vector, matrix and complex types, including what they return on
 * zero, tiny and NaN input. Results that float arithmetic can hit exactly are compared with exact
 * equality; rotations, whose sines and cosines are rounded, get a tolerance. The matrix tests
 * build on each other: quarter turns fix the direction of each axis, then a combined rotation is
 * held against a separate double precision calculation that fixes the storage layout and the order
 * of the turns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "core/math.h"

namespace {

// Exact equality: -0.0f passes for 0.0f, but a NaN component fails.
void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// Compound assignments and normalize hand back a copy, never a reference.
Vec3 probe;
Mat3 probeMatrix;
// decltype does not evaluate its operand, so the probes are never changed. A reference result
// would give Vec3& and stop the build.
static_assert(std::is_same_v<decltype(probe += probe), Vec3>);
static_assert(std::is_same_v<decltype(probe *= probeMatrix), Vec3>);
static_assert(std::is_same_v<decltype(probe.normalize()), Vec3>);
static_assert(std::is_same_v<decltype(probeMatrix.setRotation(0, 0, 0)), Mat3>);

}  // namespace

TEST(Vec3, OperatorsMakeNewValuesAndCompoundAssignmentChangesItsOperand) {
    Vec3 zero;
    expectVec(zero, 0.0f, 0.0f, 0.0f);
    Vec3 a(1.0f, 2.0f, 3.0f), b(0.5f, -4.0f, 8.0f);
    expectVec(a + b, 1.5f, -2.0f, 11.0f);
    expectVec(a - b, 0.5f, 6.0f, -5.0f);
    expectVec(a * -2.0f, -2.0f, -4.0f, -6.0f);
    expectVec(a, 1.0f, 2.0f, 3.0f);
    // Both the changed operand and the returned copy are checked, since either could be wrong
    // alone.
    Vec3 sum = (a += b);
    expectVec(a, 1.5f, -2.0f, 11.0f);
    expectVec(sum, 1.5f, -2.0f, 11.0f);
}

TEST(Vec3, CrossProducts) {
    struct Case { Vec3 a, b, expected; };
    // The third case swaps the operands of the first, which flips the sign. The last uses every
    // component: (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.z);
        expectVec(cross(c.a, c.b), c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(Vec3, LengthAndNormalize) {
    EXPECT_EQ(Vec3(3, 0, 4).length(), 5.0f);
    EXPECT_EQ(Vec3(1, -2, 2).length(), 3.0f);

    Vec3 v(3, 0, 4);
    Vec3 n = v.normalize();
    expectVec(v, 0.6f, 0.0f, 0.8f);
    expectVec(n, 0.6f, 0.0f, 0.8f);

    Vec3 zero;
    expectVec(zero.normalize(), 0.0f, 0.0f, 0.0f);
    expectVec(zero, 0.0f, 0.0f, 0.0f);

    // The squares are summed in float, so a tiny vector has length 0 and normalize
    // leaves it as it is while returning zero.
    Vec3 tiny(1e-30f, 0, 0);
    // 1e-30 squared is 1e-60, far below the smallest float, so the sum is 0. Unlike the zero
    // vector above, this input tells the returned zero apart from the untouched operand.
    EXPECT_EQ(tiny.length(), 0.0f);
    expectVec(tiny.normalize(), 0.0f, 0.0f, 0.0f);
    expectVec(tiny, 1e-30f, 0.0f, 0.0f);
}

TEST(Vec3, LerpWeighsBothEndsSoTheEndsAreExact) {
    // Floats near 1e8 are 8 apart, so b.x - a.x rounds to -1e8 and adding a.x back would give 0
    // instead of 0.3.
    Vec3 a(1e8f, -3.0f, 7.0f), b(0.3f, 2.0f, -1e-3f);
    expectVec(lerp(a, b, 0.0f), a.x, a.y, a.z);
    // a + (b - a) * t would lose b.x = 0.3 against 1e8 here.
    expectVec(lerp(a, b, 1.0f), b.x, b.y, b.z);
    // Weights 0.75 and 0.25: for z, 0.75 * -8 + 0.25 * 8 = -4.
    expectVec(lerp(Vec3(0, 4, -8), Vec3(4, 0, 8), 0.25f), 1.0f, 3.0f, -4.0f);
}

TEST(Mat3, DefaultIsZeroAndDiagonalOverwritesEverything) {
    Mat3 m;
    for (float e : m.m) EXPECT_EQ(e, 0.0f);
    // Fills the off-diagonal entries first. A vector of ones then adds each of them into the
    // result, so any that setDiagonal left behind would spoil 2, 3, 4.
    m.setRotation(0.3f, 0.4f, 0.5f);
    Mat3 copy = m.setDiagonal(2, 3, 4);
    expectVec(Vec3(1, 1, 1) * m, 2.0f, 3.0f, 4.0f);
    expectVec(Vec3(1, 1, 1) * copy, 2.0f, 3.0f, 4.0f);
    expectVec(Vec3(0, 5, 0) * m, 0.0f, 15.0f, 0.0f);
}

TEST(Mat3, RotationsOfQuarterTurns) {
    struct Case { float a, b, c; Vec3 in, out; };
    // In float this is not exactly a quarter turn, so its cosine is a tiny nonzero number and the
    // results are compared within 1e-6.
    const float q = PI_F / 2.0f;
    // With the vector on the left, a positive angle turns the opposite way from the usual column
    // form: a quarter turn about z takes x to -y, not to +y.
    const Case cases[] = {
        {0, 0, 0, {1, 2, 3}, {1, 2, 3}},
        {0, 0, q, {1, 0, 0}, {0, -1, 0}},
        {q, 0, 0, {0, 1, 0}, {0, 0, -1}},
        {0, q, 0, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        Mat3 m;
        m.setRotation(c.a, c.b, c.c);
        Vec3 r = c.in * m;
        EXPECT_NEAR(r.x, c.out.x, 1e-6);
        EXPECT_NEAR(r.y, c.out.y, 1e-6);
        EXPECT_NEAR(r.z, c.out.z, 1e-6);
    }
    Mat3 identity;
    identity.setRotation(0, 0, 0);
    // With zero angles the sines are 0 and the cosines 1, so the identity must come out exactly.
    const float expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) EXPECT_EQ(identity.m[i], expected[i]) << i;
}

TEST(Mat3, RotationIsTheTransposeOfRzRyRxAndTurnsZThenYThenX) {
    // Three different nonzero angles of mixed sign, so a swapped axis, a wrong order or a lost
    // sign changes the result.
    const double a = 0.3, b = -0.7, c = 1.1;
    // The reference turns write o while still reading v, so input and output must be different
    // arrays; hence t1, t2 and t3.
    auto rx = [](double t, const double v[3], double o[3]) {
        o[0] = v[0];
        o[1] = std::cos(t) * v[1] - std::sin(t) * v[2];
        o[2] = std::sin(t) * v[1] + std::cos(t) * v[2];
    };
    auto ry = [](double t, const double v[3], double o[3]) {
        o[0] = std::cos(t) * v[0] + std::sin(t) * v[2];
        o[1] = v[1];
        o[2] = -std::sin(t) * v[0] + std::cos(t) * v[2];
    };
    auto rz = [](double t, const double v[3], double o[3]) {
        o[0] = std::cos(t) * v[0] - std::sin(t) * v[1];
        o[1] = std::sin(t) * v[0] + std::cos(t) * v[1];
        o[2] = v[2];
    };
    Mat3 m;
    Mat3 copy = m.setRotation((float)a, (float)b, (float)c);
    for (int col = 0; col < 3; col++) {
        // Column col of Rz(c) Ry(b) Rx(a) is that product applied to the unit vector.
        double e[3] = {0, 0, 0}, t1[3], t2[3], t3[3];
        e[col] = 1;
        rx(a, e, t1);
        ry(b, t1, t2);
        rz(c, t2, t3);
        for (int k = 0; k < 3; k++) {
            // Column col of the product lies in the three consecutive entries from 3 * col, so a
            // vector times m takes its dot product with each column, which is the transpose at
            // work.
            EXPECT_NEAR(m.m[3 * col + k], t3[k], 1e-6) << col << " " << k;
            EXPECT_EQ(copy.m[3 * col + k], m.m[3 * col + k]);
        }
    }
    double v[3] = {0.2, -1.5, 2.5}, t1[3], t2[3], t3[3];
    // The transpose of a rotation is its inverse, so Rz Ry Rx is undone from the left: z first,
    // then y, then x, each by the negated angle.
    rz(-c, v, t1);
    ry(-b, t1, t2);
    rx(-a, t2, t3);
    Vec3 in((float)v[0], (float)v[1], (float)v[2]);
    Vec3 product = in * m;
    Vec3 stored = in;
    Vec3 returned = (stored *= m);
    for (const Vec3& r : {product, stored, returned}) {
        EXPECT_NEAR(r.x, t3[0], 1e-5);
        EXPECT_NEAR(r.y, t3[1], 1e-5);
        EXPECT_NEAR(r.z, t3[2], 1e-5);
    }
    // The binary and the compound product must agree to the last bit, not just within the
    // tolerance.
    expectVec(stored, product.x, product.y, product.z);
}

TEST(Complex, ArithmeticAndGuardedDivision) {
    Complex i(0, 1);
    Complex sq = i * i;
    EXPECT_EQ(sq.re, -1.0f);
    EXPECT_EQ(sq.im, 0.0f);
    Complex s = Complex(1.5f, -2.0f) * 2.0f;
    EXPECT_EQ(s.re, 3.0f);
    EXPECT_EQ(s.im, -4.0f);
    Complex sum = Complex(1, 2) + Complex(3, -5), diff = Complex(1, 2) - Complex(3, -5);
    EXPECT_EQ(sum.re, 4.0f);
    EXPECT_EQ(sum.im, -3.0f);
    EXPECT_EQ(diff.re, -2.0f);
    EXPECT_EQ(diff.im, 7.0f);

    // Squared moduli on either side of the 0.00001 guard: 0x1.9e7c6ep-9 squares to
    // exactly 0.00001f, the float just below it to less.
    const float atGuard = 0x1.9e7c6ep-9f, belowGuard = 0x1.9e7c6cp-9f;
    // Confirms that the two constants really lie on either side of the guard in float before the
    // cases rely on them.
    ASSERT_EQ(atGuard * atGuard, 0.00001f);
    ASSERT_LT(belowGuard * belowGuard, 0.00001f);
    struct Case { Complex a, b; float re, im; };
    // A divisor whose squared modulus is below the guard gives 1000000 in both parts: 0.002
    // squared is 0.000004, while 0.004 squared is 0.000016 and divides normally to 250. A NaN
    // divisor must also end in the guarded branch, although every ordered comparison with NaN is
    // false. (3 + 4i) / (1 + 2i) = (11 - 2i) / 5.
    const Case cases[] = {
        {{1, 0}, {0, 0}, 1000000.0f, 1000000.0f},
        {{1, 0}, {0.002f, 0}, 1000000.0f, 1000000.0f},
        {{1, 0}, {0, belowGuard}, 1000000.0f, 1000000.0f},
        {{1, 0}, {NAN, 0}, 1000000.0f, 1000000.0f},
        {{1, 0}, {0.004f, 0}, 250.0f, 0.0f},
        {{3, 4}, {1, 2}, 2.2f, -0.4f},
        {{0, 1}, {0, 1}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.re << "," << c.b.im);
        Complex q = c.a / c.b;
        EXPECT_FLOAT_EQ(q.re, c.re);
        EXPECT_FLOAT_EQ(q.im, c.im);
    }
    // A squared modulus equal to the guard still divides; only smaller ones are caught.
    Complex q = Complex(0, 1) / Complex(atGuard, 0);
    EXPECT_FLOAT_EQ(q.re, 0.0f);
    EXPECT_FLOAT_EQ(q.im, atGuard / 0.00001f);
}

TEST(Complex, ArgIsTheOneArgumentArctangent) {
    const float quarter = (float)std::atan(1.0);
    const float half = (float)(M_PI / 2);
    struct Case { Complex z; float angle; };
    // The angle is atan(im / re), so opposite points share it: (-1, -1) gives the same quarter as
    // (1, 1). With re = 0 the quotient is infinite and the arctangent gives plus or minus half.
    // EXPECT_EQ does not tell -0.0f from 0.0f.
    const Case cases[] = {
        {{1, 1}, quarter},   {{-1, -1}, quarter}, {{-1, 1}, -quarter}, {{1, -1}, -quarter},
        {{0, 1}, half},      {{0, -1}, -half},    {{-2, 0}, -0.0f},    {{3, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z.re << "," << c.z.im);
        EXPECT_EQ(c.z.arg(), c.angle);
    }
}
