// A run drawn by worker processes in parallel (--jobs N), its frames handed back in order.
#pragma once

#include "capture/capture_estimate.h"
#include "capture/capture_frames.h"

enum class WorkersOutcome {
    done,
    failed,       // after a message
    noneStarted,  // no worker could be started (errno says why); nothing was drawn
};

// The run drawn by that many workers (more than one), its wanted frames handed to sink in
// frame order: the workers are started (fewer when the system refuses more, with a
// line), sink.ready() runs while they begin, then their frames are received. Each worker
// draws with rasterizers of Mesa's threads (LP_NUM_THREADS; -1: workerRasterizers), a
// count the user set kept. label and encoder go to the progress line
// (capture_progress). The calling process must have no GL context: the workers are
// forked from it.
WorkersOutcome drawFramesInWorkers(const FrameRun& run, int workers, int rasterizers,
                                   const char* label, EncoderCost encoder,
                                   const FrameSink& sink);
