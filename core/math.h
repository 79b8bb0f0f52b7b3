// Vectors, 3x3 matrices and complex numbers: plain single-precision values.
//
// Conventions: angles are radians; pi is the float constant PI_F = 3.141592, not the
// library's full-precision value; library functions (sin, cos, sqrt, ...) are taken in
// double and rounded back to float. Binary operators return a new value; compound
// assignments and normalize() change their left operand and return a copy of it.
// Mat3 is row-major and v * m applies the matrix to v (row i of m dotted with v).
#pragma once

#include <cmath>

constexpr float PI_F = 3.141592f;

// The library's double-precision functions of floats, rounded back to float.
inline float fsin(float x) { return (float)std::sin((double)x); }
inline float fcos(float x) { return (float)std::cos((double)x); }
inline float fsqrt(float x) { return (float)std::sqrt((double)x); }
inline float fatan(float x) { return (float)std::atan((double)x); }
inline float fatan2(float y, float x) { return (float)std::atan2((double)y, (double)x); }

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vec3 operator+(const Vec3& b) const { return Vec3(x + b.x, y + b.y, z + b.z); }
    Vec3 operator-(const Vec3& b) const { return Vec3(x - b.x, y - b.y, z - b.z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator+=(const Vec3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }

    // Sum of squares in float, square root in double.
    float length() const;
    // Divides this vector by its length; the zero vector stays zero.
    Vec3 normalize();
};

Vec3 cross(const Vec3& a, const Vec3& b);
// a * (1 - t) + b * t, with 1 - t formed first.
Vec3 lerp(const Vec3& a, const Vec3& b, float t);

struct Mat3 {
    float m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // row i is m[3i], m[3i+1], m[3i+2]

    // The transpose of Rz(c) * Ry(b) * Rx(a): v * m turns v by -c about z, then by
    // -b about y, then by -a about x.
    Mat3 setRotation(float a, float b, float c);
    Mat3 setDiagonal(float a, float b, float c);
};

Vec3 operator*(const Vec3& v, const Mat3& m);
Vec3 operator*=(Vec3& v, const Mat3& m);

struct Complex {
    float re = 0.0f, im = 0.0f;

    Complex() = default;
    Complex(float re_, float im_) : re(re_), im(im_) {}

    Complex operator+(const Complex& b) const { return Complex(re + b.re, im + b.im); }
    Complex operator-(const Complex& b) const { return Complex(re - b.re, im - b.im); }
    Complex operator*(float s) const { return Complex(re * s, im * s); }
    Complex operator*(const Complex& b) const {
        return Complex(re * b.re - im * b.im, re * b.im + im * b.re);
    }
    // Guarded quotient: a divisor of squared modulus below 0.00001 (or NaN) gives
    // (1000000, 1000000), so a vanishing derivative throws a point far away instead of
    // producing infinities.
    Complex operator/(const Complex& b) const;

    // atan(im / re): one-argument arctangent, so z and -z share an angle.
    float arg() const;
};
