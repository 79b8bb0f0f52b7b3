#include "show/startup.h"

#include "draw/text.h"
#include "show/frame.h"
#include "show/show.h"

void startShow(const StartHooks& hooks) {
    initFont();
    backgroundColour = {1.0f, 1.0f, 1.0f};
    // Besides showing white, the waiting frame leaves texturing, blending and the current
    // colour in the state the first frames of scene 1 start from.
    drawWaitingFrame();
    if (hooks.waitingFrameDrawn != nullptr) hooks.waitingFrameDrawn();
    for (int k : sceneInitOrder) {
        if (hooks.beforeInit != nullptr) hooks.beforeInit(k);
        sceneTable[k - 1].init();
        if (hooks.afterInit != nullptr) hooks.afterInit(k);
    }
}

void stopShow() {
    for (int k : sceneReleaseOrder) sceneTable[k - 1].release();
    releaseFont();
}
