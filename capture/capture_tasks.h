// The threads and processes a run may start. Under a process or thread limit (an
// ordinary user's RLIMIT_NPROC, a pids control group as containers set) a fork fails and
// Mesa's llvmpipe waits for ever for rasteriser threads it could not start; with
// LP_NUM_THREADS=0 it draws on the calling thread and starts none, and the pictures are
// the same with any number of threads.
#pragma once

// Mesa's rasteriser threads each of that many workers draws with by default: three per
// CPU's share (capture_workers).
int workerRasterizers(int workers);

// What a drawing process starts: itself (when forked), Mesa's shader cache thread and two
// threads per rasteriser thread.
constexpr int tasksPerDrawingProcess(int rasterizers) {
    return 2 + 2 * rasterizers;
}

// The workers a run of workers (more than one, each with rasterizers threads; the
// checkpoint pass when there is one with none) can have when only room tasks can be
// started and reserved of them go to others (the encoder, the sound): either all wanted
// as they are, or, when they do not fit, as many as fit with none (0 or 1: the run is
// drawn in the capture's own process).
struct TaskFit {
    bool limited = false;  // they did not all fit
    int workers = 0;
    int rasterizers = 0;   // each worker's LP_NUM_THREADS when limited
};
TaskFit fitWorkers(int wanted, int rasterizers, bool checkpointPass, int reserved, int room);

// The tasks of an ffmpeg encoding one video with threads threads (0: its own choice,
// about five a CPU with x264, thirty with SVT-AV1; with one, x264 takes 3, SVT-AV1 94:
// measured with ffmpeg 5.1).
int encoderTasks(bool svtav1, int threads);
