// A run drawn in this process or by workers.
#include "capture/capture_run.h"

#include <cerrno>
#include <cstring>

#include "capture/capture_log.h"
#include "capture/capture_loop.h"
#include "capture/capture_workers.h"

bool drawFrames(const FrameRun& run, const RunProcesses& processes, const char* label,
                EncoderCost encoder, const FrameSink& sink) {
    if (processes.workers <= 1) return drawFramesInThisProcess(run, label, encoder, sink);
    machineShare();  // measured before the workers start
    WorkersOutcome outcome = drawFramesInWorkers(run, processes.workers, processes.rasterizers,
                                                 label, encoder, sink);
    // Only noneStarted falls through to drawing here. A run that failed after workers started is
    // not repeated, as sink may already have taken frames from it.
    if (outcome != WorkersOutcome::noneStarted) return outcome == WorkersOutcome::done;
    // errno still has to be the one drawFramesInWorkers left, so no other call may come between.
    say("cannot start a worker process (%s): the run is drawn in this one",
        std::strerror(errno));
    return drawFramesInThisProcess(run, label, encoder, sink);
}
