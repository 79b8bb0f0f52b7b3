/*
 * Stands in for the GL and GLU libraries without drawing: the entry points at the end pack their
 * arguments into a Call and hand it to submit, which logs it and lets execute update one global
 * State. From that state execute builds primitives whose vertices carry their eye-space position
 * and the attributes current at that moment, so a test can ask what was drawn and how. Between
 * glNewList and glEndList, submitted calls are stored in the list instead, and take effect when
 * glCallLists plays them. The query functions read the same State, so a test calls reset or
 * clearLog first to tell its own drawing from earlier calls.
 */
#include "tests/standins/fakegl.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace fakegl {
namespace {

// Column-major as in GL: the element at row r, column c is m[c * 4 + r], so a translation sits in
// m[12], m[13] and m[14].
struct Matrix {
    double m[16];
};

Matrix identity() {
    Matrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0;
    return r;
}

// r = a * b, column-major.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            double s = 0.0;
            for (int k = 0; k < 4; k++) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// The initial values follow a fresh GL context: white colour, normal along +z, GL_ONE/GL_ZERO
// blending, exponential fog from 0 to 1. Assigning State() is therefore enough for reset.
struct State {
    bool recording = true;
    std::vector<Call> calls;
    std::vector<Primitive> primitives;
    bool inBegin = false;
    std::set<GLenum> enabled;
    float colour[4] = {1, 1, 1, 1};
    float normal[3] = {0, 0, 1};
    float texCoord[2] = {0, 0};
    float pointSize = 1.0f;
    float lineWidth = 1.0f;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    bool depthMask = true;
    float fogStart = 0.0f, fogEnd = 1.0f;
    GLenum fogMode = GL_EXP;
    float fogColour[4] = {0, 0, 0, 0};
    GLenum matrixMode = GL_MODELVIEW;
    // Both stacks start with one matrix and glPopMatrix never removes the last, so back() is valid
    // at all times.
    std::vector<Matrix> modelview{identity()};
    std::vector<Matrix> projection{identity()};
    // List and texture names count up from 1, since GL reserves 0: it is the default texture, and
    // glGenLists returns it on failure.
    GLuint nextList = 1;
    GLuint nextTexture = 1;
    GLuint listBase = 0;
    // Name of the list being compiled, or -1 when none is; submit tests the sign to choose between
    // storing and executing.
    GLint compiling = -1;
    std::map<GLuint, std::vector<Call>> lists;
    // Saved list bases, one for each glPushAttrib; its size is the attribute depth the tests see.
    std::vector<GLuint> attribListBase;
    // Counts pops with nothing left to pop, from the matrix stacks and the attribute stack
    // together.
    int underflows = 0;
};

State state;

std::vector<Matrix>& stack() {
    return state.matrixMode == GL_PROJECTION ? state.projection : state.modelview;
}

// Multiplies on the right, as GL does, so the transform issued last reaches a vertex first: after
// glTranslatef(1, 0, 0) and glScalef(2, 2, 2), x = 1 becomes 2 and then 3.
void apply(const Matrix& m) {
    Matrix& top = stack().back();
    top = multiply(top, m);
}

void execute(const Call& c);

// Logs a call; inside glNewList it is stored in the list instead of being executed.
void submit(const char* name, std::initializer_list<double> args) {
    // With recording off a call leaves no trace at all: neither the log nor the matrices, colours
    // or enabled flags change.
    if (!state.recording) return;
    Call c{};
    // Keeps the pointer, not a copy of the text, so name must outlive the log; the entry points
    // pass string literals.
    c.name = name;
    c.argCount = 0;
    // No bound is checked here, so args needs room for the longest call, the nine values of
    // gluLookAt. Enums and integers of 32 bits fit a double exactly.
    for (double a : args) c.args[c.argCount++] = a;
    // These two go to the log even while a list is being compiled, so they never become part of a
    // list's body.
    bool listControl = std::strcmp(name, "glNewList") == 0 || std::strcmp(name, "glEndList") == 0;
    if (state.compiling >= 0 && !listControl) {
        state.lists[(GLuint)state.compiling].push_back(c);
        return;
    }
    state.calls.push_back(c);
    execute(c);
}

bool is(const Call& c, const char* name) {
    return std::strcmp(c.name, name) == 0;
}

// Applies a call's effect on the state. Names without a branch, such as glClear or glHint, are
// only logged. List playback comes here directly too, so a new state-changing call needs a branch
// here as well as an entry point.
void execute(const Call& c) {
    const double* a = c.args;
    if (is(c, "glBegin")) {
        state.inBegin = true;
        Primitive p{};
        p.mode = (GLenum)a[0];
        // Sizes and flags are copied at glBegin, so later changes do not alter a primitive already
        // recorded.
        p.pointSize = state.pointSize;
        p.lineWidth = state.lineWidth;
        p.blend = isEnabled(GL_BLEND);
        p.depthTest = isEnabled(GL_DEPTH_TEST);
        p.fog = isEnabled(GL_FOG);
        p.texture = isEnabled(GL_TEXTURE_2D);
        p.lighting = isEnabled(GL_LIGHTING);
        state.primitives.push_back(p);
    } else if (is(c, "glEnd")) {
        state.inBegin = false;
    } else if (is(c, "glVertex3f")) {
        Vertex v{};
        v.x = (float)a[0];
        v.y = (float)a[1];
        v.z = (float)a[2];
        const double* m = state.modelview.back().m;
        // Eye position is the modelview matrix times (x, y, z, 1); the projection is left out.
        // After glTranslatef(0, 0, -5), the vertex (1, 2, 3) has eye position (1, 2, -2).
        v.ex = (float)(m[0] * a[0] + m[4] * a[1] + m[8] * a[2] + m[12]);
        v.ey = (float)(m[1] * a[0] + m[5] * a[1] + m[9] * a[2] + m[13]);
        v.ez = (float)(m[2] * a[0] + m[6] * a[1] + m[10] * a[2] + m[14]);
        v.r = state.colour[0];
        v.g = state.colour[1];
        v.b = state.colour[2];
        v.a = state.colour[3];
        // The normal is stored as given, not turned by the modelview matrix.
        v.nx = state.normal[0];
        v.ny = state.normal[1];
        v.nz = state.normal[2];
        v.s = state.texCoord[0];
        v.t = state.texCoord[1];
        // A vertex outside glBegin/glEnd is dropped. The empty check covers clearLog being called
        // between the two, which removes the open primitive while inBegin stays true.
        if (!state.primitives.empty() && state.inBegin) state.primitives.back().vertices.push_back(v);
    } else if (is(c, "glColor4f")) {
        for (int i = 0; i < 4; i++) state.colour[i] = (float)a[i];
    } else if (is(c, "glNormal3f")) {
        for (int i = 0; i < 3; i++) state.normal[i] = (float)a[i];
    } else if (is(c, "glTexCoord2f")) {
        state.texCoord[0] = (float)a[0];
        state.texCoord[1] = (float)a[1];
    } else if (is(c, "glEnable")) {
        state.enabled.insert((GLenum)a[0]);
    } else if (is(c, "glDisable")) {
        state.enabled.erase((GLenum)a[0]);
    } else if (is(c, "glPointSize")) {
        state.pointSize = (float)a[0];
    } else if (is(c, "glLineWidth")) {
        state.lineWidth = (float)a[0];
    } else if (is(c, "glBlendFunc")) {
        state.blendSrc = (GLenum)a[0];
        state.blendDst = (GLenum)a[1];
    } else if (is(c, "glDepthMask")) {
        state.depthMask = a[0] != 0.0;
    } else if (is(c, "glFogf")) {
        if ((GLenum)a[0] == GL_FOG_START) state.fogStart = (float)a[1];
        if ((GLenum)a[0] == GL_FOG_END) state.fogEnd = (float)a[1];
        // The mode arrives here as a float from glFogf or glFogi and is turned back into the enum.
        if ((GLenum)a[0] == GL_FOG_MODE) state.fogMode = (GLenum)a[1];
    } else if (is(c, "glFogfv")) {
        if ((GLenum)a[0] == GL_FOG_COLOR)
            for (int i = 0; i < 4; i++) state.fogColour[i] = (float)a[1 + i];
    } else if (is(c, "glMatrixMode")) {
        state.matrixMode = (GLenum)a[0];
    } else if (is(c, "glLoadIdentity")) {
        stack().back() = identity();
    } else if (is(c, "glPushMatrix")) {
        stack().push_back(stack().back());
    } else if (is(c, "glPopMatrix")) {
        // The last matrix stays in place and the surplus pop is counted, so a test can find
        // unbalanced code through stackUnderflows.
        if (stack().size() > 1) stack().pop_back();
        else state.underflows++;
    } else if (is(c, "glTranslatef")) {
        Matrix m = identity();
        m.m[12] = a[0];
        m.m[13] = a[1];
        m.m[14] = a[2];
        apply(m);
    } else if (is(c, "glScalef")) {
        Matrix m = identity();
        m.m[0] = a[0];
        m.m[5] = a[1];
        m.m[10] = a[2];
        apply(m);
    } else if (is(c, "glRotatef")) {
        // The angle is in degrees. For 90 about z the matrix gets m[1] = 1 and m[4] = -1, which
        // takes (1, 0, 0) to (0, 1, 0).
        double angle = a[0] * M_PI / 180.0;
        double x = a[1], y = a[2], z = a[3];
        double l = std::sqrt(x * x + y * y + z * z);
        // GL normalises the axis; a zero axis is left as it is to avoid dividing by zero.
        if (l > 0.0) {
            x /= l;
            y /= l;
            z /= l;
        }
        double cs = std::cos(angle), sn = std::sin(angle), t = 1.0 - cs;
        Matrix m = identity();
        m.m[0] = x * x * t + cs;
        m.m[1] = y * x * t + z * sn;
        m.m[2] = x * z * t - y * sn;
        m.m[4] = x * y * t - z * sn;
        m.m[5] = y * y * t + cs;
        m.m[6] = y * z * t + x * sn;
        m.m[8] = x * z * t + y * sn;
        m.m[9] = y * z * t - x * sn;
        m.m[10] = z * z * t + cs;
        apply(m);
    } else if (is(c, "glOrtho")) {
        // Maps the box to -1..1 on each axis: with l = 0 and r = 640, x = 0 gives -1 and x = 640
        // gives 1. Equal opposite bounds would divide by zero.
        double l = a[0], r = a[1], b = a[2], t = a[3], n = a[4], f = a[5];
        Matrix m{};
        m.m[0] = 2.0 / (r - l);
        m.m[5] = 2.0 / (t - b);
        m.m[10] = -2.0 / (f - n);
        m.m[12] = -(r + l) / (r - l);
        m.m[13] = -(t + b) / (t - b);
        m.m[14] = -(f + n) / (f - n);
        m.m[15] = 1.0;
        apply(m);
    } else if (is(c, "gluPerspective")) {
        // Dividing by 360 instead of 180 takes half the field of view: fovy 90 gives tan 45
        // degrees = 1, so f = 1.
        double f = 1.0 / std::tan(a[0] * M_PI / 360.0);
        double n = a[2], fa = a[3];
        // Starts from zeros, not identity: m[15] must stay 0 so that w becomes -z through m[11].
        Matrix m{};
        m.m[0] = f / a[1];
        m.m[5] = f;
        m.m[10] = (fa + n) / (n - fa);
        m.m[11] = -1.0;
        m.m[14] = 2.0 * fa * n / (n - fa);
        apply(m);
    } else if (is(c, "gluLookAt")) {
        double fx = a[3] - a[0], fy = a[4] - a[1], fz = a[5] - a[2];
        double fl = std::sqrt(fx * fx + fy * fy + fz * fz);
        if (fl > 0.0) {
            fx /= fl;
            fy /= fl;
            fz /= fl;
        }
        double ux = a[6], uy = a[7], uz = a[8];
        // Side is forward x up, and the true up is side x forward, so the up vector given need not
        // be perpendicular to the view, only not parallel to it.
        double sx = fy * uz - fz * uy, sy = fz * ux - fx * uz, sz = fx * uy - fy * ux;
        double sl = std::sqrt(sx * sx + sy * sy + sz * sz);
        if (sl > 0.0) {
            sx /= sl;
            sy /= sl;
            sz /= sl;
        }
        double vx = sy * fz - sz * fy, vy = sz * fx - sx * fz, vz = sx * fy - sy * fx;
        Matrix m = identity();
        // The axes fill the rows of the rotation, which turns world into eye space with the view
        // along -z.
        m.m[0] = sx;
        m.m[4] = sy;
        m.m[8] = sz;
        m.m[1] = vx;
        m.m[5] = vy;
        m.m[9] = vz;
        m.m[2] = -fx;
        m.m[6] = -fy;
        m.m[10] = -fz;
        apply(m);
        // The move by -eye is applied second so that it reaches vertices first. From eye (0, 0, 5)
        // towards the origin with y up, the origin lands at z = -5.
        Matrix tr = identity();
        tr.m[12] = -a[0];
        tr.m[13] = -a[1];
        tr.m[14] = -a[2];
        apply(tr);
    } else if (is(c, "glListBase")) {
        state.listBase = (GLuint)a[0];
    } else if (is(c, "glPushAttrib")) {
        // Of the attributes, the list base alone is saved and restored; the mask is logged but not
        // consulted.
        state.attribListBase.push_back(state.listBase);
    } else if (is(c, "glPopAttrib")) {
        if (!state.attribListBase.empty()) {
            state.listBase = state.attribListBase.back();
            state.attribListBase.pop_back();
        } else {
            state.underflows++;
        }
    }
}

}  // namespace

void setRecording(bool on) {
    state.recording = on;
}

// Forgets lists, names and stacks as well as the log, but keeps the recording switch as the caller
// set it.
void reset() {
    bool recording = state.recording;
    state = State();
    state.recording = recording;
}

// Empties the log alone: matrices, enabled flags, compiled lists and the underflow count carry on,
// so a test can set up a scene and then examine just the next step.
void clearLog() {
    state.calls.clear();
    state.primitives.clear();
}

int attribDepth() {
    return (int)state.attribListBase.size();
}

bool insideBegin() {
    return state.inBegin;
}

bool compilingList() {
    return state.compiling >= 0;
}

int stackUnderflows() {
    return state.underflows;
}

// Refers to the live log, which grows with further calls and is emptied by clearLog and reset;
// copy it to compare two moments.
const std::vector<Call>& calls() {
    return state.calls;
}

const std::vector<Primitive>& primitives() {
    return state.primitives;
}

std::vector<Call> callsNamed(const char* name) {
    std::vector<Call> r;
    for (const Call& c : state.calls)
        if (is(c, name)) r.push_back(c);
    return r;
}

// Counts calls played from a list, once per playback, but not those merely stored while the list
// was compiled.
int countCalls(const char* name) {
    int n = 0;
    for (const Call& c : state.calls)
        if (is(c, name)) n++;
    return n;
}

bool isEnabled(GLenum cap) {
    return state.enabled.count(cap) != 0;
}
const float* currentColour() {
    return state.colour;
}
float pointSize() {
    return state.pointSize;
}
float lineWidth() {
    return state.lineWidth;
}
GLenum blendSource() {
    return state.blendSrc;
}
GLenum blendDestination() {
    return state.blendDst;
}
bool depthMask() {
    return state.depthMask;
}
float fogStart() {
    return state.fogStart;
}
float fogEnd() {
    return state.fogEnd;
}
// Needs alpha 1 as well as white, compared exactly; false in the initial state, whose mode is
// GL_EXP and colour black.
bool fogIsLinearWhite() {
    const float* c = state.fogColour;
    return state.fogMode == GL_LINEAR && c[0] == 1.0f && c[1] == 1.0f && c[2] == 1.0f && c[3] == 1.0f;
}
GLenum matrixMode() {
    return state.matrixMode;
}
// Points into the stack's storage, so a later push, pop or reset can leave it dangling; read or
// copy it straight away.
const double* modelview() {
    return state.modelview.back().m;
}
const double* projection() {
    return state.projection.back().m;
}
// 1 at rest, so balanced pushes and pops bring it back to 1.
int modelviewDepth() {
    return (int)state.modelview.size();
}
int projectionDepth() {
    return (int)state.projection.size();
}

// Sums over the primitives logged since the last clearLog or reset, vertices from played lists
// included.
int totalVertices() {
    int n = 0;
    for (const Primitive& p : state.primitives) n += (int)p.vertices.size();
    return n;
}

}  // namespace fakegl

using fakegl::submit;

// The GL and GLU entry points, with the signatures of the real headers.

void GLAPIENTRY glBegin(GLenum mode) { submit("glBegin", {(double)mode}); }
void GLAPIENTRY glEnd() { submit("glEnd", {}); }
void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) { submit("glVertex3f", {x, y, z}); }
void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    submit("glColor4f", {r, g, b, a});
}
void GLAPIENTRY glNormal3f(GLfloat x, GLfloat y, GLfloat z) { submit("glNormal3f", {x, y, z}); }
void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) { submit("glTexCoord2f", {s, t}); }
void GLAPIENTRY glEnable(GLenum cap) { submit("glEnable", {(double)cap}); }
void GLAPIENTRY glDisable(GLenum cap) { submit("glDisable", {(double)cap}); }
void GLAPIENTRY glHint(GLenum target, GLenum mode) { submit("glHint", {(double)target, (double)mode}); }
void GLAPIENTRY glBlendFunc(GLenum s, GLenum d) { submit("glBlendFunc", {(double)s, (double)d}); }
void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    submit("glClearColor", {r, g, b, a});
}
void GLAPIENTRY glClear(GLbitfield mask) { submit("glClear", {(double)mask}); }
void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    submit("glViewport", {(double)x, (double)y, (double)w, (double)h});
}
void GLAPIENTRY glMatrixMode(GLenum mode) { submit("glMatrixMode", {(double)mode}); }
void GLAPIENTRY glLoadIdentity() { submit("glLoadIdentity", {}); }
void GLAPIENTRY glPushMatrix() { submit("glPushMatrix", {}); }
void GLAPIENTRY glPopMatrix() { submit("glPopMatrix", {}); }
void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) { submit("glTranslatef", {x, y, z}); }
void GLAPIENTRY glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) {
    submit("glRotatef", {a, x, y, z});
}
void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z) { submit("glScalef", {x, y, z}); }
void GLAPIENTRY glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    submit("glOrtho", {l, r, b, t, n, f});
}
void GLAPIENTRY glLineWidth(GLfloat w) { submit("glLineWidth", {w}); }
void GLAPIENTRY glPointSize(GLfloat s) { submit("glPointSize", {s}); }
void GLAPIENTRY glDepthMask(GLboolean flag) { submit("glDepthMask", {(double)flag}); }
void GLAPIENTRY glFogf(GLenum pname, GLfloat v) { submit("glFogf", {(double)pname, v}); }
// Logged under the name glFogf, so a test looking for glFogi finds nothing, and execute needs one
// branch for both.
void GLAPIENTRY glFogi(GLenum pname, GLint v) { submit("glFogf", {(double)pname, (double)v}); }
void GLAPIENTRY glFogfv(GLenum pname, const GLfloat* v) {
    // Reads four floats whatever pname is, so v must point to at least four; the same holds for
    // glLightfv and glTexParameterfv.
    submit("glFogfv", {(double)pname, v[0], v[1], v[2], v[3]});
}
void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* v) {
    submit("glLightfv", {(double)light, (double)pname, v[0], v[1], v[2], v[3]});
}
void GLAPIENTRY glShadeModel(GLenum mode) { submit("glShadeModel", {(double)mode}); }
void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures) {
    // Names are handed out even with recording off, so the caller still gets distinct, non-zero
    // textures.
    for (GLsizei i = 0; i < n; i++) textures[i] = fakegl::state.nextTexture++;
    submit("glGenTextures", {(double)n});
}
void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {
    submit("glBindTexture", {(double)target, (double)texture});
}
void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    submit("glTexParameteri", {(double)target, (double)pname, (double)param});
}
void GLAPIENTRY glTexParameterfv(GLenum target, GLenum pname, const GLfloat* v) {
    submit("glTexParameterfv", {(double)target, (double)pname, v[0], v[1], v[2], v[3]});
}
GLuint GLAPIENTRY glGenLists(GLsizei range) {
    // Returns the first of range consecutive names; like textures, they advance whether or not
    // recording is on.
    GLuint first = fakegl::state.nextList;
    fakegl::state.nextList += (GLuint)range;
    submit("glGenLists", {(double)range});
    return first;
}
void GLAPIENTRY glNewList(GLuint list, GLenum mode) {
    submit("glNewList", {(double)list, (double)mode});
    if (fakegl::state.recording) {
        fakegl::state.compiling = (GLint)list;
        // Compiling a name again replaces its earlier body, as in GL.
        fakegl::state.lists[list].clear();
    }
}
void GLAPIENTRY glEndList() {
    // Compiling ends before the submit, and even with recording off, so a list begun earlier
    // cannot stay open.
    fakegl::state.compiling = -1;
    submit("glEndList", {});
}
void GLAPIENTRY glListBase(GLuint base) { submit("glListBase", {(double)base}); }
// Plays the lists into the log: the glCallLists entry is followed by the calls of each body, as if
// issued directly. The elements are read as single bytes, signed for GL_BYTE and unsigned
// otherwise.
void GLAPIENTRY glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    submit("glCallLists", {(double)n, (double)type});
    // submit has already ignored the call in this case; the playback below bypasses submit and
    // needs its own check.
    if (!fakegl::state.recording) return;
    for (GLsizei i = 0; i < n; i++) {
        int offset = type == GL_BYTE ? (int)((const signed char*)lists)[i]
                                     : (int)((const unsigned char*)lists)[i];
        // With base 1000 the character 'A' (65) plays list 1065. The base is read again for each
        // element, so a glListBase inside a body shifts the lists after it.
        GLuint id = fakegl::state.listBase + (GLuint)offset;
        auto found = fakegl::state.lists.find(id);
        // A name with no compiled list is skipped, as GL ignores undefined lists.
        if (found == fakegl::state.lists.end()) continue;
        std::vector<fakegl::Call> body = found->second;
        for (const fakegl::Call& c : body) {
            fakegl::state.calls.push_back(c);
            fakegl::execute(c);
        }
    }
}
void GLAPIENTRY glDeleteLists(GLuint list, GLsizei range) {
    submit("glDeleteLists", {(double)list, (double)range});
}
void GLAPIENTRY glPushAttrib(GLbitfield mask) { submit("glPushAttrib", {(double)mask}); }
void GLAPIENTRY glPopAttrib() { submit("glPopAttrib", {}); }
// Answered from the state and not logged; a glEnable stored in a list counts once the list is
// played.
GLboolean GLAPIENTRY glIsEnabled(GLenum cap) { return fakegl::isEnabled(cap) ? GL_TRUE : GL_FALSE; }
void GLAPIENTRY glFlush() {}
void GLAPIENTRY glFinish() {}
// Reports no error whatever happened; surplus pops show in stackUnderflows instead.
GLenum GLAPIENTRY glGetError() { return GL_NO_ERROR; }

void GLAPIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    submit("gluPerspective", {fovy, aspect, zNear, zFar});
}
void GLAPIENTRY gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy,
                          GLdouble cz, GLdouble ux, GLdouble uy, GLdouble uz) {
    submit("gluLookAt", {ex, ey, ez, cx, cy, cz, ux, uy, uz});
}
GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height,
                                   GLenum format, GLenum type, const void* data) {
    (void)data;
    // Logs the size and formats but never reads the pixels, so data may be null; the 0 returned is
    // GLU's success value.
    submit("gluBuild2DMipmaps", {(double)target, (double)components, (double)width,
                                 (double)height, (double)format, (double)type});
    return 0;
}
