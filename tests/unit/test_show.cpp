// The show's wiring: the scene table binds each window to its own scene, and the one
// start-up runs the initialisers in their fixed order, each leaving both generators
// where it must.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/crandom.h"
#include "core/random.h"
#include "show/frame.h"
#include "show/startup.h"
#include "tests/standins/fakegl.h"

namespace {

// Each scene by its own names, independently of the table.
struct Entry {
    void (*init)();
    void (*render)(float p);
    void (*release)();
};
const Entry scenesByName[sceneCount] = {
    {scene1Init, scene1Render, scene1Release},    {scene2Init, scene2Render, scene2Release},
    {scene3Init, scene3Render, scene3Release},    {scene4Init, scene4Render, scene4Release},
    {scene5Init, scene5Render, scene5Release},    {scene6Init, scene6Render, scene6Release},
    {scene7Init, scene7Render, scene7Release},    {scene8Init, scene8Render, scene8Release},
    {scene9Init, scene9Render, scene9Release},    {scene10Init, scene10Render, scene10Release},
    {scene11Init, scene11Render, scene11Release}, {scene12Init, scene12Render, scene12Release},
};

bool sameCall(const fakegl::Call& a, const fakegl::Call& b) {
    if (std::strcmp(a.name, b.name) != 0 || a.argCount != b.argCount) return false;
    for (int i = 0; i < a.argCount; i++)
        if (a.args[i] != b.args[i]) return false;
    return true;
}

// Everything scene k draws in one frame at t, from a fresh initialiser with both
// generators at fixed states and one frame at the window's start before it (the scenes
// that remember frames keep their last progress across a release): through the frame
// with the table, or its render alone.
std::vector<fakegl::Call> drawn(int k, int t, bool throughTheFrame) {
    const Entry& scene = scenesByName[k - 1];
    setRandomSeed(0x1234567u);
    cSrand(77);
    scene.init();
    scene.render(0.0f);
    fakegl::reset();
    if (throughTheFrame) {
        drawFrame(t);
    } else {
        setBaseState();
        scene.render(windowProgress(t, sceneTable[k - 1].window));
    }
    std::vector<fakegl::Call> calls = fakegl::calls();
    scene.release();
    return calls;
}

}  // namespace

TEST(Show, TheFrameAtTheMiddleOfEachWindowDrawsThatSceneAlone) {
    for (int k = 1; k <= sceneCount; k++) {
        const SceneWindow& w = sceneTable[k - 1].window;
        int middle = (w.startMs + w.endMs) / 2;
        ActiveScene active[sceneCount];
        ASSERT_EQ(activeScenes(middle, active), 1) << "scene " << k;
        std::vector<fakegl::Call> frame = drawn(k, middle, true);
        std::vector<fakegl::Call> alone = drawn(k, middle, false);
        ASSERT_EQ(frame.size(), alone.size()) << "scene " << k;
        size_t firstDifference = 0;
        while (firstDifference < frame.size() && sameCall(frame[firstDifference], alone[firstDifference]))
            firstDifference++;
        EXPECT_EQ(firstDifference, frame.size()) << "scene " << k << ": call " << firstDifference
                                                 << " differs";
    }
}

namespace {

// What an initialiser does to a generator: reseed it (or not) and take a number of values.
struct Draws {
    long reseed;  // -1: continue from the state before
    long values;  // -1: a number that depends on the scene's own random walk
};
struct InitRow {
    int scene;
    Draws frand;
    Draws cRand;
};
// The start-up's order, and what each initialiser takes from frand and from cRand.
const InitRow initRows[sceneCount] = {
    {1, {-1, 0}, {-1, 0}},
    {10, {-1, 100 * 6802}, {-1, 0}},       // two per branch and two per tree slot
    {2, {5161968, 3034}, {15106919, 250}},
    {3, {-1, 0}, {-1, 0}},
    {4, {-1, 8000}, {-1, 0}},              // two per shell point
    {5, {-1, 8000}, {-1, 0}},
    {9, {-1, 10000 * 3}, {-1, 0}},         // life, x, z per particle
    {12, {-1, 10000 * 4}, {-1, 0}},        // life, x, y, z per particle
    {7, {-1, 500 * 17}, {15106919, 1000}},
    {8, {-1, 700 * 11}, {168, 700 * 2}},
    {11, {-1, 0}, {-1, 0}},
    {6, {16981, 25000 * 2}, {6501, -1}},   // the walk's cRand steps are its own
};

constexpr uint32_t builtInSeed = 93186752u;  // frand's state at program start

struct Recorded {
    int scene;
    uint32_t frandState;
    CRandState cRandState;
};
std::vector<Recorded> recorded;

void afterInit(int scene) {
    recorded.push_back({scene, randomState, cRandState()});
}

}  // namespace

TEST(Show, StartUpRunsTheInitialisersInOrderWithTheGeneratorStatesTheyLeave) {
    fakegl::reset();
    setRandomSeed(builtInSeed);
    cSrand(1);  // as a fresh process starts
    srand(42);  // the C library's own generator, shared with the module player
    int libcNext = rand();
    srand(42);
    recorded.clear();
    StartHooks hooks;
    hooks.afterInit = afterInit;
    startShow(hooks);
    ASSERT_EQ(recorded.size(), (size_t)sceneCount);
    EXPECT_EQ(rand(), libcNext) << "an initialiser drew from the C library's generator";

    uint32_t frandExpected = builtInSeed;
    CRandState cRandExpected = cRandSeeded(1);
    for (int i = 0; i < sceneCount; i++) {
        const InitRow& row = initRows[i];
        EXPECT_EQ(recorded[i].scene, row.scene) << "initialiser " << i + 1;

        setRandomSeed(row.frand.reseed >= 0 ? (uint32_t)row.frand.reseed : frandExpected);
        for (long n = 0; n < row.frand.values; n++) frand();
        frandExpected = randomState;
        EXPECT_EQ(recorded[i].frandState, frandExpected) << "frand after scene " << row.scene;

        if (row.cRand.reseed >= 0) cRandExpected = cRandSeeded((unsigned)row.cRand.reseed);
        if (row.cRand.values >= 0) {
            for (long n = 0; n < row.cRand.values; n++) cRandNext(&cRandExpected);
            EXPECT_TRUE(recorded[i].cRandState == cRandExpected) << "cRand after scene " << row.scene;
        } else {
            cRandExpected = recorded[i].cRandState;
        }
    }
    stopShow();

    // Scene 6 reseeds both generators, so it leaves the same states from any others.
    setRandomSeed(99u);
    cSrand(12345);
    scene6Init();
    EXPECT_EQ(randomState, recorded.back().frandState);
    EXPECT_TRUE(cRandState() == recorded.back().cRandState);
    scene6Release();
}
