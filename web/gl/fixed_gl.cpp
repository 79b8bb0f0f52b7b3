// The fixed-function subset of OpenGL 1.x the show calls, over WebGL 2.
//
// Vertices are transformed into eye space here, as they arrive, with the modelview
// current at that moment (matrices are built in single precision as Mesa builds them);
// the projection, lighting, fog, texturing and the smoothing of points and lines happen
// in the shaders. Primitives are batched until a state that the shaders or WebGL hold
// changes, so a frame costs a few draws however many glBegin..glEnd it has: triangles
// (quads and polygons split as Mesa splits them), smooth points and smooth wide lines.
//
// Points and lines are drawn as Mesa's llvmpipe draws them when smoothing is on (the
// window the capture's stills compare with): each is a screen-aligned quad, built in the
// vertex shader from one instance per point or segment, whose coverage multiplies the
// fragment's alpha. A line of width w is a quad of half-width w/2 + 1/2 (1 for w <= 1),
// half a pixel longer at both ends, covered by sat(hw - |across|) sat(hl - |along|); a
// point of size s a square of radius max(1, s/2) covering a disc whose edge ramps over
// its outer (1 - 1/r)^2 of squared radius.
#include "web/gl/fixed_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "web/gl/webgl.h"

namespace {

// --- Matrices, column-major as GL keeps them -------------------------------------------

struct Matrix {
    // Column-major: the entry at row r, column c is m[c * 4 + r], so a translation sits in m[12],
    // m[13] and m[14]. The projection goes to WebGL in this layout, untransposed.
    GLfloat m[16];
};

const Matrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// product = a b, summed in Mesa's order.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix p;
    // Entry (i, j) is row i of a times column j of b. The result is built in a local matrix, so
    // multiplyCurrent can pass the current matrix as an operand and then assign over it. Adding
    // the terms in another order can change the last bit of a float.
    for (int i = 0; i < 4; i++) {
        GLfloat a0 = a.m[i], a1 = a.m[4 + i], a2 = a.m[8 + i], a3 = a.m[12 + i];
        for (int j = 0; j < 4; j++) {
            p.m[j * 4 + i] =
                a0 * b.m[j * 4] + a1 * b.m[j * 4 + 1] + a2 * b.m[j * 4 + 2] + a3 * b.m[j * 4 + 3];
        }
    }
    return p;
}

// The levels of one stack, the current one included: glPushMatrix ignores a push that would need a
// 33rd, and glPopMatrix ignores a pop of the first.
constexpr int stackDepth = 32;

struct MatrixStack {
    Matrix stack[stackDepth];
    int top = 0;
    Matrix& current() { return stack[top]; }
};

MatrixStack modelview, projection;
MatrixStack* currentStack = &modelview;
unsigned projectionVersion = 1;  // changes whenever the projection does
// Set when the modelview changes and cleared by updateNormalMatrix, so a long run of lit vertices
// under one matrix inverts it once.
bool normalMatrixStale = true;
GLfloat normalMatrix[9];  // inverse transpose of the modelview's upper 3x3, row-major

void matrixChanged() {
    if (currentStack == &projection) {
        projectionVersion++;
    } else {
        normalMatrixStale = true;
    }
}

// Multiplies on the right, as GL does: the transform given last is the first one applied to a
// vertex.
void multiplyCurrent(const Matrix& m) {
    currentStack->current() = multiply(currentStack->current(), m);
    matrixChanged();
}

// Called by vertex() for lit vertices. The inverse transpose keeps normals perpendicular to their
// surface under uneven scaling, where the modelview itself would tilt them; under a pure rotation
// it equals the rotation.
void updateNormalMatrix() {
    if (!normalMatrixStale) return;
    normalMatrixStale = false;
    const GLfloat* m = modelview.current().m;
    // Upper 3x3 a[row][col] = m[col * 4 + row]; its inverse transpose is cof / det.
    GLfloat a00 = m[0], a01 = m[4], a02 = m[8];
    GLfloat a10 = m[1], a11 = m[5], a12 = m[9];
    GLfloat a20 = m[2], a21 = m[6], a22 = m[10];
    GLfloat c00 = a11 * a22 - a12 * a21, c01 = a12 * a20 - a10 * a22, c02 = a10 * a21 - a11 * a20;
    GLfloat c10 = a02 * a21 - a01 * a22, c11 = a00 * a22 - a02 * a20, c12 = a01 * a20 - a00 * a21;
    GLfloat c20 = a01 * a12 - a02 * a11, c21 = a02 * a10 - a00 * a12, c22 = a00 * a11 - a01 * a10;
    GLfloat det = a00 * c00 + a01 * c01 + a02 * c02;
    // A singular matrix, such as a scale by 0 on one axis, gives zero normals instead of
    // infinities; a lit vertex then gets the ambient terms alone, since its dot product with the
    // light is 0.
    GLfloat inv = det != 0.0f ? 1.0f / det : 0.0f;
    GLfloat n[9] = {c00, c01, c02, c10, c11, c12, c20, c21, c22};
    for (int k = 0; k < 9; k++) normalMatrix[k] = n[k] * inv;
}

// Takes w as 1 and drops the resulting w, so the matrix must be affine: rotations, scales and
// translations, with 0 0 0 1 as its last row.
void transformPoint(const Matrix& m, const GLfloat in[3], GLfloat out[3]) {
    for (int i = 0; i < 3; i++) {
        out[i] = m.m[i] * in[0] + m.m[4 + i] * in[1] + m.m[8 + i] * in[2] + m.m[12 + i];
    }
}

// --- State ------------------------------------------------------------------------------

struct Light {
    GLfloat ambient[4] = {0, 0, 0, 1};
    GLfloat diffuse[4] = {0, 0, 0, 1};
    GLfloat specular[4] = {0, 0, 0, 1};
    GLfloat position[4] = {0, 0, 1, 0};  // in eye space
    bool enabled = false;
};

// What the show has set for one texture name. The wrap, filter and border values are just kept
// here until uploadTexture reads them, and width stays 0 until an image arrives, which drawBatch
// takes as no texture. The initial values are GL's defaults.
struct Texture {
    GLuint name = 0;  // WebGL's
    int width = 0, height = 0;
    bool clampToBorder[2] = {false, false};  // GL_CLAMP: padded with the border colour
    GLint wrap[2] = {GL_REPEAT, GL_REPEAT};
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR, magFilter = GL_LINEAR;
    GLfloat border[4] = {0, 0, 0, 0};
};

// Everything a draw depends on besides its vertices: a change ends the batch.
struct DrawState {
    bool blend = false, depthTest = false, depthMask = true, cullFace = false;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    bool texture2d = false;
    GLuint boundTexture = 0;
    bool fog = false;
    GLfloat fogStart = 0.0f, fogEnd = 1.0f, fogColour[4] = {0, 0, 0, 0};
    bool lighting = false;
    bool pointSmooth = false, lineSmooth = false;
    GLfloat pointSize = 1.0f, lineWidth = 1.0f;
    unsigned projectionVersion = 0;
    GLint viewport[4] = {0, 0, 640, 480};
    unsigned lightVersion = 0;
};

// The live state that the gl calls edit; beginBatch copies it to batchState, and drawBatch works
// from the copy. The current colour, normal, texture coordinate and modelview are not in it,
// because vertex() bakes them into the vertices: changing them leaves the batch open.
DrawState state;
Light lights[8];
unsigned lightVersion = 1;
bool normalize = false;
GLfloat clearColour[4] = {0, 0, 0, 0};
GLfloat currentColour[4] = {1, 1, 1, 1};
GLfloat currentNormal[3] = {0, 0, 1};
GLfloat currentTexCoord[2] = {0, 0};
std::map<GLuint, Texture> textures;  // by the show's names
GLuint nextTextureName = 1;

int bufferWidth = 640, bufferHeight = 480;
float pixelScale = 1.0f;  // drawing buffer height / 480
// While set, vertices are dropped and nothing is drawn or cleared, but state, matrices, display
// lists and texture uploads go on as usual, so a later picture finds what it inherits.
bool discarding = false;

// --- Display lists ---------------------------------------------------------------------

enum class Op { begin, end, vertex, colour, normal, texCoord, translate };

// One recorded call. begin keeps its mode in v[0] as a float, which holds such small enum values
// exactly; values that an op does not use are 0.
struct ListOp {
    Op op;
    GLfloat v[4];
};

std::map<GLuint, std::vector<ListOp>> lists;
GLuint nextListName = 1;
GLuint listBase = 0;
bool compiling = false;
std::vector<ListOp>* compilingInto = nullptr;
std::vector<GLuint> attribStack;  // the list base saved by glPushAttrib(GL_LIST_BIT)

// --- Batches ---------------------------------------------------------------------------

enum class Kind { none, triangles, points, lines };

// Triangle vertex: eye position, eye normal, colour, texture coordinate.
constexpr int triFloats = 12;
// Point: eye position, colour. Segment corner: both ends' eye position and colour, then
// the corner.
constexpr int pointFloats = 7;
constexpr int segmentFloats = 16;

Kind batchKind = Kind::none;
DrawState batchState;
// The batch's vertex data, grown without being cleared first (a frame may hold millions
// of floats).
struct FloatBuffer {
    // storage.size() is the room there is and used is the part that holds data, so size() and
    // empty() go by used. clear() keeps the memory for the next batch.
    std::vector<GLfloat> storage;
    size_t used = 0;

    GLfloat* append(size_t n) {
        // Grows to at least double, so appending stays cheap: appends of 12 floats to an empty
        // buffer make it 12, then 24, then 48 long. Growth may move the data, so a pointer from
        // append() holds only until the next append().
        if (used + n > storage.size()) storage.resize(std::max(2 * storage.size(), used + n));
        GLfloat* at = storage.data() + used;
        used += n;
        return at;
    }
    const GLfloat* data() const { return storage.data(); }
    size_t size() const { return used; }
    bool empty() const { return used == 0; }
    void clear() { used = 0; }
};
FloatBuffer batchData;
std::vector<GLuint> batchIndices;
// Triangle vertices in the batch so far, the base for the next primitive's indices. Points and
// lines leave it at 0, as neither needs per-batch indices.
size_t batchVertices = 0;

// The primitive between glBegin and glEnd, in eye space.
struct Vertex {
    // The order of the fields is also the layout of the vertex buffer, since pushTriangleVertex
    // copies the struct whole: eye at float 0, normal at 3, colour at 6, tex at 10. The attribute
    // calls for triVao in createRenderer use the same offsets and must change with it.
    GLfloat eye[3];
    GLfloat normal[3];
    GLfloat colour[4];
    GLfloat tex[2];
};
bool inPrimitive = false;
GLenum primitiveMode = GL_POINTS;
std::vector<Vertex> primitive;

// --- WebGL objects ---------------------------------------------------------------------

struct Program {
    GLuint program = 0;
    GLint projection, viewport, pixelScale, size, fog, fogRange, fogColour;
    GLint lighting, lightAmbient, lightDiffuse, lightPosition, sceneAmbient;
    GLint texturing, sampler, texRemap, smooth;
};

Program triProgram, pointProgram, lineProgram;
GLuint triVao, pointVao, lineVao;
GLuint triBuffer, triIndexBuffer, pointBuffer, lineBuffer, lineIndexBuffer;
size_t lineIndexCapacity = 0;  // segments the line index buffer holds

// Put in front of each vertex shader body by compile(). The string starts right at #version,
// without a line break, because GLSL ES 3.00 accepts that directive only at the very start of the
// source.
const char* vertexHeader = R"(#version 300 es
precision highp float;
uniform mat4 uProjection;
uniform vec4 uViewport;
uniform float uSize;
uniform int uFog;
out vec4 vColour;
out float vFogDistance;
)";

// Lighting is worked out per vertex and replaces the vertex colour, as GL does without colour
// material. A light position with w = 0 is a direction, otherwise a point. The normal is used at
// the length it arrives with; vertex() normalises it when GL_NORMALIZE is on. Fog goes by the
// depth |z| in eye space, not by the distance to the eye.
const char* triVertex = R"(
layout(location = 0) in vec3 aEye;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTex;
uniform int uLighting;
uniform vec4 uLightAmbient;   // light ambient x material ambient
uniform vec4 uLightDiffuse;   // light diffuse x material diffuse
uniform vec4 uLightPosition;  // eye space
uniform vec4 uSceneAmbient;   // model ambient x material ambient
out vec2 vTex;
void main() {
    gl_Position = uProjection * vec4(aEye, 1.0);
    vFogDistance = abs(aEye.z);
    vTex = aTex;
    if (uLighting != 0) {
        vec3 toLight = uLightPosition.w != 0.0 ? normalize(uLightPosition.xyz - aEye)
                                               : normalize(uLightPosition.xyz);
        float d = max(dot(aNormal, toLight), 0.0);
        vec3 c = uSceneAmbient.rgb + uLightAmbient.rgb + d * uLightDiffuse.rgb;
        vColour = vec4(clamp(c, 0.0, 1.0), clamp(uLightDiffuse.a, 0.0, 1.0));
    } else {
        vColour = aColour;
    }
}
)";

// One vertex per point, drawn as a point sprite of side 2 r (uSize is r): the same
// square of pixels as the rasteriser's quad, with the disc's coordinate from it.
const char* pointVertex = R"(
layout(location = 0) in vec3 aEye;
layout(location = 1) in vec4 aColour;
void main() {
    gl_Position = uProjection * vec4(aEye, 1.0);
    gl_PointSize = 2.0 * uSize;
    vColour = aColour;
    vFogDistance = abs(aEye.z);
}
)";

// Four vertices per segment, each with both ends and its corner (end: 0 or 1, side:
// +-1); the quad is built here.
const char* lineVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec3 aEyeA;
layout(location = 2) in vec4 aColourA;
layout(location = 3) in vec3 aEyeB;
layout(location = 4) in vec4 aColourB;
out vec4 vAcross;  // distance across, half-width, distance along, half-length (pixels)
void main() {
    vec4 a = uProjection * vec4(aEyeA, 1.0);
    vec4 b = uProjection * vec4(aEyeB, 1.0);
    vec4 ca = aColourA, cb = aColourB;
    float fa = abs(aEyeA.z), fb = abs(aEyeB.z);
    // Clipped to the near and far planes before widening, as the rasteriser clips.
    for (int plane = 0; plane < 2; plane++) {
        float da = plane == 0 ? a.z + a.w : a.w - a.z;
        float db = plane == 0 ? b.z + b.w : b.w - b.z;
        if (da < 0.0 && db < 0.0) {
            gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
            return;
        }
        if (da < 0.0) {
            float t = da / (da - db);
            a = mix(a, b, t); ca = mix(ca, cb, t); fa = mix(fa, fb, t);
        } else if (db < 0.0) {
            float t = db / (db - da);
            b = mix(b, a, t); cb = mix(cb, ca, t); fb = mix(fb, fa, t);
        }
    }
    vec2 wa = (a.xy / a.w * 0.5 + 0.5) * uViewport.zw;
    vec2 wb = (b.xy / b.w * 0.5 + 0.5) * uViewport.zw;
    vec2 d = wb - wa;
    float len = length(d);
    if (len == 0.0) {  // no direction: nothing is drawn
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec2 along = d / len;
    vec2 across = vec2(-along.y, along.x);
    float hw = uSize;
    float hl = 0.5 * len + 0.5;
    bool atB = aCorner.x > 0.5;
    vec4 e = atB ? b : a;
    vec2 window = (atB ? wb : wa) + (atB ? 0.5 : -0.5) * along + aCorner.y * hw * across;
    gl_Position = vec4((window / uViewport.zw * 2.0 - 1.0) * e.w, e.z, e.w);
    vColour = atB ? cb : ca;
    vFogDistance = atB ? fb : fa;
    vAcross = vec4(-aCorner.y * hw, hw, atB ? hl : -hl, hl);
}
)";

// Linear fog: f is the share of the fragment's own colour, 1 at the start distance and 0 at the
// end. With start 10, end 30 and a fragment at 15, f = (30 - 15) / 20 = 0.75. Alpha is left as it
// is, so blending still works with the original alpha.
const char* fragmentHeader = R"(#version 300 es
precision highp float;
in vec4 vColour;
in float vFogDistance;
uniform int uFog;
uniform vec2 uFogRange;  // start, end
uniform vec4 uFogColour;
out vec4 fragColour;
vec4 fogged(vec4 c) {
    if (uFog == 0) return c;
    float f = clamp((uFogRange.y - vFogDistance) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    return vec4(mix(uFogColour.rgb, c.rgb, f), c.a);
}
)";

// A scale of 1 in uTexRemap marks an axis without padding, whose coordinate passes through and may
// repeat. On a padded axis the coordinate is clamped before it is remapped, so it stops on the
// line between the edge texel and the border texel, where linear filtering mixes the two half and
// half.
const char* triFragment = R"(
in vec2 vTex;
uniform int uTexturing;
uniform sampler2D uSampler;
uniform vec4 uTexRemap;  // scale and offset into the padded texture
void main() {
    vec4 c = vColour;
    if (uTexturing != 0) {
        vec2 st = vTex;
        if (uTexRemap.x != 1.0) st.x = clamp(st.x, 0.0, 1.0);
        if (uTexRemap.y != 1.0) st.y = clamp(st.y, 0.0, 1.0);
        c *= texture(uSampler, st * uTexRemap.xy + uTexRemap.zw);
    }
    fragColour = fogged(c);
}
)";

const char* pointFragment = R"(
uniform float uSize;
uniform int uSmooth;
void main() {
    vec4 c = fogged(vColour);
    if (uSmooth != 0) {
        vec2 disc = gl_PointCoord * 2.0 - 1.0;
        float d = dot(disc, disc);
        if (d > 1.0) discard;
        float k = 1.0 / uSize;
        k = 1.0 - 2.0 * k + k * k;
        float coverage = d <= k ? (1.0 - d) / (1.0 - k) : 1.0;
        c.a *= coverage;
    }
    fragColour = c;
}
)";

// Alpha is multiplied by the coverage across and along the line, each falling from 1 to 0 over the
// last pixel before the quad's edge. With a half-width of 1.5, a fragment 1 pixel off the centre
// line gets 0.5 and one within 0.5 pixel gets 1.
const char* lineFragment = R"(
in vec4 vAcross;
uniform int uSmooth;
void main() {
    vec4 c = fogged(vColour);
    if (uSmooth != 0) {
        vec2 t = clamp(vAcross.yw - abs(vAcross.xz), 0.0, 1.0);
        c.a *= t.x * t.y;
    }
    fragColour = c;
}
)";

// Hands header and body to WebGL as two pieces of one source. A failed compile is logged and the
// shader returned all the same; linking with it then fails, and that is where link() reports
// failure.
GLuint compile(GLenum type, const char* header, const char* body) {
    GLuint shader = emscripten_glCreateShader(type);
    const char* sources[2] = {header, body};
    emscripten_glShaderSource(shader, 2, sources, nullptr);
    emscripten_glCompileShader(shader);
    GLint ok = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::printf("velmorashine: a shader did not compile: %s\n", log);
    }
    return shader;
}

// Builds one of the three programs and looks up its uniforms. After a false return the locations
// in p are not set, so p must not be used for drawing.
bool link(Program& p, const char* vertexBody, const char* fragmentBody) {
    p.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(p.program, compile(GL_VERTEX_SHADER, vertexHeader, vertexBody));
    emscripten_glAttachShader(p.program,
                              compile(GL_FRAGMENT_SHADER, fragmentHeader, fragmentBody));
    emscripten_glLinkProgram(p.program);
    GLint ok = 0;
    emscripten_glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        emscripten_glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
        std::printf("velmorashine: a shader program did not link: %s\n", log);
        return false;
    }
    // The three programs share one struct but each has only some of these uniforms. A name that a
    // program lacks gives location -1, and WebGL ignores a value set there, so setCommonUniforms
    // need not know which program it fills.
    auto at = [&](const char* name) { return emscripten_glGetUniformLocation(p.program, name); };
    p.projection = at("uProjection");
    p.viewport = at("uViewport");
    p.size = at("uSize");
    p.fog = at("uFog");
    p.fogRange = at("uFogRange");
    p.fogColour = at("uFogColour");
    p.lighting = at("uLighting");
    p.lightAmbient = at("uLightAmbient");
    p.lightDiffuse = at("uLightDiffuse");
    p.lightPosition = at("uLightPosition");
    p.sceneAmbient = at("uSceneAmbient");
    p.texturing = at("uTexturing");
    p.sampler = at("uSampler");
    p.texRemap = at("uTexRemap");
    p.smooth = at("uSmooth");
    return true;
}

// Stride and offset are counted in floats and turned into bytes here: the texture coordinate of a
// triangle vertex, at offset 10 of 12, becomes byte 40 of 48. The vertex array and the buffer must
// be bound first, since WebGL records both with the pointer.
void attribute(GLuint index, int size, int stride, int offset) {
    emscripten_glEnableVertexAttribArray(index);
    emscripten_glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride * 4,
                                     (const void*)(long)(offset * 4));
}

// --- Applying state to WebGL -------------------------------------------------------------

void setCap(GLenum cap, bool on) {
    if (on) {
        emscripten_glEnable(cap);
    } else {
        emscripten_glDisable(cap);
    }
}

// Sets all of this state for each draw instead of tracking what WebGL already has. glClear calls
// it too, so nothing may rely on what an earlier draw left behind.
void applyFixedState(const DrawState& s) {
    setCap(GL_BLEND, s.blend);
    emscripten_glBlendFunc(s.blendSrc, s.blendDst);
    setCap(GL_DEPTH_TEST, s.depthTest);
    emscripten_glDepthMask(s.depthMask ? GL_TRUE : GL_FALSE);
    setCap(GL_CULL_FACE, s.cullFace);
    emscripten_glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
}

// Makes p the program in use, which must come before the glUniform calls here and in drawBatch, as
// they act on the current program. size is the sprite radius for points, the half-width for lines,
// and 0 for triangles, whose shader does not read it.
void setCommonUniforms(const Program& p, const DrawState& s, float size) {
    emscripten_glUseProgram(p.program);
    emscripten_glUniformMatrix4fv(p.projection, 1, GL_FALSE, projection.current().m);
    emscripten_glUniform4f(p.viewport, (float)s.viewport[0], (float)s.viewport[1],
                           (float)s.viewport[2], (float)s.viewport[3]);
    emscripten_glUniform1f(p.size, size);
    emscripten_glUniform1i(p.fog, s.fog ? 1 : 0);
    emscripten_glUniform2f(p.fogRange, s.fogStart, s.fogEnd);
    emscripten_glUniform4fv(p.fogColour, 1, s.fogColour);
}

void reserveLineIndices(size_t segments);

// The projection is read when the batch is drawn: a batch ends whenever it changes.
void drawBatch() {
    const DrawState& s = batchState;
    applyFixedState(s);
    if (batchKind == Kind::triangles) {
        const Program& p = triProgram;
        setCommonUniforms(p, s, 0.0f);
        const Light* light = nullptr;
        // The shader takes one light: the enabled one with the lowest number. With GL_LIGHTING on
        // but no light enabled, the triangles are drawn in their vertex colours.
        for (const Light& l : lights) {
            if (l.enabled) {
                light = &l;
                break;
            }
        }
        bool lit = s.lighting && light != nullptr;
        emscripten_glUniform1i(p.lighting, lit ? 1 : 0);
        if (lit) {
            // GL's default material: ambient 0.2, diffuse 0.8 (alpha 0.8 too, after the
            // diffuse's own alpha of 1), no specular; the model's ambient light is 0.2.
            const GLfloat ma = 0.2f, md = 0.8f;
            emscripten_glUniform4f(p.lightAmbient, light->ambient[0] * ma,
                                   light->ambient[1] * ma, light->ambient[2] * ma, 1.0f);
            emscripten_glUniform4f(p.lightDiffuse, light->diffuse[0] * md,
                                   light->diffuse[1] * md, light->diffuse[2] * md, md);
            emscripten_glUniform4fv(p.lightPosition, 1, light->position);
            emscripten_glUniform4f(p.sceneAmbient, 0.2f * ma, 0.2f * ma, 0.2f * ma, 1.0f);
        }
        auto t = textures.find(s.boundTexture);
        // A name that was generated or bound but has no image yet is drawn untextured, as GL
        // treats an incomplete texture.
        bool texturing = s.texture2d && t != textures.end() && t->second.width > 0;
        emscripten_glUniform1i(p.texturing, texturing ? 1 : 0);
        if (texturing) {
            const Texture& tex = t->second;
            emscripten_glActiveTexture(GL_TEXTURE0);
            emscripten_glBindTexture(GL_TEXTURE_2D, tex.name);
            emscripten_glUniform1i(p.sampler, 0);
            // A GL_CLAMP axis samples a texture padded by one border texel on each side.
            float sx = 1.0f, ox = 0.0f, sy = 1.0f, oy = 0.0f;
            // For a width of 64 the padded image is 66 wide, so sx = 64/66 and ox = 1/66:
            // coordinate 0 maps to 1/66 and 1 to 65/66, the two edges of the real image inside its
            // border.
            if (tex.clampToBorder[0]) {
                sx = (float)tex.width / (float)(tex.width + 2);
                ox = 1.0f / (float)(tex.width + 2);
            }
            if (tex.clampToBorder[1]) {
                sy = (float)tex.height / (float)(tex.height + 2);
                oy = 1.0f / (float)(tex.height + 2);
            }
            emscripten_glUniform4f(p.texRemap, sx, sy, ox, oy);
        }
        // The vertex array has to be bound before the index buffer, because the index buffer
        // binding is stored in whichever vertex array is current.
        emscripten_glBindVertexArray(triVao);
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, triBuffer);
        emscripten_glBufferData(GL_ARRAY_BUFFER, (long)(batchData.size() * 4), batchData.data(),
                                GL_STREAM_DRAW);
        emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triIndexBuffer);
        emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, (long)(batchIndices.size() * 4),
                                batchIndices.data(), GL_STREAM_DRAW);
        emscripten_glDrawElements(GL_TRIANGLES, (GLsizei)batchIndices.size(), GL_UNSIGNED_INT,
                                  nullptr);
    } else if (batchKind == Kind::points) {
        const Program& p = pointProgram;
        float size = s.pointSize * pixelScale;
        // A smooth point has a radius of at least 1 pixel, so that tiny points still cover
        // something. The scale comes first: size 3 in a buffer 960 high is 6 pixels, radius 3.
        float radius = s.pointSmooth ? (size <= 2.0f ? 1.0f : 0.5f * size) : 0.5f * size;
        setCommonUniforms(p, s, radius);
        emscripten_glUniform1i(p.smooth, s.pointSmooth ? 1 : 0);
        emscripten_glBindVertexArray(pointVao);
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, pointBuffer);
        emscripten_glBufferData(GL_ARRAY_BUFFER, (long)(batchData.size() * 4), batchData.data(),
                                GL_STREAM_DRAW);
        emscripten_glDrawArrays(GL_POINTS, 0, (GLsizei)(batchData.size() / pointFloats));
    } else if (batchKind == Kind::lines) {
        const Program& p = lineProgram;
        float width = s.lineWidth * pixelScale;
        // Half a pixel more than half the width, for the ramp that the fragment shader fades over:
        // width 2 gives 1.5. Widths up to 1 share a half-width of 1, and lines without smoothing
        // take exactly half their width.
        float halfWidth = s.lineSmooth ? (width <= 1.0f ? 1.0f : 0.5f * width + 0.5f)
                                       : 0.5f * width;
        setCommonUniforms(p, s, halfWidth);
        emscripten_glUniform1i(p.smooth, s.lineSmooth ? 1 : 0);
        // Each segment is stored as four corners of segmentFloats values, 64 floats in all, and
        // drawn with six indices.
        size_t segments = batchData.size() / (4 * segmentFloats);
        emscripten_glBindVertexArray(lineVao);
        // Must run with lineVao bound. It binds the index buffer only when it grows, which the
        // first batch of lines forces as the capacity starts at 0; from then on lineVao remembers
        // the binding.
        reserveLineIndices(segments);
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
        emscripten_glBufferData(GL_ARRAY_BUFFER, (long)(batchData.size() * 4), batchData.data(),
                                GL_STREAM_DRAW);
        emscripten_glDrawElements(GL_TRIANGLES, (GLsizei)(segments * 6), GL_UNSIGNED_INT,
                                  nullptr);
    }
    // Unbound so that a later index buffer binding made outside a draw cannot replace the one
    // stored in this vertex array.
    emscripten_glBindVertexArray(0);
}

// Draws what is batched, unless the renderer is discarding, and empties the batch either way. The
// kind becomes none, so the next primitive makes beginBatch take a fresh copy of the state.
void flushBatch() {
    if (batchKind != Kind::none && !batchData.empty() && !discarding) drawBatch();
    batchKind = Kind::none;
    batchData.clear();
    batchIndices.clear();
    batchVertices = 0;
}

// The state a new primitive of this kind is drawn with; a batch of another kind or
// another state is drawn first.
void beginBatch(Kind kind) {
    state.projectionVersion = projectionVersion;
    state.lightVersion = lightVersion;
    // The fields are plain values, so their bytes are compared at once. Two values that are equal
    // but differ in their bits, such as 0.0 and -0.0, merely end the batch early and cost one more
    // draw.
    if (batchKind == kind && std::memcmp(&batchState, &state, sizeof state) == 0) return;
    flushBatch();
    batchKind = kind;
    batchState = state;
}

// A state change: what is batched was drawn with the state before it.
void stateChanging() {
    // Has to be called before the new value is stored. This matters most for the lights, which
    // drawBatch reads from lights[] itself and not from the batch's copy of the state.
    if (batchKind != Kind::none) flushBatch();
}

void pushTriangleVertex(const Vertex& v) {
    static_assert(sizeof(Vertex) == triFloats * sizeof(GLfloat), "a Vertex is a triangle vertex");
    std::memcpy(batchData.append(triFloats), &v, sizeof v);
}

// Writes the same two ends four times, varying just the corner, because the vertex shader needs
// both ends to find the line's direction on the screen. The order, a's eye and colour, b's eye and
// colour, then the corner, is the one createRenderer describes to lineVao.
void pushSegment(const Vertex& a, const Vertex& b) {
    // End (0 is a, 1 is b) and side. In this order both triangles from reserveLineIndices run
    // counter-clockwise on the screen whichever way the line points, so culling back faces does
    // not remove lines.
    static const GLfloat corners[4][2] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}};
    for (const GLfloat* corner : corners) {
        GLfloat* to = batchData.append(segmentFloats);
        std::memcpy(to, a.eye, 3 * sizeof(GLfloat));
        std::memcpy(to + 3, a.colour, 4 * sizeof(GLfloat));
        std::memcpy(to + 7, b.eye, 3 * sizeof(GLfloat));
        std::memcpy(to + 10, b.colour, 4 * sizeof(GLfloat));
        to[14] = corner[0];
        to[15] = corner[1];
    }
}

// Two triangles per segment, corners 0 1 2 and 2 1 3: the diagonal the rasteriser's own
// split of a wide line uses.
void reserveLineIndices(size_t segments) {
    // The index pattern is the same for any batch, so the buffer is refilled only when a batch has
    // more segments than any before it. Doubling keeps these refills few.
    if (segments <= lineIndexCapacity) return;
    size_t capacity = std::max(segments, 2 * lineIndexCapacity);
    std::vector<GLuint> indices(capacity * 6);
    for (size_t k = 0; k < capacity; k++) {
        // Segment k owns vertices 4k to 4k + 3, so segment 1 gets the indices 4 5 6 and 6 5 7.
        GLuint b = (GLuint)(4 * k);
        GLuint quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        std::copy(quad, quad + 6, &indices[6 * k]);
    }
    emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIndexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, (long)(indices.size() * 4), indices.data(),
                            GL_STATIC_DRAW);
    lineIndexCapacity = capacity;
}

// Turns the vertices collected between glBegin and glEnd into batch data. Primitives with too few
// vertices add nothing, and modes without a case here, such as strips and fans of triangles, are
// ignored.
void emitPrimitive() {
    const std::vector<Vertex>& v = primitive;
    size_t n = v.size();
    switch (primitiveMode) {
        case GL_POINTS:
            if (n == 0) return;
            beginBatch(Kind::points);
            for (const Vertex& p : v) {
                GLfloat* to = batchData.append(pointFloats);
                std::memcpy(to, p.eye, 3 * sizeof(GLfloat));
                std::memcpy(to + 3, p.colour, 4 * sizeof(GLfloat));
            }
            return;
        case GL_LINES:
            if (n < 2) return;
            beginBatch(Kind::lines);
            // Takes the vertices in pairs; an odd one at the end is dropped, as in GL.
            for (size_t k = 0; k + 1 < n; k += 2) pushSegment(v[k], v[k + 1]);
            return;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
            if (n < 2) return;
            beginBatch(Kind::lines);
            for (size_t k = 0; k + 1 < n; k++) pushSegment(v[k], v[k + 1]);
            // The closing segment, from the last vertex back to the first, is all that sets a loop
            // apart from a strip.
            if (primitiveMode == GL_LINE_LOOP) pushSegment(v[n - 1], v[0]);
            return;
        case GL_TRIANGLES:
        case GL_QUADS:
        case GL_POLYGON: {
            // Vertices per face. A polygon is a single face made of all n vertices, so one with
            // three or four corners takes the triangle or quad path below.
            size_t corners = primitiveMode == GL_TRIANGLES ? 3 : primitiveMode == GL_QUADS ? 4 : n;
            if (n < 3 || corners < 3) return;
            beginBatch(Kind::triangles);
            // Indices count from the start of the batch, not of the primitive, so that many
            // primitives can share one draw.
            GLuint first = (GLuint)batchVertices;
            // Leaves out the vertices of an unfinished last face: 10 vertices of GL_QUADS give 8,
            // two whole quads.
            size_t used = n - n % corners;
            for (size_t k = 0; k < used; k++) pushTriangleVertex(v[k]);
            batchVertices += used;
            for (size_t k = 0; k < used; k += corners) {
                GLuint b = first + (GLuint)k;
                if (corners == 3) {
                    batchIndices.insert(batchIndices.end(), {b, b + 1, b + 2});
                } else if (corners == 4) {
                    // Cut along the diagonal from corner 1 to corner 3. Colours are interpolated
                    // within each triangle, so cutting along the other diagonal would shade a quad
                    // with differing corner colours differently.
                    batchIndices.insert(batchIndices.end(), {b, b + 1, b + 3, b + 1, b + 2, b + 3});
                } else {
                    // A fan around the first vertex, which suits convex polygons: five corners
                    // give 0 1 2, 0 2 3 and 0 3 4.
                    for (GLuint j = 1; j + 1 < (GLuint)corners; j++) {
                        batchIndices.insert(batchIndices.end(), {b, b + j, b + j + 1});
                    }
                }
            }
            return;
        }
        default:
            return;
    }
}

// --- Immediate mode, shared by the calls and the display lists --------------------------

void beginPrimitive(GLenum mode) {
    // Nothing is drawn or flushed yet; the batch is chosen in emitPrimitive, once the vertices are
    // known. A glBegin without a glEnd before it throws away the vertices collected so far.
    inPrimitive = true;
    primitiveMode = mode;
    primitive.clear();
}

// An end without a begin does nothing. While discarding, the primitive is closed without touching
// the batch.
void endPrimitive() {
    if (!inPrimitive) return;
    inPrimitive = false;
    if (!discarding) emitPrimitive();
    primitive.clear();
}

// Fixes the vertex as it stands now: position and normal through the current modelview, with the
// current colour and texture coordinate. Because nothing of the modelview is left for the shader,
// primitives drawn under different matrices can share a batch.
void vertex(GLfloat x, GLfloat y, GLfloat z) {
    if (!inPrimitive || discarding) return;
    Vertex v;
    const GLfloat in[3] = {x, y, z};
    transformPoint(modelview.current(), in, v.eye);
    if (state.lighting) {
        // Refreshed here rather than at each matrix call, so matrices that no lit vertex uses cost
        // no inversion.
        updateNormalMatrix();
        const GLfloat* n = currentNormal;
        const GLfloat* m = normalMatrix;
        for (int i = 0; i < 3; i++) v.normal[i] = m[i * 3] * n[0] + m[i * 3 + 1] * n[1] + m[i * 3 + 2] * n[2];
        if (normalize) {
            GLfloat len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] +
                                    v.normal[2] * v.normal[2]);
            // A zero normal has no direction and stays zero; dividing it by its length would give
            // NaN.
            if (len > 0.0f) {
                for (GLfloat& c : v.normal) c /= len;
            }
        }
    } else {
        // Without lighting the shader does not use the normal; a fixed value fills the slot and
        // saves the matrix work.
        v.normal[0] = v.normal[1] = 0.0f;
        v.normal[2] = 1.0f;
    }
    std::memcpy(v.colour, currentColour, sizeof v.colour);
    std::memcpy(v.tex, currentTexCoord, sizeof v.tex);
    primitive.push_back(v);
}

void translate(GLfloat x, GLfloat y, GLfloat z) {
    GLfloat* m = currentStack->current().m;
    // The product of the matrix and a translation differs from the matrix only in its last column,
    // so just that is updated, in place. After a scale by 2, a translation of 3 along x moves the
    // origin by 6.
    for (int i = 0; i < 4; i++) m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
    matrixChanged();
}

// Replays a list through the same functions as the direct calls, under the matrix and colour of
// this moment. What the list changes stays changed afterwards: a translate at its end moves
// whatever is drawn next, which is how a row of lists can advance along a line. An unknown name is
// skipped, as in GL.
void callList(GLuint name) {
    auto found = lists.find(name);
    if (found == lists.end()) return;
    for (const ListOp& o : found->second) {
        switch (o.op) {
            case Op::begin: beginPrimitive((GLenum)o.v[0]); break;
            case Op::end: endPrimitive(); break;
            case Op::vertex: vertex(o.v[0], o.v[1], o.v[2]); break;
            case Op::colour: std::memcpy(currentColour, o.v, sizeof currentColour); break;
            case Op::normal: std::memcpy(currentNormal, o.v, sizeof currentNormal); break;
            case Op::texCoord: std::memcpy(currentTexCoord, o.v, sizeof currentTexCoord); break;
            case Op::translate: translate(o.v[0], o.v[1], o.v[2]); break;
        }
    }
}

// Needs compilingInto to be set, so it may be called only while compiling is true.
void record(Op op, GLfloat a = 0, GLfloat b = 0, GLfloat c = 0, GLfloat d = 0) {
    compilingInto->push_back({op, {a, b, c, d}});
}

// --- GLU's image scaling: the box filter gluBuild2DMipmaps uses for bytes --------------

void scaleImage(int components, int widthIn, int heightIn, const GLubyte* in, int widthOut,
                int heightOut, GLubyte* out) {
    const int group = components, rowSize = widthIn * components;
    // Size of the input area behind one output pixel, split into whole texels and a fraction.
    // Going from 5 to 4 columns, convx is 1.25: a whole part of 1 and a fraction of 0.25.
    float convy = (float)heightIn / (float)heightOut;
    float convx = (float)widthIn / (float)widthOut;
    int convyInt = (int)std::floor(convy);
    float convyFloat = convy - (float)convyInt;
    int convxInt = (int)std::floor(convx);
    float convxFloat = convx - (float)convxInt;
    float area = convx * convy;
    int lowyInt = 0, highyInt = convyInt;
    float lowyFloat = 0.0f, highyFloat = convyFloat;
    // Expects rows without gaps between them. totals below has room for four channels, so
    // components may be at most 4.
    auto at = [&](int x, int y, int k) { return (float)in[y * rowSize + x * group + k]; };
    for (int i = 0; i < heightOut; i++) {
        if (highyInt >= heightIn) highyInt = heightIn - 1;
        int lowxInt = 0, highxInt = convxInt;
        float lowxFloat = 0.0f, highxFloat = convxFloat;
        for (int j = 0; j < widthOut; j++) {
            float totals[4] = {0, 0, 0, 0};
            for (int k = 0; k < components; k++) {
                float t = 0.0f;
                // The area spans several rows and columns. Its four corners are weighted by both
                // fractions and its edges by one. The branches after this one handle an area lying
                // within a single column, a single row or a single texel, where the weight is the
                // difference of the fractions.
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
                    float xPercent = highxFloat - lowxFloat;
                    t += at(lowxInt, lowyInt, k) * ((1.0f - lowyFloat) * xPercent);
                    for (int m = lowyInt + 1; m < highyInt; m++) t += at(lowxInt, m, k) * xPercent;
                    t += at(lowxInt, highyInt, k) * (xPercent * highyFloat);
                } else if (highxInt > lowxInt) {
                    float yPercent = highyFloat - lowyFloat;
                    t += at(lowxInt, lowyInt, k) * ((1.0f - lowxFloat) * yPercent);
                    for (int l = lowxInt + 1; l < highxInt; l++) t += at(l, lowyInt, k) * yPercent;
                    t += at(highxInt, lowyInt, k) * (yPercent * highxFloat);
                } else {
                    t += at(lowxInt, lowyInt, k) *
                         ((highyFloat - lowyFloat) * (highxFloat - lowxFloat));
                }
                // Texels strictly inside the area count in full. The loops run zero times when the
                // area covers no whole texel between its edges.
                for (int m = lowyInt + 1; m < highyInt; m++) {
                    for (int l = lowxInt + 1; l < highxInt; l++) t += at(l, m, k);
                }
                totals[k] = t;
            }
            for (int k = 0; k < components; k++) {
                // The weights add up to the area, so dividing by it gives the average. The cast
                // cuts off the fraction instead of rounding.
                out[(i * widthOut + j) * components + k] = (GLubyte)(totals[k] / area);
            }
            // The next area starts where this one ended, so a texel on the line is shared. From 5
            // to 4 columns, output 0 takes texel 0 and 0.25 of texel 1; output 1 takes the other
            // 0.75 of texel 1 and 0.5 of texel 2.
            lowxInt = highxInt;
            lowxFloat = highxFloat;
            highxInt += convxInt;
            highxFloat += convxFloat;
            // A fraction of exactly 1 is not carried over: the area then ends with the whole of
            // texel highxInt, and the next one starts with a weight of 0 for it.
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
    // Halves value until 1 or 3 is left, while i counts the power. 5 goes to 2 and 1, giving 4; 6
    // goes to 3 with i at 2, giving 8. The value must be at least 1, or the loop would not end;
    // gluBuild2DMipmaps rejects smaller sizes first.
    int i = 1;
    for (;;) {
        if (value == 1) return i;
        if (value == 3) return i * 4;
        value >>= 1;
        i *= 2;
    }
}

void uploadTexture(Texture& t, int width, int height, const GLubyte* rgba) {
    // The WebGL texture is made on the first upload and reused for later images under the same
    // name.
    if (t.name == 0) emscripten_glGenTextures(1, &t.name);
    t.width = width;
    t.height = height;
    // Kept apart from wrap so that drawBatch remaps coordinates for the image as it was padded,
    // even if the wrap mode is set again afterwards.
    t.clampToBorder[0] = t.wrap[0] == GL_CLAMP;
    t.clampToBorder[1] = t.wrap[1] == GL_CLAMP;
    // WebGL has no GL_CLAMP, which blends the edge with the border colour, so the border becomes
    // real texels: one on each side of a clamped axis, none on a repeating one, where it would
    // show as a seam.
    int px = t.clampToBorder[0] ? 1 : 0, py = t.clampToBorder[1] ? 1 : 0;
    int w = width + 2 * px, h = height + 2 * py;
    std::vector<GLubyte> padded((size_t)w * (size_t)h * 4);
    GLubyte border[4];
    for (int k = 0; k < 4; k++) {
        // Clamped before scaling, since a value outside 0..1 would not fit in a byte.
        border[k] = (GLubyte)std::lround(std::fmin(std::fmax(t.border[k], 0.0f), 1.0f) * 255.0f);
    }
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // Position in the original image; -1 or the full width or height lies in the padding
            // and takes the border colour.
            int sx = x - px, sy = y - py;
            const GLubyte* from = sx >= 0 && sx < width && sy >= 0 && sy < height
                                      ? rgba + ((size_t)sy * width + sx) * 4
                                      : border;
            std::memcpy(&padded[((size_t)y * w + x) * 4], from, 4);
        }
    }
    emscripten_glBindTexture(GL_TEXTURE_2D, t.name);
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            padded.data());
    // Only the base level exists: mipmapped filters fall back to their base filter.
    GLint minFilter = t.minFilter == GL_NEAREST || t.minFilter == GL_NEAREST_MIPMAP_NEAREST ||
                              t.minFilter == GL_NEAREST_MIPMAP_LINEAR
                          ? GL_NEAREST
                          : GL_LINEAR;
    // A mipmapped filter on a texture with a single level would make it incomplete, and WebGL
    // samples an incomplete texture as black.
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.magFilter);
    for (int axis = 0; axis < 2; axis++) {
        // On a padded axis the shader already keeps coordinates inside the image; clamping to the
        // edge stops the filter from fetching texels from the opposite side.
        GLint wrap = t.wrap[axis] == GL_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        emscripten_glTexParameteri(GL_TEXTURE_2D, axis == 0 ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T,
                                   wrap);
    }
}

}  // namespace

// --- The renderer's own interface --------------------------------------------------------

bool createRenderer(const char* canvas) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // The canvas is opaque: the alpha that blending leaves in the drawing buffer must not let the
    // page show through.
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = false;
    // Smooth points and lines get their soft edges from the coverage in the shaders, so
    // multisampling is not asked for.
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.preserveDrawingBuffer = false;
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attributes);
    // Emscripten returns a handle above 0 on success and an error code of 0 or less.
    if (context <= 0) return false;
    emscripten_webgl_make_context_current(context);
    if (!link(triProgram, triVertex, triFragment) ||
        !link(pointProgram, pointVertex, pointFragment) ||
        !link(lineProgram, lineVertex, lineFragment)) {
        return false;
    }
    emscripten_glDepthFunc(GL_LESS);
    emscripten_glCullFace(GL_BACK);
    GLuint buffers[5];
    emscripten_glGenBuffers(5, buffers);
    triBuffer = buffers[0];
    triIndexBuffer = buffers[1];
    pointBuffer = buffers[2];
    lineBuffer = buffers[3];
    lineIndexBuffer = buffers[4];
    GLuint vaos[3];
    emscripten_glGenVertexArrays(3, vaos);
    triVao = vaos[0];
    pointVao = vaos[1];
    lineVao = vaos[2];

    // Each vertex array keeps its attribute layout together with the buffer bound at the time.
    // drawBatch later refills the same buffers with glBufferData, which leaves these pointers
    // valid, so the layout is set up once.
    emscripten_glBindVertexArray(triVao);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, triBuffer);
    attribute(0, 3, triFloats, 0);
    attribute(1, 3, triFloats, 3);
    attribute(2, 4, triFloats, 6);
    attribute(3, 2, triFloats, 10);

    emscripten_glBindVertexArray(pointVao);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, pointBuffer);
    attribute(0, 3, pointFloats, 0);
    attribute(1, 4, pointFloats, 3);

    emscripten_glBindVertexArray(lineVao);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    // The corner takes location 0 though it lies last in the data: location numbers follow the
    // shader's declarations, offsets follow pushSegment.
    attribute(0, 2, segmentFloats, 14);
    attribute(1, 3, segmentFloats, 0);
    attribute(2, 4, segmentFloats, 3);
    attribute(3, 3, segmentFloats, 7);
    attribute(4, 4, segmentFloats, 10);
    emscripten_glBindVertexArray(0);
    return true;
}

void setRendererSize(int width, int height) {
    // What is batched belongs to the old size: drawBatch multiplies point sizes and line widths by
    // pixelScale at the time of drawing.
    flushBatch();
    bufferWidth = width;
    bufferHeight = height;
    // The height alone sets the scale: 960 gives 2, whatever the width.
    pixelScale = (float)height / 480.0f;
}

void setRendererDiscarding(bool on) {
    // Flushed first, under the old setting: primitives given before discarding starts are still
    // drawn.
    flushBatch();
    discarding = on;
}

void flushRenderer() {
    // The last primitives of a frame wait in the batch until something ends it, so this has to be
    // called before the frame is shown.
    flushBatch();
}

// --- OpenGL ------------------------------------------------------------------------------

extern "C" {

void glEnable(GLenum cap) {
    // Ends the batch even if the capability is already on, so repeated calls between primitives
    // cost extra draws.
    stateChanging();
    switch (cap) {
        case GL_BLEND: state.blend = true; break;
        case GL_DEPTH_TEST: state.depthTest = true; break;
        case GL_CULL_FACE: state.cullFace = true; break;
        case GL_TEXTURE_2D: state.texture2d = true; break;
        case GL_FOG: state.fog = true; break;
        case GL_LIGHTING: state.lighting = true; break;
        case GL_NORMALIZE: normalize = true; break;
        case GL_POINT_SMOOTH: state.pointSmooth = true; break;
        case GL_LINE_SMOOTH: state.lineSmooth = true; break;
        default:
            // The eight lights have consecutive enum values, so the difference from GL_LIGHT0 is
            // the index. Other capabilities are ignored.
            if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + 8) {
                lights[cap - GL_LIGHT0].enabled = true;
                lightVersion++;
            }
            break;
    }
}

void glDisable(GLenum cap) {
    stateChanging();
    switch (cap) {
        case GL_BLEND: state.blend = false; break;
        case GL_DEPTH_TEST: state.depthTest = false; break;
        case GL_CULL_FACE: state.cullFace = false; break;
        case GL_TEXTURE_2D: state.texture2d = false; break;
        case GL_FOG: state.fog = false; break;
        case GL_LIGHTING: state.lighting = false; break;
        case GL_NORMALIZE: normalize = false; break;
        case GL_POINT_SMOOTH: state.pointSmooth = false; break;
        case GL_LINE_SMOOTH: state.lineSmooth = false; break;
        default:
            if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + 8) {
                lights[cap - GL_LIGHT0].enabled = false;
                lightVersion++;
            }
            break;
    }
}

void glHint(GLenum, GLenum) {}

void glBlendFunc(GLenum s, GLenum d) {
    // Returning early when nothing changes keeps the batch open, so a scene may set the same
    // blending before each primitive at no cost.
    if (s == state.blendSrc && d == state.blendDst) return;
    stateChanging();
    state.blendSrc = s;
    state.blendDst = d;
}

void glDepthMask(GLboolean flag) {
    if ((flag != GL_FALSE) == state.depthMask) return;
    stateChanging();
    state.depthMask = flag != GL_FALSE;
}

void glShadeModel(GLenum) {}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    clearColour[0] = r;
    clearColour[1] = g;
    clearColour[2] = b;
    clearColour[3] = a;
}

void glClear(GLbitfield mask) {
    // Earlier primitives must reach the buffer before it is cleared, or they would be drawn on top
    // of the cleared picture.
    flushBatch();
    if (discarding) return;
    // A clear obeys the depth mask, so the live state is applied first: with glDepthMask off, the
    // depth buffer keeps its contents, as in GL.
    applyFixedState(state);
    emscripten_glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    stateChanging();
    // The show gives its viewport for a frame 480 high. In a buffer 720 high the scale is 1.5 and
    // 640x480 becomes 960x720. The scaling is done at this call, so after setRendererSize the
    // viewport has to be set again to follow the new size.
    state.viewport[0] = (GLint)std::lround((float)x * pixelScale);
    state.viewport[1] = (GLint)std::lround((float)y * pixelScale);
    state.viewport[2] = (GLint)std::lround((float)w * pixelScale);
    state.viewport[3] = (GLint)std::lround((float)h * pixelScale);
}

void glPointSize(GLfloat size) {
    if (size == state.pointSize) return;
    stateChanging();
    // Kept unscaled, so the comparison above works on the show's own numbers; drawBatch applies
    // pixelScale.
    state.pointSize = size;
}

void glLineWidth(GLfloat width) {
    if (width == state.lineWidth) return;
    stateChanging();
    state.lineWidth = width;
}

void glFogf(GLenum pname, GLfloat param) {
    stateChanging();
    if (pname == GL_FOG_START) state.fogStart = param;
    if (pname == GL_FOG_END) state.fogEnd = param;
    // GL_FOG_MODE: the show's fog is always linear.
}

void glFogfv(GLenum pname, const GLfloat* params) {
    stateChanging();
    if (pname == GL_FOG_COLOR) std::memcpy(state.fogColour, params, sizeof state.fogColour);
    if (pname == GL_FOG_START || pname == GL_FOG_END) glFogf(pname, params[0]);
}

void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + 8) return;
    // Before the light is written, because the waiting batch reads lights[] when it is drawn.
    stateChanging();
    lightVersion++;
    Light& l = lights[light - GL_LIGHT0];
    switch (pname) {
        case GL_AMBIENT: std::memcpy(l.ambient, params, sizeof l.ambient); break;
        case GL_DIFFUSE: std::memcpy(l.diffuse, params, sizeof l.diffuse); break;
        case GL_SPECULAR: std::memcpy(l.specular, params, sizeof l.specular); break;
        case GL_POSITION: {
            // As in GL, the position is fixed in eye space by the modelview of this moment; later
            // matrix changes do not move the light. With w = 0 the translation column drops out
            // and a direction is merely rotated and scaled.
            const GLfloat* m = modelview.current().m;
            for (int i = 0; i < 4; i++) {
                l.position[i] = m[i] * params[0] + m[4 + i] * params[1] + m[8 + i] * params[2] +
                                m[12 + i] * params[3];
            }
            break;
        }
        default: break;
    }
}

// --- Matrices --------------------------------------------------------------------------

void glMatrixMode(GLenum mode) {
    // A mode other than GL_PROJECTION selects the modelview, the texture matrix included, as there
    // is no stack for that.
    currentStack = mode == GL_PROJECTION ? &projection : &modelview;
}

void glLoadIdentity() {
    currentStack->current() = identity;
    matrixChanged();
}

void glPushMatrix() {
    MatrixStack& s = *currentStack;
    if (s.top + 1 >= stackDepth) return;
    // The copy equals the matrix it came from, so matrixChanged is not needed here; a pop does
    // need it.
    s.stack[s.top + 1] = s.stack[s.top];
    s.top++;
}

void glPopMatrix() {
    MatrixStack& s = *currentStack;
    if (s.top == 0) return;
    s.top--;
    matrixChanged();
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    // While a list is being compiled, this call and the immediate-mode ones below are stored and
    // have no effect yet. The other matrix and state calls are not recorded: they act at once,
    // even between glNewList and glEndList.
    if (compiling) {
        record(Op::translate, x, y, z);
        return;
    }
    translate(x, y, z);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
    glTranslatef((GLfloat)x, (GLfloat)y, (GLfloat)z);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    GLfloat* m = currentStack->current().m;
    // Scaling on the right multiplies the first three columns and leaves the translation in the
    // fourth alone.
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
    // Rotations about one axis skip the normalisation and the general formula, so entries that
    // should be 0 or 1 are exactly that. Only the sign of the axis counts: 90 degrees about z sets
    // M(0, 1) = -1 and M(1, 0) = 1, turning x into y, and a negative z turns the other way.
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
        // An axis of almost no length has no direction; the call then leaves the matrix unchanged.
        if (mag <= 1.0e-4f) return;
        x /= mag;
        y /= mag;
        z /= mag;
        GLfloat xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
        GLfloat xs = x * s, ys = y * s, zs = z * s, oneC = 1.0f - c;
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
    // Narrowed to float before multiplying, so that all matrix products are done in single
    // precision.
    for (int k = 0; k < 16; k++) r.m[k] = (GLfloat)m[k];
    multiplyCurrent(r);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
             GLdouble farVal) {
    GLfloat l = (GLfloat)left, r = (GLfloat)right, b = (GLfloat)bottom, t = (GLfloat)top;
    GLfloat n = (GLfloat)nearVal, f = (GLfloat)farVal;
    Matrix o = identity;
    // Maps left..right to -1..1, and likewise the other axes: with 0 and 640, x is multiplied by
    // 2/640 and moved by -1, so 320 lands on 0. Opposite bounds must differ, or the division gives
    // infinities.
    o.m[0] = 2.0f / (r - l);
    o.m[12] = -(r + l) / (r - l);
    o.m[5] = 2.0f / (t - b);
    o.m[13] = -(t + b) / (t - b);
    o.m[10] = -2.0f / (f - n);
    o.m[14] = -(f + n) / (f - n);
    multiplyCurrent(o);
}

// --- Immediate mode and display lists ------------------------------------------------

void glBegin(GLenum mode) {
    if (compiling) {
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
    // The colour goes into each vertex, so changing it does not end the batch.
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

GLuint glGenLists(GLsizei range) {
    if (range <= 0) return 0;
    // Reserves consecutive names without creating lists. Names start at 1, which leaves 0 free to
    // mean failure.
    GLuint first = nextListName;
    nextListName += (GLuint)range;
    return first;
}

void glNewList(GLuint list, GLenum) {
    compiling = true;
    // The pointer stays good while other lists are added, because a std::map does not move its
    // entries. Compiling a name again replaces its old contents.
    compilingInto = &lists[list];
    compilingInto->clear();
}

void glEndList() {
    compiling = false;
    compilingInto = nullptr;
}

void glDeleteLists(GLuint list, GLsizei range) {
    for (GLsizei k = 0; k < range; k++) lists.erase(list + (GLuint)k);
}

void glListBase(GLuint base) {
    listBase = base;
}

void glCallLists(GLsizei n, GLenum type, const GLvoid* names) {
    for (GLsizei k = 0; k < n; k++) {
        // Reads one byte per name, signed for GL_BYTE and unsigned for other types. With a list
        // base of 968, the character A (65) calls list 1033; a missing list is skipped by
        // callList.
        int offset = type == GL_BYTE ? (int)((const GLbyte*)names)[k]
                                     : (int)((const GLubyte*)names)[k];
        callList(listBase + (GLuint)offset);
    }
}

// Only GL_LIST_BIT is saved: the show pushes nothing else.
void glPushAttrib(GLbitfield) {
    // Pushed whatever the mask says, so that each glPopAttrib finds the entry of its own
    // glPushAttrib.
    attribStack.push_back(listBase);
}

void glPopAttrib() {
    if (attribStack.empty()) return;
    listBase = attribStack.back();
    attribStack.pop_back();
}

// --- Textures ----------------------------------------------------------------------------

void glGenTextures(GLsizei n, GLuint* names) {
    for (GLsizei k = 0; k < n; k++) {
        names[k] = nextTextureName++;
        // Creates the entry with GL's default parameters; WebGL's texture follows at the first
        // upload.
        textures[names[k]];
    }
}

void glBindTexture(GLenum, GLuint texture) {
    // Binding the same texture again keeps the batch open, so text or sprites from one texture can
    // share a draw.
    if (texture == state.boundTexture) return;
    stateChanging();
    state.boundTexture = texture;
}

void glTexParameteri(GLenum, GLenum pname, GLint param) {
    // Stored for the bound texture and handed to WebGL by uploadTexture, so the filters, wrap
    // modes and border colour must be set before gluBuild2DMipmaps is called.
    Texture& t = textures[state.boundTexture];
    if (pname == GL_TEXTURE_MIN_FILTER) t.minFilter = param;
    if (pname == GL_TEXTURE_MAG_FILTER) t.magFilter = param;
    if (pname == GL_TEXTURE_WRAP_S) t.wrap[0] = param;
    if (pname == GL_TEXTURE_WRAP_T) t.wrap[1] = param;
}

void glTexParameterfv(GLenum, GLenum pname, const GLfloat* params) {
    if (pname == GL_TEXTURE_BORDER_COLOR) {
        std::memcpy(textures[state.boundTexture].border, params, 4 * sizeof(GLfloat));
    }
}

// --- GLU ---------------------------------------------------------------------------------

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    double radians = fovy / 2 * M_PI / 180;
    double deltaZ = zFar - zNear;
    double sine = std::sin(radians);
    // A zero angle, depth range or aspect would divide by zero; the matrix is then left as it was,
    // as GLU does.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    double cotangent = std::cos(radians) / sine;
    // Column-major. The -1 in the third column makes the clip w equal to the distance in front of
    // the eye, and so gives the perspective division. For a fovy of 90 the cotangent is 1, so a
    // point as far up as it is away lies on the top edge.
    GLdouble m[16] = {cotangent / aspect, 0, 0, 0, 0, cotangent, 0, 0, 0, 0,
                      -(zFar + zNear) / deltaZ, -1, 0, 0, -2 * zNear * zFar / deltaZ, 0};
    glMultMatrixd(m);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
               GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    auto normalizeV = [](float v[3]) {
        float r = (float)std::sqrt((double)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        // A vector of no length is left alone. When up is parallel to the line of sight, side
        // comes out as zero and the matrix flattens the scene.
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
    // up is computed anew from the two unit vectors, so the three axes are perpendicular even if
    // the given up leans towards the line of sight.
    crossV(side, forward, up);
    GLfloat m[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                     side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    glMultMatrixf(m);
    // After the rotation in the code, and so before it for a vertex: the eye is moved to the
    // origin first and the scene then turned about it.
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type,
                        const void* data) {
    // Only RGBA bytes are taken, and sizes of at least 1, which nearestPower needs. On failure the
    // texture keeps its previous image.
    if (width < 1 || height < 1 || format != GL_RGBA || type != GL_UNSIGNED_BYTE) {
        return GLU_INVALID_ENUM;
    }
    int w = nearestPower(width), h = nearestPower(height);
    std::vector<GLubyte> scaled((size_t)w * (size_t)h * 4);
    // A size that is already a power of two is copied byte for byte, without passing through the
    // filter's float arithmetic.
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
