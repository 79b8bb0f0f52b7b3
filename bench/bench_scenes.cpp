// Timing of the show's own work, with every GL call going nowhere (fakegl, recording
// off): each initialiser in the program's order, then each scene's render over frames
// spread across its window. CPU time of this process; not run by the tests.
//   bench_scenes [frame interval in ms, default 40]
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "tests/standins/fakegl.h"
#include "show/frame.h"
#include "show/startup.h"

namespace {

double cpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1.0e6;
}

double initStart;
double initTotal;

void beforeInit(int) {
    initStart = cpuMs();
}
void afterInit(int scene) {
    double ms = cpuMs() - initStart;
    initTotal += ms;
    printf("  scene %2d  %9.2f\n", scene, ms);
}

}  // namespace

int main(int argc, char** argv) {
    int interval = argc > 1 ? atoi(argv[1]) : 40;
    if (interval < 1) interval = 1;
    fakegl::setRecording(false);
    printf("initialisers, in the program's order (CPU ms)\n");
    StartHooks hooks;
    hooks.beforeInit = beforeInit;
    hooks.afterInit = afterInit;
    startShow(hooks);
    printf("  total     %9.2f\n\n", initTotal);

    printf("renders, one frame every %d ms of each window (CPU ms per frame)\n", interval);
    printf("  scene  frames      mean       max\n");
    for (int k = 1; k <= sceneCount; k++) {
        const SceneWindow& w = sceneTable[k - 1].window;
        int frames = 0;
        double total = 0.0, worst = 0.0;
        for (int t = w.startMs; t <= w.endMs; t += interval) {
            setBaseState();
            double start = cpuMs();
            sceneTable[k - 1].render(windowProgress(t, w));
            double ms = cpuMs() - start;
            total += ms;
            if (ms > worst) worst = ms;
            frames++;
        }
        printf("  %5d  %6d  %8.3f  %8.3f\n", k, frames, total / frames, worst);
    }

    stopShow();
    return 0;
}
