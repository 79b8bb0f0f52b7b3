// The show in a web page: the browser's platform layer. The canvas and its WebGL 2
// context, the clock, the keys and clicks the page passes on, and the two ways the page
// runs the show: live from the first click or key (from ?start=MS on, if given), or one
// still at ?t=MS, drawn as the capture tool draws it.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/text.h"
#include "show/frame.h"
#include "show/frame_times.h"
#include "show/history.h"
#include "show/show.h"
#include "show/startup.h"
#include "web/gl/fixed_gl.h"

// What the page's script offers the program (page.js).
EM_JS(void, pageNoWebGL, (), { Module.velmoraNoWebGL(); });
EM_JS(int, pageStillMs, (), { return Module.velmoraStillMs(); });
EM_JS(int, pageStartMs, (), { return Module.velmoraStartMs(); });
EM_JS(void, pageReady, (int state), { Module.velmoraReady(state); });
// Milliseconds of show time: the sound's own clock when it plays; negative until the
// sound is first heard.
EM_JS(double, pageShowMs, (), { return Module.velmoraShowMs(); });
EM_JS(void, pageEnded, (), { Module.velmoraEnded(); });

namespace {

constexpr int stillFps = 60;  // the capture's default frame rate

enum class Phase { waiting, playing, ended };
Phase phase = Phase::waiting;
bool quitRequested = false;
int lastT = 0;
int liveFrames = 0;

// One line of the show's own text, black, across the middle of the white frame; GL's
// state is left as the waiting frame left it, so the show's first frames start from
// the same state as the program's.
void drawCardFrame(const char* line) {
    setBaseState();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    // drawText moves the string left by a quarter of its width (5 pixels a glyph):
    // x = -n / 16 centres its 20-pixel glyphs; y puts the 20-pixel row mid-screen.
    float n = (float)std::strlen(line);
    drawText(line, -n / 16.0f, -10.0f / 240.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    flushRenderer();
}

void showEnded() {
    emscripten_cancel_main_loop();
    phase = Phase::ended;
    drawCardFrame("Velmorashine");
    pageEnded();
}

// One live frame, as the program's loop draws it: the quit request seen at the start
// ends the show after this frame. Until the sound is heard the frame on screen stays.
void liveFrame() {
    double ms = pageShowMs();
    if (ms < 0.0) return;
    bool quit = quitRequested;
    setBaseState();
    // The program's clock: float seconds from whole milliseconds, truncated back to ms.
    float seconds = (float)(uint32_t)ms / 1000.0f;
    int t = (int)(seconds * 1000.0f);
    lastT = t;
    liveFrames++;
    renderScenes(t);
    flushRenderer();
    if (t >= showEndMs || quit) showEnded();
}

// The frames 0..last of the capture's schedule that a picture at frame `last` depends
// on (show/history.h) are replayed in order without drawing, as the capture tool
// replays them; with drawLast the frame `last` itself is drawn.
void replayUntil(int64_t last, bool drawLast) {
    std::vector<int> times((size_t)last + 1);
    for (int64_t k = 0; k <= last; k++) times[(size_t)k] = (int)frameTime(k, stillFps);
    std::vector<uint8_t> wanted(times.size(), 0);
    wanted[(size_t)last] = 1;
    std::vector<uint8_t> draw = framesToDraw(times, wanted);
    for (int64_t k = 0; k <= last; k++) {
        if (!draw[(size_t)k]) continue;
        setRendererDiscarding(k != last || !drawLast);
        drawFrame(times[(size_t)k]);
    }
    setRendererDiscarding(false);
    flushRenderer();
}

}  // namespace

extern "C" {

// The first click or key: the show starts (the page has started the sound).
EMSCRIPTEN_KEEPALIVE void webStart() {
    if (phase != Phase::waiting) return;
    phase = Phase::playing;
    emscripten_set_main_loop(liveFrame, 0, 0);
}

// Escape: the show ends after the next frame.
EMSCRIPTEN_KEEPALIVE void webQuit() {
    if (phase == Phase::waiting) {
        showEnded();
    } else {
        quitRequested = true;
    }
}

// The canvas's drawing buffer changed size: the frame on show is drawn again at it.
EMSCRIPTEN_KEEPALIVE void webResize(int width, int height) {
    setRendererSize(width, height);
    if (phase == Phase::waiting) drawCardFrame("click to start");
    if (phase == Phase::ended) drawCardFrame("Velmorashine");
}

// The show time of the last frame drawn, and how many live frames were drawn.
EMSCRIPTEN_KEEPALIVE int webShowTime() {
    return lastT;
}

EMSCRIPTEN_KEEPALIVE int webFrameCount() {
    return liveFrames;
}

// One frame at t drawn at once, for the benchmark (the caller waits for WebGL itself).
// Frames that scenes remember carry over as in the program's loop.
EMSCRIPTEN_KEEPALIVE void webDrawFrame(int t) {
    drawFrame(t);
    flushRenderer();
}

}  // extern "C"

int main() {
    if (!createRenderer("#show")) {
        pageNoWebGL();
        return 0;
    }
    int width = 640, height = 480;
    emscripten_get_canvas_element_size("#show", &width, &height);
    setRendererSize(width, height);
    startShow();
    int still = pageStillMs();
    if (still >= 0) {
        replayUntil(lastFrameAtOrBefore(still, stillFps), true);
        phase = Phase::ended;
        pageReady(1);
        return 0;
    }
    // Starting later in the show: what the frames before the start leave is replayed.
    int start = pageStartMs();
    if (start > 0) replayUntil(firstFrameAtOrAfter(start, stillFps) - 1, false);
    drawCardFrame("click to start");
    pageReady(0);
    return 0;
}
