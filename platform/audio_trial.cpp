/*
 * Runs the sound driver's start in a forked child, so that a start that hangs can be killed. The
 * child reports over a pipe; awaitAudioTrial polls it in turns of up to 50 ms, checks between them
 * for an end signal, user input and the deadline, then has endAudioTrial reap the child.
 */
#include "platform/audio_trial.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"
#include "player/player.h"

namespace {

long long nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Escape or a close request queued: peeked, not taken, so that the frame loop still
// sees every event in its order.
bool userEnded() {
    SDL_PumpEvents();
    SDL_Event events[16];
    int n = SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_QUITMASK | SDL_KEYDOWNMASK);
    for (int i = 0; i < n; i++) {
        if (events[i].type == SDL_QUIT) return true;
        if (events[i].type == SDL_KEYDOWN && events[i].key.keysym.sym == SDLK_ESCAPE) return true;
    }
    return false;
}

}  // namespace

AudioTrial beginAudioTrial() {
    AudioTrial trial;
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) return trial;
    pid_t parent = getpid();
    trial.startedMs = nowMs();
    trial.child = fork();
    if (trial.child == 0) {
        // Ends with the program however the program ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before the prctl call, no death signal will come; the changed parent
        // id shows it.
        if (getppid() != parent) _exit(0);
        close(answer[0]);
        char byte = startAudioDriver() ? 1 : 0;
        ssize_t written = write(answer[1], &byte, 1);
        _exit(written == 1 ? 0 : 1);
    }
    // With this copy of the write end closed, a child that dies without writing still wakes the
    // poll, by hang-up.
    close(answer[1]);
    if (trial.child < 0) {
        close(answer[0]);
        return trial;
    }
    trial.answer = answer[0];
    return trial;
}

void endAudioTrial(AudioTrial* trial) {
    if (trial->child > 0) {
        kill(trial->child, SIGKILL);
        while (waitpid(trial->child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (trial->answer >= 0) close(trial->answer);
    // Cleared so that a second call cannot signal a reused pid or close a reused descriptor.
    trial->child = -1;
    trial->answer = -1;
}

AudioAnswer awaitAudioTrial(AudioTrial* trial) {
    AudioAnswer verdict = AudioAnswer::answered;
    if (trial->child > 0) {
        // Counted from the fork: if the display took 3 s to open, 2 s are left.
        long long deadline = trial->startedMs + audioAnswerSeconds * 1000LL;
        for (;;) {
            pollfd answer = {trial->answer, POLLIN, 0};
            // A timeout (0) or an interrupted poll (-1) goes on to the checks below.
            if (poll(&answer, 1, 50) > 0) break;  // its byte, or its end
            if (endSignal() != 0 || userEnded()) {
                verdict = AudioAnswer::abandoned;
                break;
            }
            if (nowMs() >= deadline) {
                verdict = AudioAnswer::silent;
                break;
            }
        }
    }
    endAudioTrial(trial);
    return verdict;
}
