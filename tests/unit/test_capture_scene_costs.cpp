// The scene costs the capture's estimate starts from: --bench prints its rows in the form
// the build reads (VELMORA_BENCH_ROW, capture/CMakeLists.txt), so that a fresh --bench
// table can be pasted into capture/scene_costs.txt; and the file's rows are --bench's and
// are what the program was built with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "capture/capture_bench_table.h"
#include "capture/capture_estimate.h"

namespace {

const std::regex benchRow(VELMORA_BENCH_ROW);

std::string withoutNewline(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

TEST(CaptureSceneCosts, BenchRowsAreRowsTheBuildReads) {
    struct Case {
        BenchRow row;
        const char* render;  // the figures the build takes from the printed row
        const char* finish;
    };
    const Case cases[] = {
        {{1, 2281, 0.14, 0.17, 0.06, 0.08, 0.08, 0.10}, "0.06", "0.08"},
        {{12, 1141, 4.58, 5.06, 4.18, 4.67, 0.39, 0.47}, "4.18", "0.39"},
        // Wider than the columns: a slow machine, a huge frame.
        {{10, 1681, 1783.0, 2550.5, 1513.25, 2174.0, 290.0, 398.0}, "1513.25", "290.00"},
        // Faster than the columns: five-digit frame rates.
        {{1, 2281, 0.004, 0.005, 0.001, 0.002, 0.002, 0.003}, "0.00", "0.00"},
        // Nothing measured: no frame rate.
        {{3, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, "0.00", "0.00"},
        // More frames than the column holds (a high --fps).
        {{11, 123456789, 18.06, 22.47, 15.6, 17.63, 2.33, 5.5}, "15.60", "2.33"},
    };
    for (const Case& c : cases) {
        std::string line = formatBenchRow(c.row);
        SCOPED_TRACE(line);
        ASSERT_EQ(line.back(), '\n');
        std::smatch m;
        std::string text = withoutNewline(line);
        ASSERT_TRUE(std::regex_match(text, m, benchRow)) << "the build would skip this row";
        EXPECT_EQ(std::stoi(m[1].str()), c.row.scene);
        EXPECT_EQ(m[2].str(), c.render);
        EXPECT_EQ(m[3].str(), c.finish);
    }
    EXPECT_FALSE(std::regex_match(withoutNewline(benchTableHeading), benchRow));
}

// Every row of the file reads back into the same row as --bench prints it, the twelve
// in scene order, and the program's costs are their medians.
TEST(CaptureSceneCosts, TheFileHoldsBenchRowsTheProgramWasBuiltWith) {
    std::ifstream file(VELMORA_SCENE_COSTS_FILE);
    ASSERT_TRUE(file) << "cannot read " << VELMORA_SCENE_COSTS_FILE;
    std::vector<std::string> rows;
    for (std::string line; std::getline(file, line);) {
        if (std::regex_match(line, benchRow)) rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), (size_t)sceneCount);
    for (size_t s = 0; s < rows.size(); s++) {
        SCOPED_TRACE(rows[s]);
        BenchRow row;
        int fps = 0;
        char bars[3];
        int read = std::sscanf(rows[s].c_str(), "%d %zu %d %c %lf %lf %c %lf %lf %c %lf %lf",
                               &row.scene, &row.frames, &fps, &bars[0], &row.totalMedian,
                               &row.total95, &bars[1], &row.renderMedian, &row.render95,
                               &bars[2], &row.finishMedian, &row.finish95);
        ASSERT_EQ(read, 12);
        EXPECT_EQ(row.scene, (int)s + 1);
        // --bench's frame rate comes from the median before it is rounded to the
        // hundredth printed: the rest of the row is printed as read, the rate agrees with
        // the printed median.
        std::string printed = withoutNewline(formatBenchRow(row));
        constexpr size_t fpsFrom = 14, fpsTo = 20;  // "%5d %7zu %6.0f"
        ASSERT_EQ(printed.size(), rows[s].size()) << "not the form --bench prints";
        EXPECT_EQ(printed.substr(0, fpsFrom) + printed.substr(fpsTo),
                  rows[s].substr(0, fpsFrom) + rows[s].substr(fpsTo))
            << "not the form --bench prints";
        EXPECT_LE(fps, std::ceil(1000.0 / (row.totalMedian - 0.005)));
        EXPECT_GE(fps, std::floor(1000.0 / (row.totalMedian + 0.005)));
        EXPECT_DOUBLE_EQ(sceneCosts[s].renderMs, row.renderMedian);
        EXPECT_DOUBLE_EQ(sceneCosts[s].finishMs, row.finishMedian);
    }
}

}  // namespace
