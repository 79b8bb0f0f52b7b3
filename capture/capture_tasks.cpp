// Threads and processes that can start.
#include "capture/capture_tasks.h"

#include <unistd.h>

#include <algorithm>

int workerRasterizers(int workers) {
    // sysconf gives -1 on failure; at least 1 keeps the clamp's bounds in order.
    long cpus = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    // Rounded up, at most one per CPU: with 8 CPUs, 5 workers get 5 each, and 2 get 8 rather than
    // 12.
    return (int)std::clamp((3 * cpus + workers - 1) / workers, 1L, cpus);
}

TaskFit fitWorkers(int wanted, int rasterizers, bool checkpointPass, int reserved, int room) {
    TaskFit fit;
    fit.workers = wanted;
    fit.rasterizers = rasterizers;
    int pass = checkpointPass ? tasksPerDrawingProcess(0) : 0;
    if (wanted * tasksPerDrawingProcess(rasterizers) + pass + reserved <= room) return fit;
    fit.limited = true;
    fit.rasterizers = 0;
    int left = room - reserved - pass;
    // With room 20, reserved 5 and a pass of 2, 13 are left: 6 workers at 2 tasks each. A negative
    // rest gives 0, then 1 below.
    fit.workers = std::clamp(left / tasksPerDrawingProcess(0), 0, wanted);
    if (fit.workers < 2) fit.workers = 1;
    return fit;
}

int encoderTasks(bool svtav1, int threads) {
    long cpus = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    if (threads == 0) return (int)(svtav1 ? 32 * cpus + 8 : 5 * cpus + 8);
    return svtav1 ? 60 + 34 * threads : 3 + 2 * threads;
}
