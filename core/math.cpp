/*
 * Does the arithmetic for the vector, matrix and complex types in float, passing through double
 * only inside the library calls. The operations that change an operand write it first and then
 * return a copy, so changing the result does not touch the operand.
 */
#include "core/math.h"

#include <cmath>

float Vec3::length() const {
    float sum = x * x + y * y + z * z;
    return fsqrt(sum);
}

Vec3 Vec3::normalize() {
    float l = length();
    // Without this test a zero vector would divide 0 by 0 and become NaN.
    if (l == 0.0f) return Vec3();
    x = x / l;
    y = y / l;
    z = z / l;
    return *this;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    float u = 1.0f - t;
    return a * u + b * t;
}

Mat3 Mat3::setRotation(float a, float b, float c) {
    float sa = fsin(a);
    float ca = fcos(a);
    float sb = fsin(b);
    float cb = fcos(b);
    float sc = fsin(c);
    float cc = fcos(c);
    // With a = b = 0 the first two rows are (cos c, sin c, 0) and (-sin c, cos c, 0), so (1, 0, 0)
    // * m gives (cos c, -sin c, 0).
    m[0] = cb * cc;
    m[1] = cb * sc;
    m[2] = -sb;
    m[3] = sa * sb * cc - ca * sc;
    m[4] = sa * sb * sc + ca * cc;
    m[5] = sa * cb;
    m[6] = ca * sb * cc + sa * sc;
    m[7] = ca * sb * sc - sa * cc;
    m[8] = ca * cb;
    return *this;
}

Mat3 Mat3::setDiagonal(float a, float b, float c) {
    for (float& e : m) e = 0.0f;
    m[0] = a;
    m[4] = b;
    m[8] = c;
    return *this;
}

Vec3 operator*(const Vec3& v, const Mat3& m) {
    return Vec3(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z,
                m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
                m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z);
}

Vec3 operator*=(Vec3& v, const Mat3& m) {
    // The product is a complete temporary before the assignment, so all three rows use the old v.
    v = v * m;
    return v;
}

Complex Complex::operator/(const Complex& b) const {
    float d = b.re * b.re + b.im * b.im;
    // The negated >= also catches a NaN d, which d < 0.00001f would let through. A divisor of
    // (0.003, 0) has d = 0.000009 and is caught.
    if (!(d >= 0.00001f)) return Complex(1000000.0f, 1000000.0f);
    float k = 1.0f / d;
    // This multiplies by the conjugate of b over d: 1 / i has d = 1 and gives (0, -1).
    return Complex((b.re * re + b.im * im) * k, (b.re * im - b.im * re) * k);
}

float Complex::arg() const {
    return fatan(im / re);
}
