// The scene table's invariants, one case per row, against the recording GL stand-in:
// - a row that does not remember frames draws the same whatever was drawn before it
//   (other scenes, other random states) and leaves both generators where its own draws
//   put them;
// - a row that remembers frames continues exactly after a save and restore of the
//   show's state;
// - every scene leaves the GL state it found, as far as the show relies on it: matrix
//   and attribute stacks as deep as before (nothing popped that it did not push), the
//   modelview matrix current, no primitive or display list left open (blending, fog,
//   colours and sizes are each scene's own to set: they carry over on purpose);
// - the scenes call only GL functions the capture's recorder wraps or that draw nothing
//   (state it leaves to Mesa), so that no vertex, colour or size bypasses the recorder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/crandom.h"
#include "core/random.h"
#include "show/checkpoint.h"
#include "show/frame.h"
#include "show/show.h"
#include "show/startup.h"
#include "tests/standins/fakegl.h"

namespace {

// Wrapped in the capture (the link options of velmora_capture_gl and velmora_widths).
std::set<std::string> recorderWraps() {
    std::set<std::string> names;
    std::stringstream list(VELMORA_RECORDER_WRAPS);
    for (std::string name; std::getline(list, name, ',');) names.insert(name);
    return names;
}

// Calls that draw nothing themselves: the recorder leaves them to Mesa as they are.
const std::set<std::string> stateCalls = {
    "glEnable", "glDisable", "glHint", "glBlendFunc", "glClearColor", "glClear",
    "glViewport", "glMatrixMode", "glLoadIdentity", "glPushMatrix", "glPopMatrix",
    "glTranslatef", "glRotatef", "glScalef", "glOrtho", "glDepthMask", "glFogf", "glFogi",
    "glFogfv", "glLightfv", "glShadeModel", "glGenTextures", "glBindTexture",
    "glTexParameteri", "glTexParameterfv", "glGenLists", "glListBase", "glCallLists",
    "glDeleteLists", "glPushAttrib", "glPopAttrib", "glIsEnabled", "glFinish", "glFlush",
    "glGetError", "gluPerspective", "gluLookAt", "gluBuild2DMipmaps",
};

bool allowedCall(const std::string& name) {
    static const std::set<std::string> wraps = recorderWraps();
    return wraps.count(name) > 0 || stateCalls.count(name) > 0;
}

// What a render drew: its primitives with their vertices and state, byte for byte.
struct Picture {
    std::vector<fakegl::Primitive> primitives;
};

// Floats compared by their bits, so that a NaN (scene 3 throws points to infinity)
// equals itself.
bool same(const float* a, const float* b, size_t n) {
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

// What reaches the picture of a vertex: its position, its colour unless lighting
// replaces it (no scene uses colour material), its normal only under lighting, its
// texture coordinate only with texturing.
bool sameVertex(const fakegl::Vertex& a, const fakegl::Vertex& b, const fakegl::Primitive& p) {
    return same(&a.x, &b.x, 6) && (p.lighting || same(&a.r, &b.r, 4)) &&
           (!p.lighting || same(&a.nx, &b.nx, 3)) && (!p.texture || same(&a.s, &b.s, 2));
}

// ... and of a primitive: the point size for points, the line width for lines.
bool sameState(const fakegl::Primitive& x, const fakegl::Primitive& y) {
    bool lines = x.mode == GL_LINES || x.mode == GL_LINE_STRIP || x.mode == GL_LINE_LOOP;
    return x.mode == y.mode && x.vertices.size() == y.vertices.size() &&
           (x.mode != GL_POINTS || x.pointSize == y.pointSize) &&
           (!lines || x.lineWidth == y.lineWidth) && x.blend == y.blend &&
           x.depthTest == y.depthTest && x.fog == y.fog && x.texture == y.texture &&
           x.lighting == y.lighting;
}

bool samePicture(const Picture& a, const Picture& b, std::string* why) {
    if (a.primitives.size() != b.primitives.size()) {
        *why = std::to_string(a.primitives.size()) + " against " +
               std::to_string(b.primitives.size()) + " primitives";
        return false;
    }
    for (size_t i = 0; i < a.primitives.size(); i++) {
        const fakegl::Primitive& x = a.primitives[i];
        const fakegl::Primitive& y = b.primitives[i];
        if (!sameState(x, y)) {
            *why = "primitive " + std::to_string(i);
            return false;
        }
        for (size_t v = 0; v < x.vertices.size(); v++) {
            if (!sameVertex(x.vertices[v], y.vertices[v], x)) {
                *why = "primitive " + std::to_string(i) + ", vertex " + std::to_string(v);
                return false;
            }
        }
    }
    return true;
}

// One frame of the row alone at p, after the base state.
Picture renderAlone(const Scene& s, float p) {
    setBaseState();
    fakegl::clearLog();
    s.render(p);
    return {fakegl::primitives()};
}

// Progress values across a window, its ends included.
std::vector<float> progressSteps(int count) {
    std::vector<float> ps;
    for (int i = 0; i <= count; i++) ps.push_back((float)i / (float)count);
    return ps;
}

class SceneRow : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        fakegl::reset();
        startShow();
    }
    static void TearDownTestSuite() {
        stopShow();
    }
    const Scene& row() const { return sceneTable[GetParam() - 1]; }
};
class PureRow : public SceneRow {};
class RememberingRow : public SceneRow {};

std::vector<int> rowsThatRemember(bool remember) {
    std::vector<int> rows;
    for (int k = 1; k <= sceneCount; k++) {
        if (sceneTable[k - 1].remembersFrames == remember) rows.push_back(k);
    }
    return rows;
}

std::string sceneName(const ::testing::TestParamInfo<int>& info) {
    return "Scene" + std::to_string(info.param);
}

TEST_P(PureRow, DrawsTheSameWhateverCameBeforeAndOwnsItsRandomDraws) {
    for (float p : progressSteps(8)) {
        SCOPED_TRACE(p);
        setRandomSeed(0x1234567u);
        cSrand(77);
        Picture fresh = renderAlone(row(), p);
        uint32_t frandAfter = randomState;
        CRandState cRandAfter = cRandState();
        bool frandUntouched = frandAfter == 0x1234567u;
        bool cRandUntouched = cRandAfter == cRandSeeded(77);

        // Every other scene drawn first (it leaves its GL state), then other random states.
        for (const Scene& other : sceneTable) {
            if (&other != &row()) renderAlone(other, 0.6f);
        }
        setRandomSeed(0x7654321u);
        cSrand(5);
        Picture after = renderAlone(row(), p);
        std::string why;
        EXPECT_TRUE(samePicture(fresh, after, &why)) << why;
        // A generator it does not draw from stays as it was; one it reseeds ends where
        // its own draws put it, whatever it stood at before.
        if (frandUntouched) EXPECT_EQ(randomState, 0x7654321u);
        else EXPECT_EQ(randomState, frandAfter);
        if (cRandUntouched) EXPECT_TRUE(cRandState() == cRandSeeded(5));
        else EXPECT_TRUE(cRandState() == cRandAfter);
    }
}

TEST_P(RememberingRow, ContinuesExactlyFromASavedState) {
    const SceneWindow& w = row().window;
    auto progressOf = [&](int frame) {
        return windowProgress(w.startMs + frame * 250, w);
    };
    for (int frame = 0; frame < 12; frame++) renderAlone(row(), progressOf(frame));
    StateBytes saved;
    saveShowState(saved);

    std::vector<Picture> first;
    for (int frame = 12; frame < 20; frame++) first.push_back(renderAlone(row(), progressOf(frame)));
    StateBytes end;
    saveShowState(end);
    ASSERT_NE(saved.bytes, end.bytes) << "the frames changed nothing the state holds";

    ASSERT_TRUE(restoreShowState(saved));
    for (int frame = 12; frame < 20; frame++) {
        std::string why;
        EXPECT_TRUE(samePicture(first[(size_t)(frame - 12)], renderAlone(row(), progressOf(frame)), &why))
            << "frame " << frame << ": " << why;
    }
    StateBytes again;
    saveShowState(again);
    EXPECT_EQ(again.bytes, end.bytes);
}

TEST_P(SceneRow, LeavesTheStacksAndPrimitivesAsItFoundThem) {
    auto expectAsFound = [](const char* what) {
        EXPECT_EQ(fakegl::modelviewDepth(), 1) << what;
        EXPECT_EQ(fakegl::projectionDepth(), 1) << what;
        EXPECT_EQ(fakegl::attribDepth(), 0) << what;
        EXPECT_EQ(fakegl::stackUnderflows(), 0) << what;
        EXPECT_EQ(fakegl::matrixMode(), (GLenum)GL_MODELVIEW) << what;
        EXPECT_FALSE(fakegl::insideBegin()) << what;
        EXPECT_FALSE(fakegl::compilingList()) << what;
    };
    // The release and a fresh initialiser (the scene is left initialised for the others).
    row().release();
    expectAsFound("release");
    row().init();
    expectAsFound("init");
    for (float p : progressSteps(20)) {
        renderAlone(row(), p);
        expectAsFound(("render at " + std::to_string(p)).c_str());
    }
}

TEST_P(SceneRow, CallsOnlyWhatTheRecorderWrapsOrWhatDrawsNothing) {
    std::set<std::string> bad;
    for (float p : progressSteps(20)) {
        renderAlone(row(), p);
        for (const fakegl::Call& c : fakegl::calls()) {
            if (!allowedCall(c.name)) bad.insert(c.name);
        }
    }
    std::string names;
    for (const std::string& n : bad) names += n + " ";
    EXPECT_TRUE(bad.empty()) << "not wrapped by the capture's recorder: " << names;
}

INSTANTIATE_TEST_SUITE_P(Table, SceneRow, ::testing::Range(1, sceneCount + 1), sceneName);
INSTANTIATE_TEST_SUITE_P(Table, PureRow, ::testing::ValuesIn(rowsThatRemember(false)), sceneName);
INSTANTIATE_TEST_SUITE_P(Table, RememberingRow, ::testing::ValuesIn(rowsThatRemember(true)),
                         sceneName);

// Every GL and GLU function the show's code refers to, whether or not a test reaches
// the call: none may draw past the recorder.
TEST(SceneTable, TheShowLinksOnlyWhatTheRecorderWrapsOrWhatDrawsNothing) {
    std::string command = std::string("nm -u --format=posix '") + VELMORA_SHOW_LIBRARIES + "'";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> used, bad;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::string name(line, std::strcspn(line, " \n"));
        if (name.rfind("gl", 0) != 0) continue;
        used.insert(name);
        if (!allowedCall(name)) bad.insert(name);
    }
    ASSERT_EQ(pclose(nm), 0) << command;
    EXPECT_TRUE(used.count("glBegin") && used.count("glVertex3f")) << "no GL calls found";
    std::string names;
    for (const std::string& n : bad) names += n + " ";
    EXPECT_TRUE(bad.empty()) << "not wrapped by the capture's recorder: " << names;
}

// A state that is not one the show saved is refused: cut short, or with bytes to spare.
TEST(SceneTable, RestoringRefusesAStateItDidNotSave) {
    fakegl::reset();
    startShow();
    StateBytes saved;
    saveShowState(saved);
    StateBytes cut = saved;
    cut.bytes.pop_back();
    EXPECT_FALSE(restoreShowState(cut));
    StateBytes longer = saved;
    longer.bytes.push_back(0);
    EXPECT_FALSE(restoreShowState(longer));
    EXPECT_TRUE(restoreShowState(saved));
    stopShow();
}

}  // namespace
