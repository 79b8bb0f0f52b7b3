// --bench: each initialiser timed in the program's order, then each scene drawn alone
// over its window at the capture's rate, with the median and 95th percentile of the
// frame times on standard output.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capture/capture_bench_table.h"
#include "capture/capture_clock.h"
#include "capture/capture_gl.h"
#include "capture/capture_modes.h"
#include "capture/capture_progress.h"
#include "show/frame.h"
#include "show/frame_times.h"
#include "show/startup.h"

namespace {

// Sorts its own copy, so the caller's samples keep their order. The rank is q * (n - 1) rounded to
// nearest, with no interpolation: four samples at q = 0.5 give 1.5 + 0.5 = 2, the third smallest,
// not the mean of the middle two.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(q * (double)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Start-up times in ms: the font with the waiting frame, and each initialiser.
double startSeconds;
double fontMs;
// Indexed by scene number, which starts at 1, hence the extra element.
double initMs[sceneCount + 1];

// Measures from the startSeconds that runBench sets just before startShow. beforeInit overwrites
// that value, so this hook has to run before the first initialiser for fontMs to hold.
void waitingFrameDrawn() {
    glFinish();
    fontMs = (monotonicSeconds() - startSeconds) * 1000.0;
}
void beforeInit(int) {
    startSeconds = monotonicSeconds();
}
// The glFinish charges the GL work an initialiser queued to that scene; without it the cost would
// spill into whatever is timed next.
void afterInit(int scene) {
    glFinish();
    initMs[scene] = (monotonicSeconds() - startSeconds) * 1000.0;
}

}  // namespace

int runBench(const Options& o) {
    if (!createContext(o.width, o.height)) return 1;
    std::printf("velmorashine-capture --bench: %dx%d, %d frames/s of each scene's window, "
                "OSMesa %s\n", o.width, o.height, o.fps, (const char*)glGetString(GL_RENDERER));
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("rasteriser threads (LP_NUM_THREADS): %s\n\n", threads ? threads : "default");

    // The start-up, with each initialiser timed on its own.
    StartHooks hooks;
    hooks.waitingFrameDrawn = waitingFrameDrawn;
    hooks.beforeInit = beforeInit;
    hooks.afterInit = afterInit;
    startSeconds = monotonicSeconds();
    startShow(hooks);

    std::printf("Frames (each scene alone over its window; render = the scene's render call:\n"
                "its own arithmetic plus Mesa's front end; finish = glFinish after it: the\n"
                "rasteriser completing the frame; ms median / 95th percentile)\n");
    std::fputs(benchTableHeading, stdout);
    std::fflush(stdout);
    // Progress on standard error, which stays on the terminal when the table goes to a file.
    FrameProgress progress("bench", o.width, o.height);
    for (int s = 0; s < sceneCount; s++) {
        const SceneWindow& w = sceneTable[s].window;
        // Walks the same frames as the drawing loop below, so that the total is known before
        // progress begins. The two loops must keep the same bounds, or the steps will not match
        // the plan.
        for (int64_t k = firstFrameAtOrAfter(w.startMs, o.fps);
             k <= lastFrameAtOrBefore(w.endMs, o.fps); k++) {
            progress.plan((int)frameTime(k, o.fps), FrameKind::full, s + 1);
        }
    }
    progress.begin(progress.total);
    std::vector<double> total, render, finish;
    for (int s = 0; s < sceneCount; s++) {
        const SceneWindow& w = sceneTable[s].window;
        int64_t first = firstFrameAtOrAfter(w.startMs, o.fps);
        int64_t last = lastFrameAtOrBefore(w.endMs, o.fps);
        total.clear();
        render.clear();
        finish.clear();
        for (int64_t k = first; k <= last; k++) {
            int t = (int)frameTime(k, o.fps);
            setBaseState();
            // Completes the work left from the previous frame and from setBaseState before the
            // clock starts, so neither counts towards this frame.
            glFinish();
            double a = monotonicSeconds();
            sceneTable[s].render(windowProgress(t, w));
            double b = monotonicSeconds();
            glFinish();
            double c = monotonicSeconds();
            render.push_back((b - a) * 1000.0);
            finish.push_back((c - b) * 1000.0);
            total.push_back((c - a) * 1000.0);
            progress.step(t, FrameKind::full, c - a, s + 1);
        }
        // Each column is ranked on its own, so the render and finish medians need not add up to
        // the total's. Frames of 1+5, 2+1 and 9+2 ms have medians 2 and 2, but a total median of
        // 6.
        BenchRow row;
        row.scene = s + 1;
        row.frames = total.size();
        row.totalMedian = percentile(total, 0.5);
        row.total95 = percentile(total, 0.95);
        row.renderMedian = percentile(render, 0.5);
        row.render95 = percentile(render, 0.95);
        row.finishMedian = percentile(finish, 0.5);
        row.finish95 = percentile(finish, 0.95);
        std::fputs(formatBenchRow(row).c_str(), stdout);
        // Flushed after each scene, so that finished rows are already out if the run is
        // interrupted: the interrupt handler ends the process without flushing stdio.
        std::fflush(stdout);
    }

    progress.finish();
    std::printf("\nStart-up (main's order)\n  font and waiting frame %8.1f ms\n", fontMs);
    double initTotal = 0.0;
    // The sum leaves out fontMs, which has its own line above.
    for (int k : sceneInitOrder) {
        std::printf("  scene %2d init %8.1f ms\n", k, initMs[k]);
        initTotal += initMs[k];
    }
    std::printf("  all initialisers %8.1f ms\n", initTotal);
    stopShow();
    destroyContext();
    return 0;
}

