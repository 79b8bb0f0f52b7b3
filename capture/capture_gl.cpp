// The offscreen context: OSMesa instead of the SDL window, two framebuffer objects to
// draw into, reading the picture back, and the wraps of the show's GL calls: primitives
// are drawn as vertex arrays (point sizes and line widths widen in show/widths.cpp).
#include "capture/capture_gl.h"

#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "capture/capture_log.h"
#include "process/threads.h"

bool discardVertices = false;
bool threadLimitSaid = false;

namespace {

OSMesaContext context = nullptr;
GLuint pictureFramebuffer = 0;  // the frame, w x h
GLuint onePixelFramebuffer = 0;     // one pixel, for frames nobody looks at
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
std::vector<uint8_t> colourBuffer;  // OSMesa's own buffer; the show draws into a
                                    // framebuffer object instead

// Whether a framebuffer's depth buffer still holds only the value of its last whole
// clear (see __wrap_glClear).
struct DepthState {
    bool clean = false;  // a new renderbuffer's contents are undefined
    GLfloat value = 0.0f;
};
DepthState pictureDepth, onePixelDepth;
DepthState* boundDepth = &pictureDepth;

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
    // llvmpipe waits for ever for rasteriser threads that cannot start; the one other
    // thread it starts (its shader cache's) may fail.
    int rasterizers = 0;
    int startable = fitRasterizerThreads(1, &rasterizers);
    if (startable >= 0 && !threadLimitSaid) {
        say("only %d more threads can be started (a process or thread limit); drawing with "
            "LP_NUM_THREADS=%d", startable, rasterizers);
        threadLimitSaid = true;
    }
    const int attributes[] = {OSMESA_FORMAT,  OSMESA_RGBA,           OSMESA_DEPTH_BITS, 0,
                              OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
    context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (context == nullptr) {
        say("OSMesa could not create an OpenGL context (out of memory?)");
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
        bool memory = false;
        for (GLenum e; (e = glGetError()) != GL_NO_ERROR;) memory = memory || e == GL_OUT_OF_MEMORY;
        if (memory) {
            say("out of memory for a %dx%d framebuffer (OpenGL says GL_OUT_OF_MEMORY)", width,
                height);
        } else {
            say("OSMesa cannot draw into a %dx%d framebuffer object", width, height);
        }
        return false;
    };
    // Frames drawn only for what later frames inherit go to a one-pixel framebuffer:
    // everything outside it is clipped before it costs pixels. (Mesa's rasteriser
    // discard looked cheaper, but the first quads of the next picture came out
    // differently after it.)
    if (!makeFramebuffer(1, 1, onePixelFramebuffer) ||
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
    pictureDepth = DepthState();
    onePixelDepth = DepthState();
    boundDepth = &pictureDepth;
}

void drawIntoPicture() {
    bindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer);
    boundDepth = &pictureDepth;
}

void drawIntoOnePixel() {
    bindFramebuffer(GL_FRAMEBUFFER, onePixelFramebuffer);
    boundDepth = &onePixelDepth;
}

namespace {
// The rows as read, kept from frame to frame: a new buffer each frame cost its page
// faults again (18 MB at 2880x2160).
std::vector<uint8_t> rowsRead;
}  // namespace

void readFrame(int w, int h, std::vector<uint8_t>& rgb) {
    rowsRead.resize((size_t)w * (size_t)h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rowsRead.data());
    rgb.resize(rowsRead.size());
    size_t stride = (size_t)w * 3;
    for (int y = 0; y < h; y++) {
        std::memcpy(rgb.data() + (size_t)y * stride,
                    rowsRead.data() + (size_t)(h - 1 - y) * stride, stride);
    }
}

void readFrameBottomUp(int w, int h, std::vector<uint8_t>& rgba) {
    rgba.resize((size_t)w * (size_t)h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

// Each glBegin..glEnd of the show is recorded here and drawn at glEnd as one glDrawArrays
// from the capture's own memory, with the same vertices, attributes and current values.
//
// Mesa's immediate mode keeps one vertex buffer from primitive to primitive, so where a
// primitive falls in it depends on every vertex drawn since the context was made. When
// a primitive ends exactly as that buffer fills up, llvmpipe draws the next buffer's
// worth of vertices from the buffer's old storage: the next primitive loses them (a
// 50000-point cloud lost its first 18723). Which frame that hits depends on which frames
// a process drew before, so two processes drawing the same frame after different
// histories disagreed. Array draws do not share that buffer: a frame's vertices reach
// the rasteriser the same way whatever was drawn before it.
//
// Display lists are compiled as the show gives them. With discardVertices set, the
// scenes' vertices and colours go nowhere: a process that only advances the scenes'
// state skips Mesa's vertex work, most of a frame's cost.
namespace {

// One attribute of a recorded primitive: its current value and, once the primitive sets
// it, one value per vertex (the value current at glBegin for the vertices before that).
template <int size>
struct Attribute {
    GLfloat current[size] = {};
    bool set = false;
    std::vector<GLfloat> values;

    void begin(GLenum name) {
        glGetFloatv(name, current);
        set = false;
        values.clear();
    }
    void assign(size_t vertices, std::initializer_list<GLfloat> value) {
        if (!set) {
            set = true;
            for (size_t k = 0; k < vertices; k++) values.insert(values.end(), current, current + size);
        }
        std::copy(value.begin(), value.end(), current);
    }
    void vertex() {
        if (set) values.insert(values.end(), current, current + size);
    }
};

struct Recording {
    bool open = false;
    GLenum mode = GL_POINTS;
    std::vector<GLfloat> positions;
    Attribute<4> colour;
    Attribute<4> texCoord;  // glTexCoord2f(s, t) is (s, t, 0, 1)
    Attribute<3> normal;

    size_t vertices() const { return positions.size() / 3; }
};

Recording recording;
bool compilingList = false;

// GL writes depth only where a primitive is drawn with the depth test and depth writes
// on.
void noteDraw() {
    if (!boundDepth->clean || !glIsEnabled(GL_DEPTH_TEST)) return;
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    if (writes == GL_TRUE) boundDepth->clean = false;
}

void drawRecording() {
    const Recording& r = recording;
    if (r.vertices() == 0) return;
    noteDraw();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, r.positions.data());
    if (r.colour.set) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, r.colour.values.data());
    }
    if (r.texCoord.set) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(4, GL_FLOAT, 0, r.texCoord.values.data());
    }
    if (r.normal.set) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, r.normal.values.data());
    }
    // Separate points, lines, triangles and quads are drawn a few hundred vertices at a
    // time. Mesa's primitive pipeline (which widens points and lines) resets a field of
    // every vertex of the draw each time its small output buffer fills, so one draw of
    // n vertices cost time in n squared: at 640x480 that loop took 12 % of the capture's
    // CPU time. The same primitives in the same order give the same pixels.
    GLsizei count = (GLsizei)r.vertices();
    GLsizei batch = 0;
    if (r.mode == GL_POINTS || r.mode == GL_LINES || r.mode == GL_QUADS) batch = 256;
    if (r.mode == GL_TRIANGLES) batch = 255;
    if (batch == 0) batch = count;
    for (GLsizei first = 0; first < count; first += batch) {
        glDrawArrays(r.mode, first, std::min(batch, count - first));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

}  // namespace

extern "C" {
void __real_glNewList(GLuint list, GLenum mode);
void __real_glEndList();
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void __real_glTexCoord2f(GLfloat s, GLfloat t);
void __real_glNormal3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glClear(GLbitfield mask);
void __real_glCallLists(GLsizei n, GLenum type, const GLvoid* lists);

// Every frame clears colour and depth, but most scenes never turn the depth test on, and
// clearing a 2880x2160 depth buffer costs about 15 ms of the rasteriser's CPU. A depth
// buffer still holding its last clear's value is left as it is: the same bytes as a
// clear would write. Only an unscissored clear with depth writes on counts as whole.
void __wrap_glClear(GLbitfield mask) {
    if ((mask & GL_DEPTH_BUFFER_BIT) != 0) {
        GLfloat value = 0.0f;
        GLboolean writes = GL_FALSE;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &value);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        bool whole = writes == GL_TRUE && !glIsEnabled(GL_SCISSOR_TEST);
        DepthState& depth = *boundDepth;
        if (whole && depth.clean && depth.value == value) {
            mask &= ~(GLbitfield)GL_DEPTH_BUFFER_BIT;
        } else if (whole) {
            depth.clean = true;
            depth.value = value;
        } else if (writes == GL_TRUE) {
            depth.clean = false;
        }
    }
    if (mask != 0) __real_glClear(mask);
}
void __wrap_glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    noteDraw();
    __real_glCallLists(n, type, lists);
}

void __wrap_glNewList(GLuint list, GLenum mode) {
    compilingList = true;
    __real_glNewList(list, mode);
}
void __wrap_glEndList() {
    __real_glEndList();
    compilingList = false;
}
void __wrap_glBegin(GLenum mode) {
    if (compilingList) {
        __real_glBegin(mode);
        return;
    }
    Recording& r = recording;
    r.open = true;
    r.mode = mode;
    r.positions.clear();
    r.colour.begin(GL_CURRENT_COLOR);
    r.texCoord.begin(GL_CURRENT_TEXTURE_COORDS);
    r.normal.begin(GL_CURRENT_NORMAL);
}
void __wrap_glEnd() {
    Recording& r = recording;
    if (!r.open) {
        __real_glEnd();
        return;
    }
    r.open = false;
    if (!discardVertices) drawRecording();
    // What the primitive set stays current after it, as in immediate mode.
    const GLfloat* c = r.colour.current;
    if (r.colour.set) __real_glColor4f(c[0], c[1], c[2], c[3]);
    if (r.texCoord.set) glTexCoord4fv(r.texCoord.current);
    if (r.normal.set) glNormal3fv(r.normal.current);
}
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    Recording& r = recording;
    if (discardVertices) return;
    if (!r.open) {
        __real_glVertex3f(x, y, z);
        return;
    }
    r.positions.insert(r.positions.end(), {x, y, z});
    r.colour.vertex();
    r.texCoord.vertex();
    r.normal.vertex();
}
void __wrap_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    if (discardVertices) return;
    if (!recording.open) {
        __real_glColor4f(red, green, blue, alpha);
        return;
    }
    recording.colour.assign(recording.vertices(), {red, green, blue, alpha});
}
void __wrap_glTexCoord2f(GLfloat s, GLfloat t) {
    if (!recording.open) {
        __real_glTexCoord2f(s, t);
        return;
    }
    recording.texCoord.assign(recording.vertices(), {s, t, 0.0f, 1.0f});
}
void __wrap_glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!recording.open) {
        __real_glNormal3f(x, y, z);
        return;
    }
    recording.normal.assign(recording.vertices(), {x, y, z});
}
}
