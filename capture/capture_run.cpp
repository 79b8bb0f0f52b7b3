// A run drawn in this process or by workers.
#include "capture/capture_run.h"

#include "capture/capture_loop.h"
#include "capture/capture_workers.h"

bool drawFrames(const FrameRun& run, int workers, const char* label, EncoderCost encoder,
                const FrameSink& sink) {
    if (workers <= 1) return drawFramesInThisProcess(run, label, encoder, sink);
    busyCpus();  // read before the workers start
    return drawFramesInWorkers(run, workers, label, encoder, sink);
}
