// The fixed state of a batch turned into WebGL's: the capabilities, blending, depth and
// viewport, and each program's uniforms (the projection, fog, the light with GL's default
// material, the texture and its remapping, the point radius and line half-width of the
// rasteriser's smoothing rules, in drawing-buffer pixels).
#include <GL/gl.h>

#include "web/gl/gl_state.h"
#include "web/gl/webgl.h"

namespace fixedgl {

namespace {

void setCap(GLenum cap, bool on) {
    if (on) {
        emscripten_glEnable(cap);
    } else {
        emscripten_glDisable(cap);
    }
}

// The projection is read when the batch is drawn: a batch ends whenever it changes.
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

}  // namespace

void applyFixedState(const DrawState& s) {
    setCap(GL_BLEND, s.blend);
    emscripten_glBlendFunc(s.blendSrc, s.blendDst);
    setCap(GL_DEPTH_TEST, s.depthTest);
    emscripten_glDepthMask(s.depthMask ? GL_TRUE : GL_FALSE);
    setCap(GL_CULL_FACE, s.cullFace);
    emscripten_glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
}

void useTriangleProgram(const DrawState& s) {
    const Program& p = triProgram;
    setCommonUniforms(p, s, 0.0f);
    const Light* light = nullptr;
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
        emscripten_glUniform4f(p.lightAmbient, light->ambient[0] * ma, light->ambient[1] * ma,
                               light->ambient[2] * ma, 1.0f);
        emscripten_glUniform4f(p.lightDiffuse, light->diffuse[0] * md, light->diffuse[1] * md,
                               light->diffuse[2] * md, md);
        emscripten_glUniform4fv(p.lightPosition, 1, light->position);
        emscripten_glUniform4f(p.sceneAmbient, 0.2f * ma, 0.2f * ma, 0.2f * ma, 1.0f);
    }
    auto t = textures.find(s.boundTexture);
    bool texturing = s.texture2d && t != textures.end() && t->second.width > 0;
    emscripten_glUniform1i(p.texturing, texturing ? 1 : 0);
    if (texturing) {
        const Texture& tex = t->second;
        emscripten_glActiveTexture(GL_TEXTURE0);
        emscripten_glBindTexture(GL_TEXTURE_2D, tex.name);
        emscripten_glUniform1i(p.sampler, 0);
        // A GL_CLAMP axis samples a texture padded by one border texel on each side.
        float sx = 1.0f, ox = 0.0f, sy = 1.0f, oy = 0.0f;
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
}

void usePointProgram(const DrawState& s) {
    const Program& p = pointProgram;
    float size = s.pointSize * pixelScale;
    float radius = s.pointSmooth ? (size <= 2.0f ? 1.0f : 0.5f * size) : 0.5f * size;
    setCommonUniforms(p, s, radius);
    emscripten_glUniform1i(p.smooth, s.pointSmooth ? 1 : 0);
}

void useLineProgram(const DrawState& s) {
    const Program& p = lineProgram;
    float width = s.lineWidth * pixelScale;
    float halfWidth = s.lineSmooth ? (width <= 1.0f ? 1.0f : 0.5f * width + 0.5f)
                                   : 0.5f * width;
    setCommonUniforms(p, s, halfWidth);
    emscripten_glUniform1i(p.smooth, s.lineSmooth ? 1 : 0);
}

}  // namespace fixedgl
