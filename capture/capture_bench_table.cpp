// The rows of --bench's table.
#include "capture/capture_bench_table.h"

#include <cstdio>

const char* const benchTableHeading =
    "scene  frames    fps |  total ms    | render ms    | finish ms\n";

std::string formatBenchRow(const BenchRow& r) {
    char line[160];
    // The rate comes from the median total: 4 ms prints as 250 fps. A scene without frames has a
    // median of 0 and prints 0 instead of dividing by it.
    std::snprintf(line, sizeof line, "%5d %7zu %6.0f | %5.2f %6.2f | %5.2f %6.2f | %5.2f %6.2f\n",
                  r.scene, r.frames, r.totalMedian > 0.0 ? 1000.0 / r.totalMedian : 0.0,
                  r.totalMedian, r.total95, r.renderMedian, r.render95, r.finishMedian,
                  r.finish95);
    return line;
}
