// The state the page's OpenGL layer shares between its files, and what each file offers
// the others. The show calls the gl* and glu* entry points, each defined in the file of
// its state area; only the layer's own files include this header.
//
// Vertices are transformed into eye space as they arrive (immediate.cpp), with the
// modelview current at that moment (matrices.cpp builds them in single precision as Mesa
// does); the projection, lighting, fog, texturing and the smoothing of points and lines
// happen in the shaders (shaders.cpp). Primitives are batched until a state that the
// shaders or WebGL hold changes (batches.cpp), so a frame costs a few draws however many
// glBegin..glEnd it has; apply_state.cpp turns the fixed state of a batch into WebGL's
// state and the programs' uniforms.
//
// The files: matrices, fixed_state (capabilities, blending, fog, light, sizes, clearing),
// textures, immediate, display_lists, batches, apply_state, shaders, glu, and renderer
// (the interface fixed_gl.h declares).
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <map>
#include <vector>

namespace fixedgl {

// --- Matrices, column-major as GL keeps them (matrices.cpp) ----------------------------

struct Matrix {
    GLfloat m[16];
};

constexpr int stackDepth = 32;

struct MatrixStack {
    Matrix stack[stackDepth];
    int top = 0;
    Matrix& current() { return stack[top]; }
};

extern MatrixStack modelview, projection;
extern unsigned projectionVersion;  // changes whenever the projection does
extern GLfloat normalMatrix[9];     // inverse transpose of the modelview's upper 3x3, row-major

// Brings normalMatrix up to date with the modelview.
void updateNormalMatrix();
// out = m (in, 1), the w of the result dropped.
void transformPoint(const Matrix& m, const GLfloat in[3], GLfloat out[3]);
// Multiplies the current matrix by a translation, as glTranslatef does.
void translate(GLfloat x, GLfloat y, GLfloat z);

// --- The fixed state (fixed_state.cpp) ----------------------------------------------------

struct Light {
    GLfloat ambient[4] = {0, 0, 0, 1};
    GLfloat diffuse[4] = {0, 0, 0, 1};
    GLfloat specular[4] = {0, 0, 0, 1};
    GLfloat position[4] = {0, 0, 1, 0};  // in eye space
    bool enabled = false;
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

extern DrawState state;
extern Light lights[8];
extern unsigned lightVersion;  // changes whenever a light does
extern bool normalize;

// The drawing buffer (renderer.cpp).
extern float pixelScale;  // drawing buffer height / 480
extern bool discarding;   // nothing is drawn or cleared; the state is kept

// --- Textures (textures.cpp) ------------------------------------------------------------

struct Texture {
    GLuint name = 0;  // WebGL's
    int width = 0, height = 0;
    bool clampToBorder[2] = {false, false};  // GL_CLAMP: padded with the border colour
    GLint wrap[2] = {GL_REPEAT, GL_REPEAT};
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR, magFilter = GL_LINEAR;
    GLfloat border[4] = {0, 0, 0, 0};
    std::vector<GLubyte> source;  // the RGBA texels, uploaded again after a lost context
};

extern std::map<GLuint, Texture> textures;  // by the show's names

// Uploads an RGBA image of width x height as the texture's only level, padded with the
// border colour along GL_CLAMP axes, with the texture's filters and wraps.
void uploadTexture(Texture& t, int width, int height, const GLubyte* rgba);

// --- Shaders (shaders.cpp) --------------------------------------------------------------

struct Program {
    GLuint program = 0;
    GLint projection, viewport, pixelScale, size, fog, fogRange, fogColour;
    GLint lighting, lightAmbient, lightDiffuse, lightPosition, sceneAmbient;
    GLint texturing, sampler, texRemap, smooth;
};

extern Program triProgram, pointProgram, lineProgram;

// Compiles and links the three programs; false (and a line on the console) if one fails.
bool buildPrograms();

// --- Applying the fixed state to WebGL (apply_state.cpp) -------------------------------

// The capabilities, blending, depth, culling and viewport.
void applyFixedState(const DrawState& s);
// Each program with its uniforms for a batch drawn with state s.
void useTriangleProgram(const DrawState& s);
void usePointProgram(const DrawState& s);
void useLineProgram(const DrawState& s);

// --- Batches (batches.cpp) --------------------------------------------------------------

// A vertex of the primitive between glBegin and glEnd, in eye space.
struct Vertex {
    GLfloat eye[3];
    GLfloat normal[3];
    GLfloat colour[4];
    GLfloat tex[2];
};

// Makes the buffers and vertex arrays the batches are drawn from.
void createBatchBuffers();
// Draws what is batched and starts an empty batch.
void flushBatch();
// A state change: what is batched was drawn with the state before it.
void stateChanging();
// Adds a primitive of this mode, with its vertices, to the batch.
void emitPrimitive(GLenum mode, const std::vector<Vertex>& vertices);

// --- Immediate mode (immediate.cpp), also what display lists replay -------------------

extern GLfloat currentColour[4];
extern GLfloat currentNormal[3];
extern GLfloat currentTexCoord[2];

void beginPrimitive(GLenum mode);
void endPrimitive();
void vertex(GLfloat x, GLfloat y, GLfloat z);

// --- Display lists (display_lists.cpp) ------------------------------------------------

enum class Op { begin, end, vertex, colour, normal, texCoord, translate };

extern bool compiling;  // between glNewList and glEndList: calls are recorded, not run

// Records one call into the list being compiled.
void record(Op op, GLfloat a = 0, GLfloat b = 0, GLfloat c = 0, GLfloat d = 0);

}  // namespace fixedgl
