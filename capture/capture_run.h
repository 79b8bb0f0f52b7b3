// A run drawn, in this process or by workers: what every mode but --bench calls.
#pragma once

#include "capture/capture_estimate.h"
#include "capture/capture_frames.h"
#include "capture/capture_plan.h"

// Draws the run and hands every wanted frame to sink in frame order, with the processes
// chooseWorkersFor chose (capture_plan): with 1 in this process (capture_loop), else in
// worker processes (capture_workers), or in this one when none of them can start. label names the run in the progress line; encoder
// is what the frames' encoder costs, for the estimate. Either way no GL context is left
// current. False after a message when the run failed or the sink stopped it.
bool drawFrames(const FrameRun& run, const RunProcesses& processes, const char* label,
                EncoderCost encoder, const FrameSink& sink);
