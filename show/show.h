// The show's twelve scenes in one constant table: each scene's window, its three entry
// points, whether its picture depends on earlier frames and how it saves what it keeps
// of them; the order the initialisers
// and releases run in; and the end of the show. The frame loop, the capture tool, the
// soundtrack's sections and the tests all read them here.
#pragma once

#include "core/timing.h"
#include "scenes/scenes.h"

struct Scene {
    SceneWindow window;
    void (*init)();
    void (*render)(float p);
    void (*release)();
    // The render carries state from frame to frame (particle populations moved by the
    // time since the previous frame, draws from the shared random streams), so its
    // picture depends on every earlier frame it drew.
    bool remembersFrames;
    // What such a render keeps of its own, saved after a frame and restored (false for a
    // state it did not save) before the next one in another process; null where all it
    // remembers is in the random streams, which the show saves itself (show/checkpoint.h).
    void (*saveState)(StateBytes& state);
    bool (*restoreState)(StateReader& state);
};

constexpr int sceneCount = 12;

// sceneTable[k - 1] is scene k. Overlapping windows draw both scenes in one frame, the
// earlier first; at a shared instant the ending scene draws with p = 1.
inline constexpr Scene sceneTable[sceneCount] = {
    // 1: credits
    {{0, 38000}, scene1Init, scene1Render, scene1Release, false, nullptr, nullptr},
    // 2: tumbling solids
    {{37000, 66000}, scene2Init, scene2Render, scene2Release, false, nullptr, nullptr},
    // 3: halftone Newton fractal
    {{66000, 94000}, scene3Init, scene3Render, scene3Release, false, nullptr, nullptr},
    // 4: Lorenz attractor
    {{93000, 106000}, scene4Init, scene4Render, scene4Release, false, nullptr, nullptr},
    // 5: Roessler chords
    {{105000, 120000}, scene5Init, scene5Render, scene5Release, false, nullptr, nullptr},
    // 6: diffusion-limited aggregate
    {{119000, 132000}, scene6Init, scene6Render, scene6Release, false, nullptr, nullptr},
    // 7: wavy rings
    {{132000, 145000}, scene7Init, scene7Render, scene7Release, false, nullptr, nullptr},
    // 8: spiral filaments
    {{145000, 159000}, scene8Init, scene8Render, scene8Release, false, nullptr, nullptr},
    // 9: streaks over a plane
    {{159000, 172000}, scene9Init, scene9Render, scene9Release, true,
     scene9SaveState, scene9RestoreState},
    // 10: branching trees
    {{171000, 199000}, scene10Init, scene10Render, scene10Release, false, nullptr, nullptr},
    // 11: point fractals
    {{198500, 225000}, scene11Init, scene11Render, scene11Release, true, nullptr, nullptr},
    // 12: streaks in a cube
    {{225000, 244000}, scene12Init, scene12Render, scene12Release, true,
     scene12SaveState, scene12RestoreState},
};

// The frame loop ends after the first frame at or past this millisecond; frames after
// the last window (244001 on) are blank.
constexpr int showEndMs = 245000;

// Scene numbers in the order the initialisers and releases run. The initialiser order
// fixes what each scene draws from the shared random stream: scene 10 first (it builds
// fibonacciTable and takes the generator's first 680200 values), scene 6 last (it
// reseeds, and the per-frame draws of 9, 11 and 12 follow it).
inline constexpr int sceneInitOrder[sceneCount] = {1, 10, 2, 3, 4, 5, 9, 12, 7, 8, 11, 6};
inline constexpr int sceneReleaseOrder[sceneCount] = {1, 2, 3, 4, 5, 10, 9, 12, 7, 8, 11, 6};
