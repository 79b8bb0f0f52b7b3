// The modes of velmorashine-capture, one of which main runs. Each draws with no GL
// context current on entry or exit and returns the exit status (0, 1 on a failure, 2 on
// an unusable request).
#pragma once

#include "capture/capture_options.h"

int runStills(const Options& o);    // capture_stills.cpp
int runSequence(const Options& o);  // capture_stills.cpp
int runVideo(const Options& o);     // capture_video.cpp
int runSheet(const Options& o);     // capture_sheet.cpp
int runBench(const Options& o);     // capture_bench.cpp
