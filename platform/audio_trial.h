// The sound device's start tried first in a child process: a sound server that accepts
// a connection and never answers holds SDL's audio start for about 30 s (libpulse's own
// limit), and the show with it, in a window deaf to Escape and signals. The child starts
// SDL's audio driver while the display opens; the program then opens the sound itself
// once the child has answered, or goes on silently when it has not within
// audioAnswerSeconds.
#pragma once

#include <sys/types.h>

constexpr int audioAnswerSeconds = 5;

struct AudioTrial {
    pid_t child = -1;  // -1: no child (fork refused); the sound is opened unguarded
    int answer = -1;   // the pipe the child writes its one byte into
    long long startedMs = 0;
};

enum class AudioAnswer {
    answered,   // the driver started or failed at once: open the sound as usual
    silent,     // no answer within audioAnswerSeconds: the show runs silently
    abandoned,  // the user ended the program while it waited
};

// Forks the child; called before the display opens, while the process has one thread.
AudioTrial beginAudioTrial();
// After the display opened: waits for the child's answer, watching for Escape, a close
// request and an end signal meanwhile; ends and reaps the child.
AudioAnswer awaitAudioTrial(AudioTrial* trial);
// Ends and reaps the child without waiting (the display did not open).
void endAudioTrial(AudioTrial* trial);
