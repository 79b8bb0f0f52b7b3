// A recording stand-in for the GL and GLU functions the show calls, linked into the
// tests in place of the real libraries. It logs every call, tracks the state the scenes
// rely on (capabilities, colour, sizes, blend function, fog, the two matrix stacks,
// display lists) and collects every primitive with its vertices in object and eye space.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

namespace fakegl {

struct Call {
    const char* name;  // e.g. "glEnable"
    int argCount;
    double args[10];
};

struct Vertex {
    float x, y, z;        // as passed to glVertex3f
    float ex, ey, ez;     // after the modelview matrix (eye space)
    float r, g, b, a;     // current colour
    float nx, ny, nz;     // current normal
    float s, t;           // current texture coordinate
};

struct Primitive {
    GLenum mode;
    std::vector<Vertex> vertices;
    float pointSize;
    float lineWidth;
    bool blend, depthTest, fog, texture, lighting;
};

// Recording everything (the default), or nothing at all (for timing the show's own work).
void setRecording(bool on);
// Clears the log, the primitives and all state back to GL's initial values.
void reset();
// Clears only the log and the primitives: the state, matrices and lists stay.
void clearLog();

const std::vector<Call>& calls();
const std::vector<Primitive>& primitives();
// Calls with this name, in order.
std::vector<Call> callsNamed(const char* name);
int countCalls(const char* name);

bool isEnabled(GLenum cap);
const float* currentColour();  // r, g, b, a
float pointSize();
float lineWidth();
GLenum blendSource();
GLenum blendDestination();
bool depthMask();
float fogStart();
float fogEnd();
// The fog mode and colour last set are GL_LINEAR and (1, 1, 1, 1).
bool fogIsLinearWhite();
GLenum matrixMode();
const double* modelview();   // column-major, as GL stores it
const double* projection();
int modelviewDepth();        // 1 when nothing is pushed
int projectionDepth();
int attribDepth();           // glPushAttrib levels
bool insideBegin();          // between glBegin and glEnd
bool compilingList();        // between glNewList and glEndList
int stackUnderflows();       // pops of an empty matrix or attribute stack since reset

// Every vertex of every primitive, in order.
int totalVertices();

}  // namespace fakegl
