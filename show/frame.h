// One frame of the show for a given millisecond, without any window: the program's
// loop and the capture tool both draw through these.
#pragma once

#include "show/show.h"

struct Colour3 {
    float red, green, blue;
};

extern Colour3 backgroundColour;  // black at start, white once start-up sets it
extern int screenWidth;           // 640: per-frame viewport and aspect ratio
extern int screenHeight;          // 480

// The per-frame base state: smoothing, clear, viewport, 45-degree perspective, identity.
void setBaseState();
struct ActiveScene {
    int scene;       // 1..12
    float progress;  // windowProgress of t in the scene's window
};
// The scenes whose windows hold t, in table order (the earlier scene first where two
// overlap); returns how many were written to out.
int activeScenes(int t, ActiveScene out[sceneCount]);
// Renders every active scene of t with its progress.
void renderScenes(int t);
// Renders only the active scenes of t that remember earlier frames: what the frame
// leaves for the frames after it, without the rest of its picture.
void renderRememberingScenes(int t);
// The waiting frame shown while the initialisers run, without the swap: cleared to the
// background, then "please wait..." in GL's initial white, so it shows plain white.
void drawWaitingFrame();
// setBaseState then renderScenes(t).
void drawFrame(int t);
