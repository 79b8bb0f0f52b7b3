// A run drawn by worker processes in parallel (--jobs N), its frames handed back in order.
#pragma once

#include "capture/capture_estimate.h"
#include "capture/capture_frames.h"

// The run drawn by that many workers (more than one), its wanted frames handed to sink in
// frame order: the workers are started, sink.ready() runs while they begin, then their
// frames are received. label and encoder go to the progress line (capture_progress).
// The calling process must have no GL context: the workers are forked from it. False
// after a message when the run failed or a sink call stopped it.
bool drawFramesInWorkers(const FrameRun& run, int workers, const char* label,
                         EncoderCost encoder, const FrameSink& sink);
