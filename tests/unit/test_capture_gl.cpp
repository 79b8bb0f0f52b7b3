// The capture's primitive recorder (capture/capture_gl.cpp) against Mesa's own immediate
// mode, in OSMesa contexts: the same pixels for the attribute patterns the show uses,
// and the same pixels whatever Mesa's immediate-mode buffer holds from before. And its
// glClear, which leaves an untouched depth buffer alone, against GL's own.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "capture/capture_gl.h"

extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void __real_glTexCoord2f(GLfloat s, GLfloat t);
void __real_glNormal3f(GLfloat x, GLfloat y, GLfloat z);
void __wrap_glBegin(GLenum mode);
void __wrap_glEnd();
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __wrap_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void __wrap_glTexCoord2f(GLfloat s, GLfloat t);
void __wrap_glNormal3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glClear(GLbitfield mask);
void __wrap_glClear(GLbitfield mask);
}

namespace {

constexpr int W = 640;
constexpr int H = 480;

// One way of handing GL a primitive: Mesa's immediate mode, or the capture's recorder.
struct Calls {
    void (*begin)(GLenum);
    void (*end)();
    void (*vertex)(GLfloat, GLfloat, GLfloat);
    void (*colour)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*texCoord)(GLfloat, GLfloat);
    void (*normal)(GLfloat, GLfloat, GLfloat);
};
constexpr Calls immediate = {__real_glBegin,    __real_glEnd,        __real_glVertex3f,
                             __real_glColor4f,  __real_glTexCoord2f, __real_glNormal3f};
constexpr Calls recorded = {__wrap_glBegin,   __wrap_glEnd,        __wrap_glVertex3f,
                            __wrap_glColor4f, __wrap_glTexCoord2f, __wrap_glNormal3f};

// A fresh context with the capture's framebuffers, pixel coordinates and a white frame.
void freshContext() {
    destroyContext();
    ASSERT_TRUE(createContext(W, H));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, W, 0.0, H, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<uint8_t> picture() {
    std::vector<uint8_t> rgb;
    readFrame(W, H, rgb);
    return rgb;
}

// Primitives that use current values the way the scenes do.
void colourBeforeBegin(const Calls& gl) {
    gl.colour(0.8f, 0.1f, 0.2f, 0.5f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPointSize(3.0f);
    gl.begin(GL_POINTS);
    for (int i = 0; i < 200; i++) gl.vertex(10.0f + 3.0f * (float)i, 100.0f + (float)(i % 7), 0.0f);
    gl.end();
}

void colourChangesInside(const Calls& gl) {
    gl.colour(0.0f, 0.0f, 1.0f, 1.0f);
    gl.begin(GL_LINE_STRIP);
    gl.vertex(10.0f, 10.0f, 0.0f);  // takes the colour current at glBegin
    gl.vertex(200.0f, 50.0f, 0.0f);
    gl.colour(1.0f, 0.0f, 0.0f, 0.7f);
    gl.vertex(300.0f, 400.0f, 0.0f);
    gl.colour(0.0f, 0.6f, 0.0f, 1.0f);
    gl.vertex(600.0f, 20.0f, 0.0f);
    gl.end();
    // The last colour stays current after glEnd.
    gl.begin(GL_TRIANGLES);
    gl.vertex(400.0f, 300.0f, 0.0f);
    gl.vertex(500.0f, 300.0f, 0.0f);
    gl.vertex(450.0f, 420.0f, 0.0f);
    gl.end();
}

void smoothLineLoopAndQuads(const Calls& gl) {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(2.0f);
    gl.begin(GL_LINE_LOOP);
    gl.colour(0.0f, 0.0f, 0.0f, 0.6f);
    for (int i = 0; i < 40; i++) {
        gl.vertex(320.0f + 200.0f * (float)((i * 37) % 40) / 40.0f, 40.0f + 9.0f * (float)i, 0.0f);
    }
    gl.end();
    gl.begin(GL_QUADS);
    gl.colour(0.2f, 0.3f, 0.9f, 0.4f);
    gl.vertex(20.0f, 20.0f, 0.0f);
    gl.vertex(120.0f, 25.0f, 0.0f);
    gl.vertex(110.0f, 140.0f, 0.0f);
    gl.vertex(30.0f, 130.0f, 0.0f);
    gl.end();
}

void texturedQuads(const Calls& gl) {
    const uint8_t texels[2 * 2 * 4] = {0, 0, 0, 255, 255, 0, 0, 128, 0, 255, 0, 64, 0, 0, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.texCoord(0.25f, 0.25f);  // current before the primitive, kept by its first vertex
    gl.begin(GL_QUADS);
    gl.vertex(100.0f, 100.0f, 0.0f);
    gl.texCoord(0.75f, 0.25f);
    gl.vertex(400.0f, 100.0f, 0.0f);
    gl.texCoord(0.75f, 0.75f);
    gl.vertex(400.0f, 400.0f, 0.0f);
    gl.texCoord(0.25f, 0.75f);
    gl.vertex(100.0f, 400.0f, 0.0f);
    gl.end();
    glDeleteTextures(1, &texture);
}

void litNormals(const Calls& gl) {
    const GLfloat light[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_COLOR_MATERIAL);
    gl.colour(0.9f, 0.9f, 0.2f, 1.0f);
    gl.begin(GL_TRIANGLES);
    for (int i = 0; i < 6; i++) {
        float x = 60.0f + 90.0f * (float)i;
        gl.normal(0.2f * (float)i - 0.5f, 0.3f, 0.8f);
        gl.vertex(x, 100.0f, 0.0f);
        gl.vertex(x + 80.0f, 120.0f, 0.0f);
        gl.normal(0.0f, -0.4f, 0.9f);
        gl.vertex(x + 30.0f, 300.0f, 0.0f);
    }
    gl.end();
    // The last normal stays current after glEnd.
    gl.begin(GL_TRIANGLES);
    gl.vertex(100.0f, 350.0f, 0.0f);
    gl.vertex(500.0f, 350.0f, 0.0f);
    gl.vertex(300.0f, 470.0f, 0.0f);
    gl.end();
}

}  // namespace

TEST(CaptureRecorder, DrawsWhatImmediateModeDraws) {
    struct Case {
        const char* name;
        void (*draw)(const Calls&);
    };
    const Case cases[] = {{"colour before glBegin", colourBeforeBegin},
                          {"colour changing inside, kept after glEnd", colourChangesInside},
                          {"smooth line loop and quads", smoothLineLoopAndQuads},
                          {"texture coordinates", texturedQuads},
                          {"normals under lighting", litNormals}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshContext();
        c.draw(immediate);
        std::vector<uint8_t> expected = picture();
        freshContext();
        c.draw(recorded);
        std::vector<uint8_t> got = picture();
        ASSERT_EQ(got.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < got.size(); i++) differing += got[i] != expected[i];
        EXPECT_EQ(differing, 0u);
        EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 255)) << "nothing drawn";
    }
    destroyContext();
}

// Mesa's immediate mode keeps its vertex buffer of 512 KiB from primitive to primitive.
// A primitive of position and colour that ends exactly where the buffer fills (18723
// vertices on Mesa 22) made llvmpipe draw the next buffer's worth of vertices from stale
// storage. After such a primitive or one of its neighbours in length, a cloud of 50000
// points, one to a pixel, drawn through the recorder must come out whole.
TEST(CaptureRecorder, DrawsEveryPointWhateverImmediateModeDrewBefore) {
    constexpr int points = 50000;
    for (int n = 18718; n <= 18728; n++) {
        SCOPED_TRACE(testing::Message() << n << " vertices before");
        freshContext();
        __real_glBegin(GL_POINTS);
        __real_glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < n; i++) __real_glVertex3f(-10.0f, -10.0f, 0.0f);
        __real_glEnd();
        glClear(GL_COLOR_BUFFER_BIT);
        __wrap_glBegin(GL_POINTS);
        __wrap_glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        for (int i = 0; i < points; i++) {
            __wrap_glVertex3f((float)(i % W) + 0.5f, (float)(i / W) + 0.5f, 0.0f);
        }
        __wrap_glEnd();
        std::vector<uint8_t> rgb = picture();
        int drawn = 0;
        for (size_t i = 0; i < rgb.size(); i += 3) drawn += rgb[i] < 128;
        EXPECT_EQ(drawn, points);
    }
    destroyContext();
}

namespace {

// A square over the middle of the frame at depth z (-1 near .. 1 far), drawn through the
// recorder: with the depth test on and writing depth, or with it off. A probe is tested
// against depth but writes none.
enum class Depth { written, off, probe };
void square(float z, float grey, Depth depth) {
    if (depth != Depth::off) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (depth == Depth::probe) glDepthMask(GL_FALSE);
    __wrap_glColor4f(grey, grey, grey, 1.0f);
    __wrap_glBegin(GL_QUADS);
    __wrap_glVertex3f(200.0f, 140.0f, -z);  // glOrtho's z runs the other way
    __wrap_glVertex3f(440.0f, 140.0f, -z);
    __wrap_glVertex3f(440.0f, 340.0f, -z);
    __wrap_glVertex3f(200.0f, 340.0f, -z);
    __wrap_glEnd();
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

// Frames that write depth in every way the show can (a primitive, a display list, the
// other framebuffer), or clear it in part, or not at all, each cleared and then probed
// with a far square, which shows whether the clear left a near depth behind. clear is
// GL's own glClear or the capture's; every frame's picture is kept, and last one probed
// after a depth write and no depth clear, to show that the probe sees it.
std::vector<std::vector<uint8_t>> depthFrames(void (*clear)(GLbitfield)) {
    freshContext();
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    __real_glBegin(GL_QUADS);
    __real_glVertex3f(220.0f, 160.0f, 0.5f);
    __real_glVertex3f(420.0f, 160.0f, 0.5f);
    __real_glVertex3f(420.0f, 320.0f, 0.5f);
    __real_glVertex3f(220.0f, 320.0f, 0.5f);
    __real_glEnd();
    glEndList();
    auto near = [](Depth depth) { square(-0.5f, 0.2f, depth); };
    std::vector<std::function<void()>> frames = {
        [&] { near(Depth::written); },
        [&] {},                     // the clear after a depth write must happen
        [&] {},                     // one after nothing may be left out
        [&] { near(Depth::off); },  // no depth test, no depth written
        [&] {                       // a display list writes depth too
            glEnable(GL_DEPTH_TEST);
            glListBase(list);
            const GLubyte zero = 0;
            glCallLists(1, GL_UNSIGNED_BYTE, &zero);
            glDisable(GL_DEPTH_TEST);
        },
        [&] {},
        [&] {                       // the one-pixel framebuffer keeps its own depth
            drawIntoOnePixel();
            clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            near(Depth::written);
            drawIntoPicture();
        },
        [&] {
            near(Depth::written);
            drawIntoOnePixel();
            clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawIntoPicture();
        },
        [&] { glClearDepth(0.25); },  // another clear value
        [&] { glClearDepth(1.0); },
        [&] {                         // a clear with depth writes off clears no depth
            near(Depth::written);
            glDepthMask(GL_FALSE);
            clear(GL_DEPTH_BUFFER_BIT);
            glDepthMask(GL_TRUE);
        },
        [&] {                         // nor does a scissored one clear all of it
            near(Depth::written);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 300, 480);
            clear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        },
        [&] {},
    };
    std::vector<std::vector<uint8_t>> pictures;
    for (const auto& before : frames) {
        before();
        clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        square(0.5f, 0.6f, Depth::probe);
        pictures.push_back(picture());
    }
    near(Depth::written);
    clear(GL_COLOR_BUFFER_BIT);
    square(0.5f, 0.6f, Depth::probe);
    pictures.push_back(picture());
    glDeleteLists(list, 1);
    destroyContext();
    return pictures;
}

}  // namespace

TEST(CaptureRecorder, ClearsDepthWhereGlWouldHaveSomethingToClear) {
    std::vector<std::vector<uint8_t>> expected = depthFrames(__real_glClear);
    std::vector<std::vector<uint8_t>> got = depthFrames(__wrap_glClear);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); k++) {
        EXPECT_TRUE(got[k] == expected[k]) << "frame " << k;
    }
    EXPECT_NE(expected.back(), expected[0]) << "the probe does not see a depth left behind";
    EXPECT_NE(expected[8], expected[9]) << "the probe does not see the clear value";
}
