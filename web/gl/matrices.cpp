// The modelview and projection stacks and the calls that change them, in single precision
// and summed in Mesa's order, so that every vertex lands where the capture puts it.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "web/gl/gl_state.h"

namespace fixedgl {

// Holds the two matrix stacks and applies each transformation to the top of the one glMatrixMode
// selected. Products put the new matrix on the right, so the transformation given last acts on
// vertices first. Changes to a top matrix end in matrixChanged, which either counts up
// projectionVersion or marks the normal matrix stale. The normal matrix is then rebuilt only when
// a lit vertex asks for it through updateNormalMatrix.
MatrixStack modelview, projection;
unsigned projectionVersion = 1;
// Valid only after updateNormalMatrix has run.
GLfloat normalMatrix[9];

namespace {

const Matrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

MatrixStack* currentStack = &modelview;
bool normalMatrixStale = true;

// product = a b, summed in Mesa's order.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix p;
    for (int i = 0; i < 4; i++) {
        // Row i of a; the inner loop multiplies it with column j of b. Regrouping the sum could
        // change the last bits of the result.
        GLfloat a0 = a.m[i], a1 = a.m[4 + i], a2 = a.m[8 + i], a3 = a.m[12 + i];
        for (int j = 0; j < 4; j++) {
            p.m[j * 4 + i] =
                a0 * b.m[j * 4] + a1 * b.m[j * 4 + 1] + a2 * b.m[j * 4 + 2] + a3 * b.m[j * 4 + 3];
        }
    }
    return p;
}

// Code that writes to a current matrix must call this, or normals keep following the old
// modelview.
void matrixChanged() {
    if (currentStack == &projection) {
        projectionVersion++;
    } else {
        normalMatrixStale = true;
    }
}

void multiplyCurrent(const Matrix& m) {
    currentStack->current() = multiply(currentStack->current(), m);
    matrixChanged();
}

}  // namespace

void updateNormalMatrix() {
    if (!normalMatrixStale) return;
    normalMatrixStale = false;
    const GLfloat* m = modelview.current().m;
    // Upper 3x3 a[row][col] = m[col * 4 + row]; its inverse transpose is cof / det.
    GLfloat a00 = m[0], a01 = m[4], a02 = m[8];
    GLfloat a10 = m[1], a11 = m[5], a12 = m[9];
    GLfloat a20 = m[2], a21 = m[6], a22 = m[10];
    // The cofactors carry their signs already, so no alternating minus follows. For a scale by (2,
    // 1, 1) the diagonal is 1, 2, 2 and det is 2, giving 0.5, 1, 1.
    GLfloat c00 = a11 * a22 - a12 * a21, c01 = a12 * a20 - a10 * a22, c02 = a10 * a21 - a11 * a20;
    GLfloat c10 = a02 * a21 - a01 * a22, c11 = a00 * a22 - a02 * a20, c12 = a01 * a20 - a00 * a21;
    GLfloat c20 = a01 * a12 - a02 * a11, c21 = a02 * a10 - a00 * a12, c22 = a00 * a11 - a01 * a10;
    GLfloat det = a00 * c00 + a01 * c01 + a02 * c02;
    // A singular matrix yields all zeros rather than infinities.
    GLfloat inv = det != 0.0f ? 1.0f / det : 0.0f;
    GLfloat n[9] = {c00, c01, c02, c10, c11, c12, c20, c21, c22};
    for (int k = 0; k < 9; k++) normalMatrix[k] = n[k] * inv;
}

// out must not be the same array as in, which is still read after out[0] is written.
void transformPoint(const Matrix& m, const GLfloat in[3], GLfloat out[3]) {
    for (int i = 0; i < 3; i++) {
        out[i] = m.m[i] * in[0] + m.m[4 + i] * in[1] + m.m[8 + i] * in[2] + m.m[12 + i];
    }
}

void translate(GLfloat x, GLfloat y, GLfloat z) {
    GLfloat* m = currentStack->current().m;
    // Only the last column of the product differs from the old matrix. After a scale by 2, a
    // translation by 3 along x moves the origin by 6.
    for (int i = 0; i < 4; i++) m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
    matrixChanged();
}

}  // namespace fixedgl

using namespace fixedgl;

extern "C" {

void glMatrixMode(GLenum mode) {
    // Every mode other than GL_PROJECTION selects the modelview.
    currentStack = mode == GL_PROJECTION ? &projection : &modelview;
}

void glLoadIdentity() {
    currentStack->current() = identity;
    matrixChanged();
}

void glPushMatrix() {
    MatrixStack& s = *currentStack;
    // A push at the last level is ignored. A successful one needs no matrixChanged, because the
    // new top equals the old.
    if (s.top + 1 >= stackDepth) return;
    s.stack[s.top + 1] = s.stack[s.top];
    s.top++;
}

void glPopMatrix() {
    MatrixStack& s = *currentStack;
    // The bottom matrix is never removed.
    if (s.top == 0) return;
    s.top--;
    matrixChanged();
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (compiling) {
        record(Op::translate, x, y, z);
        return;
    }
    translate(x, y, z);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
    // Going through glTranslatef also gets the call recorded while a list is compiling.
    glTranslatef((GLfloat)x, (GLfloat)y, (GLfloat)z);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    GLfloat* m = currentStack->current().m;
    // Scales the first three columns; the translation column stays.
    for (int i = 0; i < 4; i++) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
    matrixChanged();
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    GLfloat s = std::sin((float)((double)angle * M_PI / 180.0));
    GLfloat c = std::cos((float)((double)angle * M_PI / 180.0));
    Matrix r = identity;
    GLfloat* m = r.m;
    auto M = [&](int row, int col) -> GLfloat& { return m[col * 4 + row]; };
    bool axisAligned = false;
    // On a coordinate axis only four entries are written, so the rest stay exactly 0 or 1. Just
    // the sign of the axis counts: 90 degrees about (0, 0, -2) equals -90 about (0, 0, 1).
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        axisAligned = true;
        M(0, 0) = c;
        M(1, 1) = c;
        M(0, 1) = z < 0.0f ? s : -s;
        M(1, 0) = z < 0.0f ? -s : s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        axisAligned = true;
        M(0, 0) = c;
        M(2, 2) = c;
        M(0, 2) = y < 0.0f ? -s : s;
        M(2, 0) = y < 0.0f ? s : -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        axisAligned = true;
        M(1, 1) = c;
        M(2, 2) = c;
        M(1, 2) = x < 0.0f ? s : -s;
        M(2, 1) = x < 0.0f ? -s : s;
    }
    if (!axisAligned) {
        GLfloat mag = std::sqrt(x * x + y * y + z * z);
        // An axis of almost no length has no direction, so the current matrix is left alone; (0,
        // 0, 0) ends here too.
        if (mag <= 1.0e-4f) return;
        x /= mag;
        y /= mag;
        z /= mag;
        GLfloat xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
        GLfloat xs = x * s, ys = y * s, zs = z * s, oneC = 1.0f - c;
        // Needs the unit axis made above. For 120 degrees about (1, 1, 1), up to rounding, this
        // turns x into y, y into z and z into x.
        M(0, 0) = (oneC * xx) + c;
        M(0, 1) = (oneC * xy) - zs;
        M(0, 2) = (oneC * zx) + ys;
        M(1, 0) = (oneC * xy) + zs;
        M(1, 1) = (oneC * yy) + c;
        M(1, 2) = (oneC * yz) - xs;
        M(2, 0) = (oneC * zx) - ys;
        M(2, 1) = (oneC * yz) + xs;
        M(2, 2) = (oneC * zz) + c;
    }
    multiplyCurrent(r);
}

void glMultMatrixf(const GLfloat* m) {
    Matrix r;
    std::memcpy(r.m, m, sizeof r.m);
    multiplyCurrent(r);
}

void glMultMatrixd(const GLdouble* m) {
    Matrix r;
    // Narrowed to float before multiplying, so the product is in single precision as well.
    for (int k = 0; k < 16; k++) r.m[k] = (GLfloat)m[k];
    multiplyCurrent(r);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
             GLdouble farVal) {
    GLfloat l = (GLfloat)left, r = (GLfloat)right, b = (GLfloat)bottom, t = (GLfloat)top;
    GLfloat n = (GLfloat)nearVal, f = (GLfloat)farVal;
    Matrix o = identity;
    // Maps the box to -1..1 on each axis: left 0 and right 640 give 2 / 640 and an offset of -1,
    // so x = 640 lands on 1. Opposite sides must differ, as their differences are divisors.
    o.m[0] = 2.0f / (r - l);
    o.m[12] = -(r + l) / (r - l);
    o.m[5] = 2.0f / (t - b);
    o.m[13] = -(t + b) / (t - b);
    o.m[10] = -2.0f / (f - n);
    o.m[14] = -(f + n) / (f - n);
    multiplyCurrent(o);
}

}  // extern "C"
