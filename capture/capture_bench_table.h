// The table of --bench: a frame's cost in each scene, which capture/scene_costs.txt keeps
// as --bench prints it and the build reads (capture/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <string>

// The table's heading.
extern const char* const benchTableHeading;

// One scene's frame times in ms: the median and 95th percentile of each.
struct BenchRow {
    int scene = 0;
    size_t frames = 0;
    double totalMedian = 0, total95 = 0;
    double renderMedian = 0, render95 = 0;
    double finishMedian = 0, finish95 = 0;
};

// The row as --bench prints it, with its newline.
std::string formatBenchRow(const BenchRow& r);
