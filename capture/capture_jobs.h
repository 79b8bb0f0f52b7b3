// A run drawn by worker processes in parallel (--jobs N), its frames handed back in order.
#pragma once

#include <functional>

#include "capture/capture_frames.h"

// How many workers draw the run: o.jobs, at most one per chunk of frames. 1 means the
// run is drawn in this process.
int workersFor(const Options& o, const FrameRun& run);

// drawFrames with that many workers (see there). The calling process must have no GL
// context: the workers are forked from it.
bool drawFramesInWorkers(const Options& o, const FrameRun& run, int workers,
                         const FrameSink& sink, const std::function<bool()>& ready);
