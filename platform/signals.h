// The program's signals once its display is open: SIGINT and SIGTERM end the show after
// the current frame, as SDL's own handlers do (they queue SDL_QUIT), and SIGCONT tells
// the clock the process was stopped.
//
// SDL's handlers only queue an event, which nobody reads while the frame loop is
// blocked inside Xlib (a stopped or hung X server): the program would stay deaf until
// the server returned. So the handlers here write the signal into a pipe read by a
// watchdog thread: a frame loop that has not ended within endGraceSeconds of the signal
// is ended by it, after one line saying why, with the signal's own status. A self-pipe
// because a handler may do little more than write(); a thread because the main thread
// cannot be woken from inside Xlib's wait.
#pragma once

constexpr int endGraceSeconds = 2;

// Replaces SDL's handlers of SIGINT and SIGTERM (a signal ignored since the start, under
// nohup or in a script's background, stays ignored), handles SIGCONT and starts the
// watchdog. Called once the display is open; its line names the X server in DISPLAY
// when that no longer answers.
void watchSignals();
// The signal that asked the show to end, 0 while none did.
int endSignal();
// True once after each SIGCONT: the process was stopped and has been continued.
bool continuedSinceAsked();
// The frame loop says it finished a frame (the watchdog names how long it has not).
void frameFinished();
