#include "platform/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/edition.h"

namespace {

int wakeWatchdog[2] = {-1, -1};
std::atomic<int> asked{0};
volatile sig_atomic_t continued = 0;
std::atomic<long long> lastFrameMs{0};

long long nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void onEndSignal(int signal) {
    int saved = errno;
    int expected = 0;
    asked.compare_exchange_strong(expected, signal);
    unsigned char byte = (unsigned char)signal;
    ssize_t written = write(wakeWatchdog[1], &byte, 1);
    (void)written;  // a full pipe already holds a signal
    errno = saved;
}

void onContinue(int) {
    continued = 1;
}

// Waits for a signal, gives the frame loop endGraceSeconds to end the show, and ends
// the process itself when it has not.
void* watchdog(void*) {
    unsigned char byte = 0;
    while (read(wakeWatchdog[0], &byte, 1) < 0 && errno == EINTR) {
    }
    int signal = byte;
    timespec grace = {endGraceSeconds, 0};
    while (nanosleep(&grace, &grace) != 0 && errno == EINTR) {
    }
    // Still here: the main thread is held somewhere, most likely by the X server.
    const char* display = std::getenv("DISPLAY");
    double quiet = (double)(nowMs() - lastFrameMs.load()) / 1000.0;
    if (!displayAnswers(1))
        std::fprintf(stderr, "%s: ended by SIG%s: the X server %s has not answered for %.1f s\n",
                     programName, sigabbrev_np(signal), display != nullptr ? display : "",
                     quiet);
    else
        std::fprintf(stderr, "%s: ended by SIG%s: the show did not end within %d s of it\n",
                     programName, sigabbrev_np(signal), endGraceSeconds);
    std::fflush(stdout);
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    kill(getpid(), signal);
    _exit(128 + signal);  // not reached: the signal ends the process
}

}  // namespace

void watchSignals() {
    lastFrameMs = nowMs();
    if (pipe2(wakeWatchdog, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The watchdog blocks in read; the handlers must never block in write.
    fcntl(wakeWatchdog[0], F_SETFL, 0);
    // The watchdog takes no signals of its own: they go to the main thread, whose
    // system calls they may interrupt.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    pthread_t thread;
    bool started = pthread_create(&thread, nullptr, watchdog, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (started) pthread_detach(thread);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current;
        sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction mine;
        std::memset(&mine, 0, sizeof mine);
        mine.sa_handler = onEndSignal;
        mine.sa_flags = SA_RESTART;
        sigemptyset(&mine.sa_mask);
        sigaction(signal, &mine, nullptr);
    }
    struct sigaction resumed;
    std::memset(&resumed, 0, sizeof resumed);
    resumed.sa_handler = onContinue;
    resumed.sa_flags = SA_RESTART;
    sigemptyset(&resumed.sa_mask);
    sigaction(SIGCONT, &resumed, nullptr);
}

int endSignal() {
    return asked.load();
}

bool continuedSinceAsked() {
    if (!continued) return false;
    continued = 0;
    return true;
}

void frameFinished() {
    lastFrameMs = nowMs();
}
