/*
 * Turns a millisecond of show time into a drawn frame. activeScenes matches t against the
 * timeline, and renderScenes passes each match's progress to that scene's entry in sceneTable.
 * Scenes draw one after another into the same GL context, so drawFrame runs setBaseState first to
 * clear it and reset the matrices. Scene numbers count from 1 and the tables from 0, hence each k
 * - 1.
 */
#include "app/frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/text.h"
#include "app/timeline.h"
#include "scenes/scenes.h"

Colour3 backgroundColour = {0.0f, 0.0f, 0.0f};
int screenWidth = 640;
int screenHeight = 480;

const SceneEntry sceneTable[sceneCount] = {
    {scene1Init, scene1Render, scene1Release},
    {scene2Init, scene2Render, scene2Release},
    {scene3Init, scene3Render, scene3Release},
    {scene4Init, scene4Render, scene4Release},
    {scene5Init, scene5Render, scene5Release},
    {scene6Init, scene6Render, scene6Release},
    {scene7Init, scene7Render, scene7Release},
    {scene8Init, scene8Render, scene8Release},
    {scene9Init, scene9Render, scene9Release},
    {scene10Init, scene10Render, scene10Release},
    {scene11Init, scene11Render, scene11Release},
    {scene12Init, scene12Render, scene12Release},
};

// Scene 10 first (it builds fibonacciTable and takes the generator's first 680200
// values); scene 6 last (it reseeds, and the per-frame draws of 9, 11, 12 follow it).
const int sceneInitOrder[sceneCount] = {1, 10, 2, 3, 4, 5, 9, 12, 7, 8, 11, 6};
// The same as the initialiser order except that scene 10 comes after 5; a new scene needs its
// number in both lists.
const int sceneReleaseOrder[sceneCount] = {1, 2, 3, 4, 5, 10, 9, 12, 7, 8, 11, 6};

void initScenes() {
    for (int k : sceneInitOrder) sceneTable[k - 1].init();
}

void releaseScenes() {
    for (int k : sceneReleaseOrder) sceneTable[k - 1].release();
}

void setBaseState() {
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glClearColor(backgroundColour.red, backgroundColour.green, backgroundColour.blue, 1.0f);
    glLineWidth(1.0f);
    // glClear obeys the depth mask: if a scene left depth writes off, the old depth values would
    // survive the clear without this.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, screenWidth, screenHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The casts keep the ratio fractional: 640 / 480 in integers would give 1, not 1.333.
    gluPerspective(45.0, (double)((float)screenWidth / (float)screenHeight), 0.01, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int activeScenes(int t, ActiveScene out[sceneCount]) {
    int n = 0;
    for (int k = 0; k < sceneCount; k++) {
        // Matches are packed from the front: if only timeline[2] holds t, out[0] gets scene 3 and
        // n becomes 1.
        if (isInWindow(t, timeline[k])) out[n++] = {k + 1, windowProgress(t, timeline[k])};
    }
    return n;
}

void renderScenes(int t) {
    ActiveScene active[sceneCount];
    int n = activeScenes(t, active);
    // When no window holds t the loop does nothing and the frame stays the plain background.
    for (int i = 0; i < n; i++) sceneTable[active[i].scene - 1].render(active[i].progress);
}

void drawWaitingFrame() {
    glClearColor(backgroundColour.red, backgroundColour.green, backgroundColour.blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The literal 1024 x 768 viewport and the scale are deliberate and change nothing:
    // drawText sets up its own 640 x 480 space. White text on white is deliberate too.
    glViewport(0, 0, 1024, 768);
    glScalef(0.02f, 0.02f, 0.02f);
    drawText("please wait...", -0.9f, -0.9f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void drawFrame(int t) {
    setBaseState();
    renderScenes(t);
}
