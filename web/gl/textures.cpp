// Textures: the show's names, their parameters, and their upload to WebGL, which has no
// GL_CLAMP and no border colour: a GL_CLAMP axis is padded with one border texel on each
// side (apply_state.cpp remaps the coordinates into the padded image).
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "web/gl/gl_state.h"
#include "web/gl/webgl.h"

namespace fixedgl {

// Keyed by the names the show uses, not WebGL's: the WebGL name is in Texture::name and stays 0
// until the first upload. Looking up a missing key with [] adds a default entry, so name 0 gets
// one too.
std::map<GLuint, Texture> textures;

namespace {

GLuint nextTextureName = 1;

}  // namespace

// Takes tightly packed RGBA, width * height * 4 bytes, and keeps it unpadded in t.source, so the
// image can be padded afresh when the wrap or border differs. The texture is left bound in WebGL
// without state.boundTexture being touched.
void uploadTexture(Texture& t, int width, int height, const GLubyte* rgba) {
    if (t.name == 0) emscripten_glGenTextures(1, &t.name);
    // A caller may pass t.source itself to upload again; assigning a vector from its own elements
    // is not allowed, so the copy is skipped then.
    if (rgba != t.source.data()) t.source.assign(rgba, rgba + (size_t)width * (size_t)height * 4);
    t.width = width;
    t.height = height;
    t.clampToBorder[0] = t.wrap[0] == GL_CLAMP;
    t.clampToBorder[1] = t.wrap[1] == GL_CLAMP;
    int px = t.clampToBorder[0] ? 1 : 0, py = t.clampToBorder[1] ? 1 : 0;
    int w = width + 2 * px, h = height + 2 * py;
    // A 64x32 image with GL_CLAMP on S only becomes 66x32, and its texel (0, 0) lands at (1, 0).
    std::vector<GLubyte> padded((size_t)w * (size_t)h * 4);
    GLubyte border[4];
    for (int k = 0; k < 4; k++) {
        // Clamping comes first so the result fits a byte: 0.5 gives 127.5, stored as 128, and 1.7
        // gives 255.
        border[k] = (GLubyte)std::lround(std::fmin(std::fmax(t.border[k], 0.0f), 1.0f) * 255.0f);
    }
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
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
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.magFilter);
    for (int axis = 0; axis < 2; axis++) {
        // On a GL_CLAMP axis the edge texel is the border, so clamping to the edge repeats the
        // border colour outwards.
        GLint wrap = t.wrap[axis] == GL_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        emscripten_glTexParameteri(GL_TEXTURE_2D, axis == 0 ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T,
                                   wrap);
    }
}

}  // namespace fixedgl

using namespace fixedgl;

extern "C" {

void glGenTextures(GLsizei n, GLuint* names) {
    for (GLsizei k = 0; k < n; k++) {
        names[k] = nextTextureName++;
        textures[names[k]];
    }
}

void glBindTexture(GLenum, GLuint texture) {
    if (texture == state.boundTexture) return;
    // Called while state still holds the old binding; rebinding the same texture skips it.
    stateChanging();
    state.boundTexture = texture;
}

// Only records the value; uploadTexture hands it to WebGL.
void glTexParameteri(GLenum, GLenum pname, GLint param) {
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

}  // extern "C"
