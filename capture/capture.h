// What every part of velmorashine-capture shares: its options, its messages and the run
// function of each mode (capture.cpp parses the options and calls one of them).
#pragma once

#include <string>
#include <vector>

#include "show/show.h"

constexpr const char* toolName = "velmorashine-capture";
// The most worker processes --jobs asks for.
constexpr int maxJobs = 1024;

enum class Mode { none, stills, sequence, video, sheet, bench };

struct Options {
    Mode mode = Mode::none;
    int fps = 60;
    int width = 640;
    int height = 480;
    bool scaleWidths = true;  // scale point sizes and line widths with the frame size
    bool drawAll = false;     // draw every earlier frame in full, as the program does
    int jobs = 1;             // processes drawing frames (--jobs; 1 draws in this one)
    bool jobsGiven = false;   // --jobs was given, not chosen by the CPUs
    std::vector<int> stills;  // --at, in milliseconds
    int fromMs = -1;
    int toMs = -1;
    std::string outDir;
    std::string file;         // --video or --sheet
};

// One line on standard error, prefixed with the tool's name.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A monotonic clock in seconds, for progress and timings.
double nowSeconds();

// Each mode draws with the context current and returns the exit status (0, 1 on a
// failure, 2 on an unusable request).
int runStills(const Options& o);    // capture_stills.cpp
int runSequence(const Options& o);  // capture_stills.cpp
int runVideo(const Options& o);     // capture_video.cpp
int runSheet(const Options& o);     // capture_sheet.cpp
int runBench(const Options& o);     // capture_bench.cpp
