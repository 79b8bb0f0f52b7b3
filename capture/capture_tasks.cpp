// Threads and processes that can start.
#include "capture/capture_tasks.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "process/threads.h"

int startableTasks(int wanted) {
    enum { most = 256 };
    pthread_t started[most];
    StartableThreadsGate gate = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::max<size_t>(PTHREAD_STACK_MIN, 64 * 1024));
    wanted = std::min<int>(wanted, most);
    int n = 0;
    while (n < wanted && pthread_create(&started[n], &attr, startableThreadsWait, &gate) == 0) {
        n++;
    }
    pthread_attr_destroy(&attr);
    pthread_mutex_lock(&gate.lock);
    gate.open = 1;
    pthread_cond_broadcast(&gate.opened);
    pthread_mutex_unlock(&gate.lock);
    for (int i = 0; i < n; i++) pthread_join(started[i], nullptr);
    return n;
}

int workerRasterizers(int workers) {
    long cpus = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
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
    fit.workers = std::clamp(left / tasksPerDrawingProcess(0), 0, wanted);
    if (fit.workers < 2) fit.workers = 1;
    return fit;
}

int encoderTasks(bool svtav1, int threads) {
    long cpus = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    if (threads == 0) return (int)(svtav1 ? 32 * cpus + 8 : 5 * cpus + 8);
    return svtav1 ? 60 + 34 * threads : 3 + 2 * threads;
}
