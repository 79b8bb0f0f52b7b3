// The offscreen context: OSMesa instead of the SDL window, two framebuffer objects to
// draw into, reading the picture back, and the wraps that widen points and lines with
// the frame size.
#include "tools/capture_gl.h"

#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "tools/capture.h"

float widthScale = 1.0f;
bool discardVertices = false;

namespace {

OSMesaContext context = nullptr;
GLuint pictureFramebuffer = 0;  // the frame, w x h
GLuint sinkFramebuffer = 0;     // one pixel, for frames nobody looks at
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
std::vector<uint8_t> colourBuffer;  // OSMesa's own buffer; the show draws into a
                                    // framebuffer object instead

bool fromOsMesa(const char* symbol) {
    void* address = dlsym(RTLD_DEFAULT, symbol);
    Dl_info info;
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    return std::strstr(info.dli_fname, "OSMesa") != nullptr;
}

}  // namespace

bool createContext(int w, int h) {
    // The show's GL calls and GLU's own (gluPerspective multiplies the matrix through
    // glMultMatrixd) must reach OSMesa, not a dispatcher without a context: the
    // capture links OSMesa ahead of GLU and no libGL.
    for (const char* symbol : {"glBegin", "glMultMatrixd", "glTexImage2D", "glReadPixels"}) {
        if (!fromOsMesa(symbol)) {
            say("%s does not resolve to OSMesa; the capture must link libOSMesa before "
                "libGLU and no libGL", symbol);
            return false;
        }
    }
    const int attributes[] = {OSMESA_FORMAT,  OSMESA_RGBA,           OSMESA_DEPTH_BITS, 0,
                              OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
    context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (context == nullptr) {
        say("OSMesa could not create an OpenGL context");
        return false;
    }
    colourBuffer.assign((size_t)w * (size_t)h * 4, 255);
    if (!OSMesaMakeCurrent(context, colourBuffer.data(), GL_UNSIGNED_BYTE, w, h)) {
        say("OSMesa could not make a %dx%d context current", w, h);
        return false;
    }
    int major = 0;
    const char* version = (const char*)glGetString(GL_VERSION);
    if (version != nullptr) major = std::atoi(version);
    if (major < 3) {
        say("OpenGL %s has no framebuffer objects (3.0); the capture needs Mesa's llvmpipe",
            version != nullptr ? version : "(unknown)");
        return false;
    }
    // The program draws into a framebuffer object too: sdl12-compat renders the window
    // into one (8-bit RGB, 24-bit depth with stencil) and blits it at each swap. Mesa
    // rasterises the window system's buffer upside down relative to an object's, which
    // moves the edges of smoothed points and lines by a rounding step; in an object of
    // the same formats the capture's pixels are the program's, bit for bit.
    auto genFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)OSMesaGetProcAddress("glGenFramebuffers");
    bindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)OSMesaGetProcAddress("glBindFramebuffer");
    auto genRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)OSMesaGetProcAddress("glGenRenderbuffers");
    auto bindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)OSMesaGetProcAddress("glBindRenderbuffer");
    auto renderbufferStorage =
        (PFNGLRENDERBUFFERSTORAGEPROC)OSMesaGetProcAddress("glRenderbufferStorage");
    auto framebufferRenderbuffer =
        (PFNGLFRAMEBUFFERRENDERBUFFERPROC)OSMesaGetProcAddress("glFramebufferRenderbuffer");
    auto checkFramebufferStatus =
        (PFNGLCHECKFRAMEBUFFERSTATUSPROC)OSMesaGetProcAddress("glCheckFramebufferStatus");
    if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer ||
        !renderbufferStorage || !framebufferRenderbuffer || !checkFramebufferStatus) {
        say("OSMesa offers no framebuffer objects");
        return false;
    }
    auto makeFramebuffer = [&](int width, int height, GLuint& framebuffer) {
        GLuint renderbuffers[2] = {0, 0};
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        genRenderbuffers(2, renderbuffers);
        bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
        renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                renderbuffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                renderbuffers[1]);
        bindRenderbuffer(GL_RENDERBUFFER, 0);
        if (checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
        say("OSMesa cannot draw into a %dx%d framebuffer object", width, height);
        return false;
    };
    // Frames drawn only for what later frames inherit go to a one-pixel framebuffer:
    // everything outside it is clipped before it costs pixels. (Mesa's rasteriser
    // discard looked cheaper, but the first quads of the next picture came out
    // differently after it.)
    if (!makeFramebuffer(1, 1, sinkFramebuffer) ||
        !makeFramebuffer(w, h, pictureFramebuffer)) {
        return false;
    }
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (depthBits != 24) say("asked for a 24-bit depth buffer, got %d bits", (int)depthBits);
    return true;
}

void destroyContext() {
    if (context != nullptr) OSMesaDestroyContext(context);
    context = nullptr;
}

void drawIntoPicture() {
    bindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer);
}

void drawIntoSink() {
    bindFramebuffer(GL_FRAMEBUFFER, sinkFramebuffer);
}

void readFrame(int w, int h, std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> rows((size_t)w * (size_t)h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    rgb.resize(rows.size());
    size_t stride = (size_t)w * 3;
    for (int y = 0; y < h; y++) {
        std::memcpy(rgb.data() + (size_t)y * stride, rows.data() + (size_t)(h - 1 - y) * stride,
                    stride);
    }
}

// Point sizes and line widths are pixels in GL: at a larger frame the capture widens them
// by the same factor as the frame, so the picture looks like the 640x480 one. The linker
// sends the show's calls here (--wrap); at 640x480 the factor is exactly 1.
//
// With discardVertices set, the scenes' vertices and colours go nowhere: a process that
// only advances the scenes' state skips Mesa's vertex work, most of a frame's cost.
extern "C" {
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!discardVertices) __real_glVertex3f(x, y, z);
}
void __wrap_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    if (!discardVertices) __real_glColor4f(red, green, blue, alpha);
}
void __real_glPointSize(GLfloat size);
void __real_glLineWidth(GLfloat width);
void __wrap_glPointSize(GLfloat size) {
    __real_glPointSize(size * widthScale);
}
void __wrap_glLineWidth(GLfloat width) {
    __real_glLineWidth(width * widthScale);
}
}
