// The renderer's own interface (fixed_gl.h): the WebGL 2 context and the objects drawn
// with, the drawing buffer's size, replaying without drawing, and the end of a frame.
#include "web/gl/fixed_gl.h"

#include <GL/gl.h>
#include <emscripten/html5.h>

#include "web/gl/gl_state.h"
#include "web/gl/webgl.h"

namespace fixedgl {

// Connects the page's platform layer to the drawing code: it creates the context, rebuilds WebGL's
// objects after a loss, and sets the two globals below. Both setters flush before they write, so
// what is batched is still drawn under the old scale or discarding flag.
float pixelScale = 1.0f;
bool discarding = false;

}  // namespace fixedgl

using namespace fixedgl;

bool createRenderer(const char* canvas) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    // The buffer's contents are not kept once shown, so a frame cannot build on the last one.
    attributes.preserveDrawingBuffer = false;
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attributes);
    // Emscripten reports failure as zero or a negative handle. The programs need the context
    // current, hence the order.
    if (context <= 0) return false;
    emscripten_webgl_make_context_current(context);
    if (!buildPrograms()) return false;
    emscripten_glDepthFunc(GL_LESS);
    emscripten_glCullFace(GL_BACK);
    createBatchBuffers();
    return true;
}

bool restoreRenderer() {
    if (!buildPrograms()) return false;
    emscripten_glDepthFunc(GL_LESS);
    emscripten_glCullFace(GL_BACK);
    createBatchBuffers();
    for (auto& named : textures) {
        Texture& t = named.second;
        // A texture that never received an image has nothing to upload.
        if (t.width == 0) continue;
        // The old name belonged to the lost context.
        t.name = 0;
        uploadTexture(t, t.width, t.height, t.source.data());
    }
    return true;
}

void setRendererSize(int, int height) {
    flushBatch();
    // Only the height counts: 960 gives 2.
    pixelScale = (float)height / 480.0f;
}

void setRendererDiscarding(bool on) {
    flushBatch();
    discarding = on;
}

void flushRenderer() {
    flushBatch();
}
