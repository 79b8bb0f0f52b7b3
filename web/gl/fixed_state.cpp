// The fixed state the show sets: capabilities, blending, depth, the viewport, point size
// and line width, fog, the lights, and clearing. A change ends the batch drawn with the
// state before it.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "web/gl/gl_state.h"
#include "web/gl/webgl.h"

namespace fixedgl {

// Keeps the fixed state in one shared DrawState and an array of eight lights. A call that alters
// what a draw depends on runs stateChanging before it writes, so vertices already batched are
// still drawn with the old values. Some setters compare first and return on an equal value, which
// leaves the batch whole. glClear is where this code reaches WebGL: it draws the batch, applies
// the state and then clears.
DrawState state;
Light lights[8];
unsigned lightVersion = 1;
// Outside DrawState because vertex() reads it as each vertex arrives and stores the result in the
// normal.
bool normalize = false;

namespace {

// Read only by glClear, which flushes by itself, so setting it need not end a batch.
GLfloat clearColour[4] = {0, 0, 0, 0};

}  // namespace

}  // namespace fixedgl

using namespace fixedgl;

extern "C" {

void glEnable(GLenum cap) {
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
            // The light constants are consecutive: GL_LIGHT0 + 3 switches lights[3]. Other unknown
            // capabilities change nothing.
            if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + 8) {
                lights[cap - GL_LIGHT0].enabled = true;
                lightVersion++;
            }
            break;
    }
}

// A disabled light keeps its colours and position for the next glEnable.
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
    if (s == state.blendSrc && d == state.blendDst) return;
    stateChanging();
    state.blendSrc = s;
    state.blendDst = d;
}

void glDepthMask(GLboolean flag) {
    // Any non-zero flag counts as true, so it is reduced to a bool before it is compared.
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
    flushBatch();
    if (discarding) return;
    // A clear obeys the depth write mask, so the state has to reach WebGL first.
    applyFixedState(state);
    emscripten_glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    // Other bits are dropped, since WebGL rejects a mask holding bits it does not know.
    emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    stateChanging();
    // With a 960 pixel high buffer pixelScale is 2, and 640x480 becomes 1280x960. The scale is
    // taken at this call, so the stored viewport does not follow a later change of pixelScale.
    state.viewport[0] = (GLint)std::lround((float)x * pixelScale);
    state.viewport[1] = (GLint)std::lround((float)y * pixelScale);
    state.viewport[2] = (GLint)std::lround((float)w * pixelScale);
    state.viewport[3] = (GLint)std::lround((float)h * pixelScale);
}

void glPointSize(GLfloat size) {
    if (size == state.pointSize) return;
    stateChanging();
    // Stored unscaled, unlike the viewport.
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
    // Copies four floats, so params must hold that many.
    if (pname == GL_FOG_COLOR) std::memcpy(state.fogColour, params, sizeof state.fogColour);
    if (pname == GL_FOG_START || pname == GL_FOG_END) glFogf(pname, params[0]);
}

void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + 8) return;
    stateChanging();
    lightVersion++;
    Light& l = lights[light - GL_LIGHT0];
    switch (pname) {
        case GL_AMBIENT: std::memcpy(l.ambient, params, sizeof l.ambient); break;
        case GL_DIFFUSE: std::memcpy(l.diffuse, params, sizeof l.diffuse); break;
        case GL_SPECULAR: std::memcpy(l.specular, params, sizeof l.specular); break;
        case GL_POSITION: {
            const GLfloat* m = modelview.current().m;
            for (int i = 0; i < 4; i++) {
                // The position is fixed in eye space by the modelview of this moment; later matrix
                // calls do not move the light. Under a translation by (0, 0, -5), (1, 2, 3, 1) is
                // stored as (1, 2, -2, 1), while a w of 0 cancels the translation and leaves a
                // direction.
                l.position[i] = m[i] * params[0] + m[4 + i] * params[1] + m[8 + i] * params[2] +
                                m[12 + i] * params[3];
            }
            break;
        }
        default: break;
    }
}

}  // extern "C"
