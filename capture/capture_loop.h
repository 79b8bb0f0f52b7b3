// A run drawn in this process, frame by frame in order (--jobs 1).
#pragma once

#include "capture/capture_estimate.h"
#include "capture/capture_frames.h"

// The run drawn here, its wanted frames handed to sink in frame order: sink.ready() runs
// first, then the frames are drawn with a context of this run's own, destroyed at the
// end. label and encoder go to the progress line (capture_progress). False after a
// message when the run failed or a sink call stopped it.
bool drawFramesInThisProcess(const FrameRun& run, const char* label, EncoderCost encoder,
                             const FrameSink& sink);
