// A run drawn by worker processes in parallel (--jobs N), its frames handed back in order.
#pragma once

#include <functional>

#include "capture/capture_frames.h"

// Sets run.workers: o.jobs, at most one per chunk of frames and no more than the memory
// available holds beside the run's encoder (capture_memory.h); 1 means the run is drawn
// in this process. An explicit --jobs that is lowered says so in one line, and so does
// an encoder given fewer threads to fit. False after a line when not even one process
// fits.
bool chooseWorkersFor(const Options& o, FrameRun& run);

// drawFrames with that many workers (see there). The calling process must have no GL
// context: the workers are forked from it.
bool drawFramesInWorkers(const Options& o, const FrameRun& run, int workers,
                         const FrameSink& sink, const std::function<bool()>& ready);
