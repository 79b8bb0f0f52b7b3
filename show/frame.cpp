/*
 * Turns a millisecond into GL drawing: activeScenes picks the table rows whose windows hold it,
 * and the render functions call those rows with their progress. The render functions neither clear
 * nor set the camera, so setBaseState has to run before them, as drawFrame does.
 */
#include "show/frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "draw/text.h"

Colour3 backgroundColour = {0.0f, 0.0f, 0.0f};
int screenWidth = 640;
int screenHeight = 480;

void setBaseState() {
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glClearColor(backgroundColour.red, backgroundColour.green, backgroundColour.blue, 1.0f);
    glLineWidth(1.0f);
    // glClear obeys the depth mask, so with depth writes left off the old depth values would
    // survive the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, screenWidth, screenHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Divided as floats, 640 / 480 gives 1.333; as integers it would give 1.
    gluPerspective(45.0, (double)((float)screenWidth / (float)screenHeight), 0.01, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int activeScenes(int t, ActiveScene out[sceneCount]) {
    int n = 0;
    for (int k = 0; k < sceneCount; k++) {
        const SceneWindow& w = sceneTable[k].window;
        // At t = 37500 the first two windows overlap, so out gets scenes 1 and 2 and n ends at 2.
        // Entries from n on stay unwritten.
        if (isInWindow(t, w)) out[n++] = {k + 1, windowProgress(t, w)};
    }
    return n;
}

void renderScenes(int t) {
    ActiveScene active[sceneCount];
    int n = activeScenes(t, active);
    for (int i = 0; i < n; i++) sceneTable[active[i].scene - 1].render(active[i].progress);
}

void renderRememberingScenes(int t) {
    ActiveScene active[sceneCount];
    int n = activeScenes(t, active);
    for (int i = 0; i < n; i++) {
        const Scene& s = sceneTable[active[i].scene - 1];
        if (s.remembersFrames) s.render(active[i].progress);
    }
}

void drawWaitingFrame() {
    glClearColor(backgroundColour.red, backgroundColour.green, backgroundColour.blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The literal 1024 x 768 viewport and the scale are deliberate and change nothing:
    // drawText sets up its own 640 x 480 space. White text on white is deliberate too.
    glViewport(0, 0, 1024, 768);
    glScalef(0.02f, 0.02f, 0.02f);
    drawText("please wait...", -0.9f, -0.9f);
    // Set after the text, so it colours nothing in this frame and is what later drawing starts
    // from.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void drawFrame(int t) {
    setBaseState();
    renderScenes(t);
}
