// The progress line of a run.
#include "capture/capture_progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "capture/capture_clock.h"

namespace {

// Seconds, or minutes and seconds; an estimate from five minutes on in whole minutes
// (it is not better than that).
std::string duration(double seconds, bool estimate = true) {
    char text[32];
    // The test is on the unrounded value: 89.7 prints as "90 s", while 90.0 prints as "1 min 30
    // s".
    if (seconds < 90.0) {
        std::snprintf(text, sizeof text, "%.0f s", seconds);
    } else if (estimate && seconds >= 300.0) {
        std::snprintf(text, sizeof text, "%ld min", std::lround(seconds / 60.0));
    } else {
        // Rounding comes before the split, so 119.6 becomes 120 and prints "2 min 00 s"; splitting
        // first could show 60 seconds.
        long s = std::lround(seconds);
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    }
    return text;
}

}  // namespace

// what keeps the pointer, not a copy of the text, so label must outlive this object.
FrameProgress::FrameProgress(const char* label, int width, int height, int workers,
                             EncoderCost encoder)
    : estimate(width, height, workers, encoder, machineShare()), what(label) {}

void FrameProgress::plan(int t, FrameKind kind, int scene) {
    estimate.plan(t, kind, scene);
    total++;
}

void FrameProgress::begin(long pictureCount) {
    pictures = pictureCount;
    terminal = isatty(STDERR_FILENO) != 0;
    // lastShown starts with the clock, so the first progress line waits a full interval after the
    // opening one.
    started = lastShown = monotonicSeconds();
    std::fprintf(stderr, "%s: %s, about %s\n", what, counts(false).c_str(),
                 duration(estimate.secondsLeft()).c_str());
    std::fflush(stderr);
}

void FrameProgress::step(int t, FrameKind kind, double seconds, int scene) {
    estimate.record(t, kind, seconds, scene);
    done++;
    double now = monotonicSeconds();
    // Checked only when a frame is done: a frame slower than the interval delays the line, and
    // faster ones share it.
    if (now - lastShown >= (terminal ? 0.25 : 10.0)) {
        show(now);
        lastShown = now;
    }
}

std::string FrameProgress::counts(bool finished) const {
    // Planned frames that are not handed on count as history. With 300 planned, 120 pictures and
    // 40 done the text is "drawn 40 of 300 frames for 120 pictures"; with 300 pictures it is "40
    // of 300 frames".
    bool history = pictures != total;
    char text[96];
    if (finished) {
        std::snprintf(text, sizeof text, "%s%ld frames", history ? "drew " : "", total);
    } else if (done == 0) {
        std::snprintf(text, sizeof text, "%ld frames to draw", total);
    } else {
        std::snprintf(text, sizeof text, "%s%ld of %ld frames", history ? "drawn " : "", done,
                      total);
    }
    std::string out = text;
    if (history) {
        out += " for " + std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures");
    }
    return out;
}

void FrameProgress::show(double now) {
    double elapsed = now - started;
    // The rate is the mean since begin. On a terminal the line has no newline: the next one
    // returns to its start and erases what a longer text left behind.
    std::fprintf(stderr, "%s%s: %s, %.1f frames/s, about %s left%s", terminal ? "\r" : "",
                 what, counts(false).c_str(), elapsed > 0.0 ? (double)done / elapsed : 0.0,
                 duration(estimate.secondsLeft()).c_str(), terminal ? "\033[K" : "\n");
    std::fflush(stderr);
    lineOpen = terminal;
}

void FrameProgress::finish() {
    double elapsed = monotonicSeconds() - started;
    // A line left open is overwritten by this one. A run that stopped early keeps the "N of T"
    // wording.
    std::fprintf(stderr, "%s%s: %s in %s%s\n", lineOpen ? "\r" : "", what,
                 done == total ? counts(true).c_str() : counts(false).c_str(),
                 duration(elapsed, false).c_str(), lineOpen ? "\033[K" : "");
    std::fflush(stderr);
    lineOpen = false;
}
