// One frame of the show for a given millisecond, without any window: the program's
// loop and the capture tool both draw through these.
#pragma once

#include "app/timeline.h"

struct Colour3 {
    float red, green, blue;
};

extern Colour3 backgroundColour;  // black at start, white once start-up sets it
extern int screenWidth;           // 640: per-frame viewport and aspect ratio
extern int screenHeight;          // 480

struct SceneEntry {
    void (*init)();
    void (*render)(float p);
    void (*release)();
};
// sceneTable[k - 1] is scene k, beside timeline[k - 1].
extern const SceneEntry sceneTable[sceneCount];

// Scene numbers in the order initScenes and releaseScenes call them. The initialiser
// order fixes what each scene draws from the shared random stream.
extern const int sceneInitOrder[sceneCount];     // 1, 10, 2, 3, 4, 5, 9, 12, 7, 8, 11, 6
extern const int sceneReleaseOrder[sceneCount];  // 1, 2, 3, 4, 5, 10, 9, 12, 7, 8, 11, 6
void initScenes();
void releaseScenes();

// The per-frame base state: smoothing, clear, viewport, 45-degree perspective, identity.
void setBaseState();
struct ActiveScene {
    int scene;       // 1..12
    float progress;  // windowProgress of t in the scene's window
};
// The scenes whose windows hold t, in timeline order (the earlier scene first where two
// overlap); returns how many were written to out.
int activeScenes(int t, ActiveScene out[sceneCount]);
// Renders every active scene of t with its progress.
void renderScenes(int t);
// The waiting frame shown while the initialisers run, without the swap: cleared to the
// background, then "please wait..." in GL's initial white, so it shows plain white.
void drawWaitingFrame();
// setBaseState then renderScenes(t).
void drawFrame(int t);
