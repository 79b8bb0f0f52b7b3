// The capture's options: what a run was asked to do, read from the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Reads the command line into o. Returns 0 when the options are usable, else the exit
// status after its message (2). --help prints the usage and exits; reopened: the
// standard descriptors that were closed at the start (openStandardDescriptors), for its
// answer's status.
int parseOptions(int argc, char** argv, int reopened, Options& o);

// The frames first..last at fps of fromMs <= t < toMs (--from/--to); false, after saying
// so, when no frame lies in that range.
bool framesBetween(int fps, int fromMs, int toMs, int64_t& first, int64_t& last);
