// The frame schedule and the frame loop shared by every mode.
//
// Three scenes remember earlier frames: 9 and 12 move particle populations by the time
// since their previous frame and respawn them from frand, 11 draws from frand and
// continues the C library's rand() sequence. Every frame in which one of them draws is
// therefore rendered, in order, before any picture after it, even when only a later
// picture is wanted; those frames are drawn into a framebuffer of one pixel, so they
// cost their scenes' arithmetic and vertex work but hardly any pixels.
#include "tools/capture_frames.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/timing.h"
#include "draw/text.h"
#include "show/frame.h"
#include "tools/capture_gl.h"

bool framesBetween(const Options& o, int64_t& first, int64_t& last) {
    first = firstFrameAtOrAfter(o.fromMs, o.fps);
    last = firstFrameAtOrAfter(o.toMs, o.fps) - 1;
    if (last >= first) return true;
    say("no frame at %d frames/s lies in %d <= t < %d", o.fps, o.fromMs, o.toMs);
    return false;
}

namespace {

// Scenes whose picture depends on the frames before it (see the top of this file).
bool historyFrame(int t) {
    for (const Scene& s : sceneTable) {
        if (s.remembersFrames && isInWindow(t, s.window)) return true;
    }
    return false;
}

}  // namespace

const StartHooks captureStart = [] {
    StartHooks hooks;
    hooks.waitingFrameDrawn = [] { glFinish(); };
    return hooks;
}();

namespace {

// Frames done, total, rate and time left on one line of standard error: rewritten in
// place on a terminal, otherwise a line every ten seconds and one at the end.
struct Progress {
    const char* what = "";
    long total = 0;
    long done = 0;
    double started = 0.0;
    double lastShown = 0.0;
    bool terminal = false;
    bool shownAny = false;

    void begin(const char* label, long frames) {
        what = label;
        total = frames;
        done = 0;
        started = lastShown = nowSeconds();
        terminal = isatty(STDERR_FILENO) != 0;
        shownAny = false;
    }

    void step() {
        done++;
        double now = nowSeconds();
        double interval = terminal ? 0.25 : 10.0;
        if (now - lastShown >= interval) {
            show(now, false);
            lastShown = now;
        }
    }

    void finish() {
        if (shownAny || nowSeconds() - started >= 1.0) show(nowSeconds(), true);
    }

    void show(double now, bool last) {
        double elapsed = now - started;
        double rate = elapsed > 0.0 ? (double)done / elapsed : 0.0;
        double left = rate > 0.0 ? (double)(total - done) / rate : 0.0;
        std::fprintf(stderr, "%s%s: %ld/%ld frames, %.1f frames/s, %s %.0f s%s",
                     terminal ? "\r" : "", what, done, total, rate, last ? "took" : "left",
                     last ? elapsed : left, terminal ? "\033[K" : "\n");
        if (terminal && last) std::fputc('\n', stderr);
        std::fflush(stderr);
        shownAny = true;
    }
};

}  // namespace

bool runFrames(const Options& o, int64_t last, const std::vector<uint8_t>& wanted,
               const FrameSink& sink, const char* label) {
    std::vector<uint8_t> draw(last + 1, 0);
    for (int64_t k = last; k >= 0; k--) {
        bool needed = wanted[k] || historyFrame((int)frameTime(k, o.fps));
        if (needed || o.drawAll) {
            for (int64_t j = std::max<int64_t>(0, k - 2); j <= k; j++) draw[j] = 1;
        }
    }
    long total = 0;
    for (int64_t k = 0; k <= last; k++) total += draw[k];

    Progress progress;
    progress.begin(label, total);
    std::vector<uint8_t> rgb;
    for (int64_t k = 0; k <= last; k++) {
        if (!draw[k]) continue;
        int t = (int)frameTime(k, o.fps);
        bool unseen = !wanted[k] && !o.drawAll;
        if (unseen) drawIntoSink();
        drawFrame(t);
        if (unseen) drawIntoPicture();
        if (wanted[k]) {
            readFrame(o.width, o.height, rgb);
            if (!sink(k, t, rgb)) {
                progress.finish();
                return false;
            }
        }
        progress.step();
    }
    progress.finish();
    return true;
}

