// The show in a web page: the browser's platform layer. The canvas and its WebGL 2
// context, the clock, and the ways the page runs the show: live from a click or key,
// paused, moved to any moment (a seek draws the capture's still of that moment, then
// plays on from it), or one still at ?t=MS, drawn as the capture tool draws it. The
// cards around the show (loading, click to start, the end) are the page's HTML.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "draw/text.h"
#include "show/checkpoint.h"
#include "show/frame.h"
#include "show/frame_times.h"
#include "show/history.h"
#include "show/show.h"
#include "show/startup.h"
#include "web/gl/fixed_gl.h"

// What the page's script offers the program (page.js).
EM_JS(void, pageNoWebGL, (), { Module.velmoraNoWebGL(); });
EM_JS(int, pageStillMs, (), { return Module.velmoraStillMs(); });
EM_JS(void, pageReady, (int state), { Module.velmoraReady(state); });
// Milliseconds of show time: the sound's own clock when it plays; negative until the
// sound is first heard.
EM_JS(double, pageShowMs, (), { return Module.velmoraShowMs(); });
EM_JS(void, pageEnded, (), { Module.velmoraEnded(); });

namespace {

constexpr int stillFps = 60;  // the capture's default frame rate
// A checkpoint of the capture's schedule every 2 s of it where scenes remember frames
// (a seek replays at most 120 frames; a checkpoint is about 650 KB); the schedule's
// last frame is the end of the show.
constexpr int64_t checkpointFrames = 2 * stillFps;
const int64_t lastScheduleFrame = lastFrameAtOrBefore(showEndMs, stillFps);

enum class Phase { waiting, playing, paused, ended, still };
Phase phase = Phase::waiting;
bool quitRequested = false;
int lastT = 0;
int liveFrames = 0;

// The capture's schedule (frame k at frameTime(k, 60)) replayed without drawing, a
// little at a time beside the live show, exactly as a still replays it (every history
// frame and the warm-up frames before each): checkpoints[c] is the show's state after
// frames 0..c (c = -1: after the start-up), scheduleState after scheduleNext - 1. GL's
// state is not kept: the warm-up frames before a picture set what it depends on.
std::map<int64_t, StateBytes> checkpoints;
StateBytes scheduleState;
int64_t scheduleNext = 0;

// The picture on show when it is one moment of the schedule (a still, a seek): frame
// pictureFrame, drawn from pictureBase, the state before its warm-up frames. Drawing
// it again at another size or after a lost context starts from there.
int64_t pictureFrame = -1;
StateBytes pictureBase;

double nowMs() {
    return emscripten_get_now();
}

// The card's GL state as the page drew it before the cards were HTML: one line of the
// show's text, so the show's first frames start from the state the program's start
// from. Nothing of it is seen (the card covers the canvas).
void drawCardFrame(const char* line) {
    setBaseState();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    float n = (float)std::strlen(line);
    drawText(line, -n / 16.0f, -10.0f / 240.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    flushRenderer();
}

void showEnded() {
    emscripten_cancel_main_loop();
    phase = Phase::ended;
    quitRequested = false;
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

// The schedule's frames from..last (all before which are in the show's state) drawn as
// the capture draws them for a picture at last: every history frame and the warm-up
// frames before each, nothing seen; with drawLast the frame last itself is drawn.
void replayFrames(int64_t from, int64_t last, bool drawLast) {
    if (last < from) return;
    std::vector<int> times((size_t)(last - from + 1));
    for (int64_t k = from; k <= last; k++) times[(size_t)(k - from)] = (int)frameTime(k, stillFps);
    std::vector<uint8_t> wanted(times.size(), 0);
    wanted.back() = 1;
    std::vector<uint8_t> draw = framesToDraw(times, wanted);
    for (int64_t k = from; k <= last; k++) {
        if (!draw[(size_t)(k - from)]) continue;
        setRendererDiscarding(k != last || !drawLast);
        drawFrame(times[(size_t)(k - from)]);
    }
    setRendererDiscarding(false);
    flushRenderer();
}

// True when a still drawn at a later frame draws frame k first: k is a history frame
// or a warm-up frame of one (show/history.h).
bool replayedFrame(int64_t k) {
    for (int64_t h = k; h <= k + warmUpFrames && h <= lastScheduleFrame; h++) {
        if (historyFrame((int)frameTime(h, stillFps))) return true;
    }
    return false;
}

// Draws the picture at frame pictureFrame again from pictureBase.
void redrawPicture() {
    restoreShowState(pictureBase);
    replayFrames(firstWarmUpFrame(pictureFrame), pictureFrame, true);
}

// The still at ?t=: the frames 0..last of the schedule that it depends on (show/
// history.h), replayed in order without drawing as the capture tool replays them; its
// state before the warm-up frames is kept for drawing it again.
void drawStill(int64_t last) {
    int64_t warm = firstWarmUpFrame(last);
    std::vector<int> times((size_t)last + 1);
    for (int64_t k = 0; k <= last; k++) times[(size_t)k] = (int)frameTime(k, stillFps);
    std::vector<uint8_t> wanted(times.size(), 0);
    wanted[(size_t)last] = 1;
    std::vector<uint8_t> draw = framesToDraw(times, wanted);
    for (int64_t k = 0; k <= last; k++) {
        if (k == warm) saveShowState(pictureBase);
        if (!draw[(size_t)k]) continue;
        setRendererDiscarding(k != last);
        drawFrame(times[(size_t)k]);
    }
    setRendererDiscarding(false);
    flushRenderer();
    pictureFrame = last;
}

// Replays the frames a still replays (replayedFrame) from scheduleNext until `until` ms of the
// page's clock or the frame `stop`, keeping a checkpoint every checkpointFrames frames;
// the live show's state is kept aside meanwhile.
void advanceSchedule(double until, int64_t stop) {
    if (scheduleNext > lastScheduleFrame) return;
    StateBytes live;
    saveShowState(live);
    restoreShowState(scheduleState);
    setRendererDiscarding(true);
    int64_t last = stop < lastScheduleFrame ? stop : lastScheduleFrame;
    int64_t lastKept = checkpoints.rbegin()->first;
    while (scheduleNext <= last) {
        bool drawn = replayedFrame(scheduleNext);
        if (drawn) drawFrame((int)frameTime(scheduleNext, stillFps));
        if (drawn && scheduleNext - lastKept >= checkpointFrames) {
            saveShowState(checkpoints[scheduleNext]);
            lastKept = scheduleNext;
        }
        scheduleNext++;
        if (drawn && nowMs() >= until) break;
    }
    setRendererDiscarding(false);
    flushRenderer();
    saveShowState(scheduleState);
    restoreShowState(live);
}

// The show's state after frames 0..before-1 of the schedule, from the latest checkpoint
// at or before that point and the history frames since.
void stateBefore(int64_t before) {
    if (scheduleNext < before) {
        // The background replay has not got there yet: it goes on from where it is.
        advanceSchedule(1e300, before - 1);
    }
    int64_t from;
    if (scheduleNext == before) {
        restoreShowState(scheduleState);
        from = before;
    } else {
        auto c = checkpoints.lower_bound(before);  // the first at or after before
        --c;                                      // the last before it (-1 always exists)
        restoreShowState(c->second);
        from = c->first + 1;
    }
    setRendererDiscarding(true);
    for (int64_t k = from; k < before; k++) {
        if (replayedFrame(k)) drawFrame((int)frameTime(k, stillFps));
    }
    setRendererDiscarding(false);
    flushRenderer();
}

// The picture of the schedule's frame at or before ms, exactly the still at that
// moment; its frame time is returned, the moment the show goes on from.
int showMoment(int ms) {
    int64_t last = lastFrameAtOrBefore(ms, stillFps);
    int64_t warm = firstWarmUpFrame(last);
    stateBefore(warm);
    saveShowState(pictureBase);
    pictureFrame = last;
    replayFrames(warm, last, true);
    lastT = (int)frameTime(last, stillFps);
    return lastT;
}

}  // namespace

extern "C" {

// The show plays from its state now (the page has started the sound there).
EMSCRIPTEN_KEEPALIVE void webPlay() {
    if (phase == Phase::playing) return;
    phase = Phase::playing;
    quitRequested = false;
    emscripten_set_main_loop(liveFrame, 0, 0);
}

// Space: the frame on show stays until webPlay.
EMSCRIPTEN_KEEPALIVE void webPause() {
    if (phase != Phase::playing) return;
    emscripten_cancel_main_loop();
    phase = Phase::paused;
}

// A seek: the still of the moment ms (0..showEndMs) drawn at once; returns the moment
// the show goes on from (the schedule's frame time at or before ms).
EMSCRIPTEN_KEEPALIVE int webSeek(int ms) {
    if (phase == Phase::still) return lastT;
    if (ms < 0) ms = 0;
    if (ms > showEndMs) ms = showEndMs;
    return showMoment(ms);
}

// Escape: the show ends after the next frame (at once when it is not playing).
EMSCRIPTEN_KEEPALIVE void webQuit() {
    if (phase == Phase::playing) {
        quitRequested = true;
    } else if (phase == Phase::waiting || phase == Phase::paused) {
        showEnded();
    }
}

// The background replay of the schedule, for up to budgetMs; returns the show time it
// has reached (showEndMs once every checkpoint is kept).
EMSCRIPTEN_KEEPALIVE int webPrepare(double budgetMs) {
    advanceSchedule(nowMs() + budgetMs, lastScheduleFrame);
    return scheduleNext > lastScheduleFrame ? showEndMs : (int)frameTime(scheduleNext, stillFps);
}

// The canvas's drawing buffer changed size: a picture on show is drawn again at it
// (a live frame is drawn by the next frame anyway).
EMSCRIPTEN_KEEPALIVE void webResize(int width, int height) {
    setRendererSize(width, height);
    if (phase == Phase::still) {
        redrawPicture();
    } else if (phase == Phase::paused) {
        showMoment(lastT);
    }
}

// The WebGL context came back after it was lost: the renderer's objects are made
// again, and a picture on show is drawn again. False when they cannot be made.
EMSCRIPTEN_KEEPALIVE int webContextRestored() {
    if (!restoreRenderer()) return 0;
    if (phase == Phase::still) {
        redrawPicture();
    } else if (phase == Phase::paused) {
        showMoment(lastT);
    }
    return 1;
}

// The show time of the last frame drawn, and how many live frames were drawn.
EMSCRIPTEN_KEEPALIVE int webShowTime() {
    return lastT;
}

EMSCRIPTEN_KEEPALIVE int webFrameCount() {
    return liveFrames;
}

// How many checkpoints are kept and their bytes in all (the page's tests read them).
EMSCRIPTEN_KEEPALIVE int webCheckpointBytes() {
    size_t bytes = 0;
    for (const auto& c : checkpoints) bytes += c.second.bytes.size();
    return (int)bytes;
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
        drawStill(lastFrameAtOrBefore(still, stillFps));
        phase = Phase::still;
        pageReady(1);
        return 0;
    }
    saveShowState(checkpoints[-1]);
    scheduleState = checkpoints[-1];
    drawCardFrame("click to start");
    pageReady(0);
    return 0;
}
