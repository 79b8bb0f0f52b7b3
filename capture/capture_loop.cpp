// The frame loop of one process.
//
// Three scenes remember earlier frames: 9 and 12 move particle populations by the time
// since their previous frame and respawn them from frand, 11 draws from frand and
// continues the sequence of the show's copy of the C library's rand(). In one process
// every frame in which one of them draws is therefore rendered, in order, before any
// picture after it, even when only a later picture is wanted; those frames are drawn
// into a framebuffer of one pixel, so they cost their scenes' arithmetic and vertex
// work but hardly any pixels. (Workers get that state from a checkpoint pass instead:
// see capture_workers.)
#include "capture/capture_loop.h"

#include <vector>

#include "capture/capture_clock.h"
#include "capture/capture_gl.h"
#include "capture/capture_progress.h"
#include "show/frame.h"
#include "show/frame_times.h"
#include "show/history.h"

bool drawFramesInThisProcess(const FrameRun& run, const char* label, EncoderCost encoder,
                             const FrameSink& sink) {
    int64_t last = run.last;
    const std::vector<uint8_t>& wanted = run.wanted;
    std::vector<int> times((size_t)last + 1);
    for (int64_t k = 0; k <= last; k++) times[(size_t)k] = (int)frameTime(k, run.fps);
    std::vector<uint8_t> draw = run.drawAll ? std::vector<uint8_t>(times.size(), 1)
                                            : framesToDraw(times, wanted);
    auto kindOf = [&](int64_t k) {
        return wanted[k] ? FrameKind::picture
                         : run.drawAll ? FrameKind::full : FrameKind::unseen;
    };
    FrameProgress progress(label, run.width, run.height, 1, encoder);
    long pictures = 0;
    for (int64_t k = 0; k <= last; k++) {
        if (draw[k]) progress.plan(times[(size_t)k], kindOf(k));
        pictures += wanted[k];
    }
    // The estimate first, at once: what ready() does may take seconds.
    progress.begin(pictures);
    if (sink.ready && !sink.ready(1)) return false;
    if (!createContext(run.width, run.height)) return false;
    startShow(captureStart);
    FrameBytes bytes;
    bool ok = true;
    for (int64_t k = 0; ok && k <= last; k++) {
        if (!draw[k]) continue;
        double began = monotonicSeconds();
        int t = times[(size_t)k];
        const std::vector<uint8_t>* picture = nullptr;
        ok = stepFrame(run.width, run.height, t, kindOf(k), run.format, bytes, &picture) &&
             (picture == nullptr || sink.take(k, t, picture->data(), picture->size()));
        if (ok) progress.step(t, kindOf(k), monotonicSeconds() - began);
    }
    progress.finish();
    stopShow();
    destroyContext();
    return ok;
}
