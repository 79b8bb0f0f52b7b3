// Immediate mode: the current colour, normal and texture coordinate, and the primitive
// between glBegin and glEnd, its vertices moved into eye space with the modelview (and
// their normals with its inverse transpose) when they arrive, as the rasteriser would.
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "web/gl/gl_state.h"

namespace fixedgl {

// Collects the vertices of one primitive and hands them to the batch when it ends. While a list is
// compiling, the gl* calls only record themselves; otherwise they set the current values or run
// beginPrimitive, vertex and endPrimitive, which display lists also replay. Each vertex takes a
// copy of the current colour and texture coordinate and is transformed at once, so later changes
// to these or to the modelview do not touch it.
GLfloat currentColour[4] = {1, 1, 1, 1};
GLfloat currentNormal[3] = {0, 0, 1};
GLfloat currentTexCoord[2] = {0, 0};

namespace {

bool inPrimitive = false;
GLenum primitiveMode = GL_POINTS;
std::vector<Vertex> primitive;

}  // namespace

void beginPrimitive(GLenum mode) {
    inPrimitive = true;
    primitiveMode = mode;
    // A begin inside an open primitive drops the vertices gathered so far.
    primitive.clear();
}

void endPrimitive() {
    // An end without a begin emits nothing.
    if (!inPrimitive) return;
    inPrimitive = false;
    if (!discarding) emitPrimitive(primitiveMode, primitive);
    primitive.clear();
}

void vertex(GLfloat x, GLfloat y, GLfloat z) {
    if (!inPrimitive || discarding) return;
    Vertex v;
    const GLfloat in[3] = {x, y, z};
    transformPoint(modelview.current(), in, v.eye);
    if (state.lighting) {
        // Recomputes only if the modelview changed since the last lit vertex.
        updateNormalMatrix();
        const GLfloat* n = currentNormal;
        const GLfloat* m = normalMatrix;
        // normalMatrix is row-major, unlike the matrices on the stacks.
        for (int i = 0; i < 3; i++) v.normal[i] = m[i * 3] * n[0] + m[i * 3 + 1] * n[1] + m[i * 3 + 2] * n[2];
        if (normalize) {
            GLfloat len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] +
                                    v.normal[2] * v.normal[2]);
            // A zero normal, as a singular modelview produces, stays zero.
            if (len > 0.0f) {
                for (GLfloat& c : v.normal) c /= len;
            }
        }
    } else {
        // Without lighting the transform is skipped, but the field still needs a defined value.
        v.normal[0] = v.normal[1] = 0.0f;
        v.normal[2] = 1.0f;
    }
    std::memcpy(v.colour, currentColour, sizeof v.colour);
    std::memcpy(v.tex, currentTexCoord, sizeof v.tex);
    primitive.push_back(v);
}

}  // namespace fixedgl

using namespace fixedgl;

extern "C" {

void glBegin(GLenum mode) {
    if (compiling) {
        // The mode travels as a float, which holds such small integers exactly; callList casts it
        // back.
        record(Op::begin, (GLfloat)mode);
        return;
    }
    beginPrimitive(mode);
}

void glEnd() {
    if (compiling) {
        record(Op::end);
        return;
    }
    endPrimitive();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (compiling) {
        record(Op::vertex, x, y, z);
        return;
    }
    vertex(x, y, z);
}

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    if (compiling) {
        record(Op::colour, r, g, b, a);
        return;
    }
    // Colour belongs to the vertex and not to DrawState, so changing it ends no batch.
    currentColour[0] = r;
    currentColour[1] = g;
    currentColour[2] = b;
    currentColour[3] = a;
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    if (compiling) {
        record(Op::normal, x, y, z);
        return;
    }
    currentNormal[0] = x;
    currentNormal[1] = y;
    currentNormal[2] = z;
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    if (compiling) {
        record(Op::texCoord, s, t);
        return;
    }
    currentTexCoord[0] = s;
    currentTexCoord[1] = t;
}

}  // extern "C"
