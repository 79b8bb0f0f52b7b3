// One frame of the show for a given millisecond, without any window: the program's
// loop and the capture tool both draw through these.
#pragma once

struct Colour3 {
    float red, green, blue;
};

extern Colour3 backgroundColour;  // black at start, white once start-up sets it
extern int screenWidth;           // 640: per-frame viewport and aspect ratio
extern int screenHeight;          // 480

// The scene initialisers in the order that fixes the shared random stream:
// 1, 10, 2, 3, 4, 5, 9, 12, 7, 8, 11, 6.
void initScenes();
// Releases in the order 1, 2, 3, 4, 5, 10, 9, 12, 7, 8, 11, 6.
void releaseScenes();

// The per-frame base state: smoothing, clear, viewport, 45-degree perspective, identity.
void setBaseState();
// Every scene whose window holds t, in timeline order, with its progress.
void renderScenes(int t);
// setBaseState then renderScenes(t).
void drawFrame(int t);
