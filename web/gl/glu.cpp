// GLU: gluPerspective and gluLookAt as GLU computes them (in double, the look-at's
// vectors in float), and gluBuild2DMipmaps with GLU's box filter scaling an image to the
// nearest powers of two.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "web/gl/gl_state.h"

namespace fixedgl {

namespace {

// GLU's image scaling: the box filter gluBuild2DMipmaps uses for bytes.
void scaleImage(int components, int widthIn, int heightIn, const GLubyte* in, int widthOut,
                int heightOut, GLubyte* out) {
    // Each output pixel covers a window of convx by convy input texels. The window's edges are
    // kept as a texel index plus a fraction (lowxInt + lowxFloat to highxInt + highxFloat, the
    // same for y). Texels are summed by the area the window covers of them, and the sum is divided
    // by the window's area.
    const int group = components, rowSize = widthIn * components;
    float convy = (float)heightIn / (float)heightOut;
    float convx = (float)widthIn / (float)widthOut;
    // The step is split into whole texels and a remainder: 640 to 512 gives 1.25, so 1 and 0.25.
    int convyInt = (int)std::floor(convy);
    float convyFloat = convy - (float)convyInt;
    int convxInt = (int)std::floor(convx);
    float convxFloat = convx - (float)convxInt;
    float area = convx * convy;
    int lowyInt = 0, highyInt = convyInt;
    float lowyFloat = 0.0f, highyFloat = convyFloat;
    auto at = [&](int x, int y, int k) { return (float)in[y * rowSize + x * group + k]; };
    for (int i = 0; i < heightOut; i++) {
        // at() reads row highyInt even when its weight is 0, and row heightIn would lie past the
        // image.
        if (highyInt >= heightIn) highyInt = heightIn - 1;
        int lowxInt = 0, highxInt = convxInt;
        float lowxFloat = 0.0f, highxFloat = convxFloat;
        for (int j = 0; j < widthOut; j++) {
            float totals[4] = {0, 0, 0, 0};
            for (int k = 0; k < components; k++) {
                float t = 0.0f;
                // The window crosses both a row and a column border: corners are weighted by two
                // fractions, edges by one. Scaling 5x5 to 4x4, the first window weighs its four
                // texels 1, 0.25, 0.25 and 0.0625, which add up to the area 1.5625.
                if (highyInt > lowyInt && highxInt > lowxInt) {
                    float yPercent = 1.0f - lowyFloat;
                    t += at(lowxInt, lowyInt, k) * (yPercent * (1.0f - lowxFloat));
                    for (int l = lowxInt + 1; l < highxInt; l++) t += at(l, lowyInt, k) * yPercent;
                    t += at(highxInt, lowyInt, k) * (yPercent * highxFloat);
                    yPercent = highyFloat;
                    t += at(lowxInt, highyInt, k) * (yPercent * (1.0f - lowxFloat));
                    for (int l = lowxInt + 1; l < highxInt; l++) t += at(l, highyInt, k) * yPercent;
                    t += at(highxInt, highyInt, k) * (yPercent * highxFloat);
                    for (int m = lowyInt + 1; m < highyInt; m++) {
                        t += at(lowxInt, m, k) * (1.0f - lowxFloat) + at(highxInt, m, k) * highxFloat;
                    }
                } else if (highyInt > lowyInt) {
                    // The window lies within one column, so its width is the difference of the two
                    // fractions.
                    float xPercent = highxFloat - lowxFloat;
                    t += at(lowxInt, lowyInt, k) * ((1.0f - lowyFloat) * xPercent);
                    for (int m = lowyInt + 1; m < highyInt; m++) t += at(lowxInt, m, k) * xPercent;
                    t += at(lowxInt, highyInt, k) * (xPercent * highyFloat);
                } else if (highxInt > lowxInt) {
                    // The same within one row, with the height as the difference.
                    float yPercent = highyFloat - lowyFloat;
                    t += at(lowxInt, lowyInt, k) * ((1.0f - lowxFloat) * yPercent);
                    for (int l = lowxInt + 1; l < highxInt; l++) t += at(l, lowyInt, k) * yPercent;
                    t += at(highxInt, lowyInt, k) * (yPercent * highxFloat);
                } else {
                    // The window lies inside a single texel, as when enlarging: 480 to 512 in both
                    // directions gives a first weight of 0.9375 * 0.9375, which the division by
                    // area cancels.
                    t += at(lowxInt, lowyInt, k) *
                         ((highyFloat - lowyFloat) * (highxFloat - lowxFloat));
                }
                // Texels wholly inside count fully; there are some only when the window touches at
                // least three rows and three columns.
                for (int m = lowyInt + 1; m < highyInt; m++) {
                    for (int l = lowxInt + 1; l < highxInt; l++) t += at(l, m, k);
                }
                totals[k] = t;
            }
            for (int k = 0; k < components; k++) {
                // The cast truncates: a mean of 127.9 is stored as 127.
                out[(i * widthOut + j) * components + k] = (GLubyte)(totals[k] / area);
            }
            // The next window starts where this one ended, so neighbouring windows neither overlap
            // nor leave a gap.
            lowxInt = highxInt;
            lowxFloat = highxFloat;
            highxInt += convxInt;
            highxFloat += convxFloat;
            // Carries only above 1.0. From 5 to 4 texels the right edges are 1.25, 2.5, 3.75 and
            // 5, the last held as texel 4 with fraction 1.0; carrying at exactly 1.0 would move it
            // to texel 5, outside the row.
            if (highxFloat > 1.0f) {
                highxFloat -= 1.0f;
                highxInt++;
            }
        }
        lowyInt = highyInt;
        lowyFloat = highyFloat;
        highyInt += convyInt;
        highyFloat += convyFloat;
        if (highyFloat > 1.0f) {
            highyFloat -= 1.0f;
            highyInt++;
        }
    }
}

// GLU's nearest power of two (3 rounds up to 4).
int nearestPower(int value) {
    // Halves the value until 1 or 3 is left while i counts the doublings: 5 goes 2, 1 and gives 4;
    // 6 goes to 3 and gives 8. The value must be at least 1, because 0 would never leave the loop.
    int i = 1;
    for (;;) {
        if (value == 1) return i;
        if (value == 3) return i * 4;
        value >>= 1;
        i *= 2;
    }
}

}  // namespace

}  // namespace fixedgl

using namespace fixedgl;

extern "C" {

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    double radians = fovy / 2 * M_PI / 180;
    double deltaZ = zFar - zNear;
    double sine = std::sin(radians);
    // The current matrix stays as it was when a divisor would be zero.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    double cotangent = std::cos(radians) / sine;
    // The -1 puts -z into w for the perspective division. With zNear 1 and zFar 3, the depth terms
    // are -2 and -3: eye z -1 gives -1 / 1 and eye z -3 gives 3 / 3, the two ends of the depth
    // range.
    GLdouble m[16] = {cotangent / aspect, 0, 0, 0, 0, cotangent, 0, 0, 0, 0,
                      -(zFar + zNear) / deltaZ, -1, 0, 0, -2 * zNear * zFar / deltaZ, 0};
    glMultMatrixd(m);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
               GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    auto normalizeV = [](float v[3]) {
        float r = (float)std::sqrt((double)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        // A zero vector stays zero instead of being divided by its length.
        if (r == 0.0f) return;
        v[0] /= r;
        v[1] /= r;
        v[2] /= r;
    };
    auto crossV = [](const float a[3], const float b[3], float out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    float forward[3] = {(float)(centreX - eyeX), (float)(centreY - eyeY), (float)(centreZ - eyeZ)};
    float up[3] = {(float)upX, (float)upY, (float)upZ};
    normalizeV(forward);
    float side[3];
    crossV(forward, up, side);
    normalizeV(side);
    // Replaces the given up vector by one at right angles to both others; it needs no normalising
    // when those are perpendicular unit vectors.
    crossV(side, forward, up);
    // The rows are side, up and -forward, so the viewing direction lands on the negative z axis.
    GLfloat m[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                     side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    glMultMatrixf(m);
    // Multiplied in after the rotation, so it acts on points first and moves the eye to the
    // origin.
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type,
                        const void* data) {
    // Only tightly packed RGBA bytes are taken. Sizes below 1 must stop here, before nearestPower.
    if (width < 1 || height < 1 || format != GL_RGBA || type != GL_UNSIGNED_BYTE) {
        return GLU_INVALID_ENUM;
    }
    // For example, 640x480 becomes 512x512.
    int w = nearestPower(width), h = nearestPower(height);
    std::vector<GLubyte> scaled((size_t)w * (size_t)h * 4);
    if (w == width && h == height) {
        std::memcpy(scaled.data(), data, scaled.size());
    } else {
        scaleImage(4, width, height, (const GLubyte*)data, w, h, scaled.data());
    }
    // Only the base level is kept: the show samples nothing else.
    uploadTexture(textures[state.boundTexture], w, h, scaled.data());
    return 0;
}

}  // extern "C"
