/* Threads the system still lets a process start, and Mesa's llvmpipe fitted to them: C
 * and all inline, like descriptors.h.
 *
 * Under a process or thread limit (RLIMIT_NPROC of an ordinary user, a pids cgroup as
 * containers set) llvmpipe cannot start the rasteriser threads it wants and waits for
 * them for ever, deaf to signals. With LP_NUM_THREADS=0 it draws on the calling thread;
 * the pictures are the same with any number of threads. */
#pragma once

#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* llvmpipe starts two threads per rasteriser thread (a rasteriser and a compute worker)
 * and uses at most this many rasteriser threads. */
#define RASTERIZER_MAX_THREADS 32

struct StartableThreadsGate {
    pthread_mutex_t lock;
    pthread_cond_t opened;
    int open;
};

static inline void* startableThreadsWait(void* argument) {
    struct StartableThreadsGate* gate = (struct StartableThreadsGate*)argument;
    pthread_mutex_lock(&gate->lock);
    while (!gate->open) pthread_cond_wait(&gate->opened, &gate->lock);
    pthread_mutex_unlock(&gate->lock);
    return NULL;
}

/* How many more threads or processes this process may start now, up to wanted (at most
 * 256): starts threads of small stacks, so that an address-space limit does not count,
 * each waiting until all are counted, then ends and joins them all before it returns.
 * Takes about a millisecond for 32 threads. */
static inline int startableThreads(int wanted) {
    enum { most = 256 };
    pthread_t started[most];
    struct StartableThreadsGate gate = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, PTHREAD_STACK_MIN > 65536 ? PTHREAD_STACK_MIN : 65536);
    if (wanted > most) wanted = most;
    int n = 0;
    while (n < wanted && pthread_create(&started[n], &attributes, startableThreadsWait, &gate) == 0)
        n++;
    pthread_attr_destroy(&attributes);
    pthread_mutex_lock(&gate.lock);
    gate.open = 1;
    pthread_cond_broadcast(&gate.opened);
    pthread_mutex_unlock(&gate.lock);
    for (int i = 0; i < n; i++) pthread_join(started[i], NULL);
    return n;
}

/* Before OpenGL starts: when llvmpipe's threads and others more (the threads the caller
 * starts besides, at the most at once) cannot all be started, sets LP_NUM_THREADS to the
 * rasteriser threads that can, 0 when none (drawing on the calling thread). A value the
 * user gave is kept. Returns the threads that could be started when LP_NUM_THREADS was
 * set, else -1; *rasterizers (if given) is then the value set. */
static inline int fitRasterizerThreads(int others, int* rasterizers) {
    const char* given = getenv("LP_NUM_THREADS");
    if (given != NULL && given[0] != '\0') return -1;
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (processors < 1) processors = 1;
    if (processors > RASTERIZER_MAX_THREADS) processors = RASTERIZER_MAX_THREADS;
    int wanted = 2 * (int)processors + others;
    int startable = startableThreads(wanted);
    if (startable >= wanted) return -1;
    int fitted = startable > others ? (startable - others) / 2 : 0;
    char value[16];
    snprintf(value, sizeof value, "%d", fitted);
    setenv("LP_NUM_THREADS", value, 1);
    if (rasterizers != NULL) *rasterizers = fitted;
    return startable;
}
