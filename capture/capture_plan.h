// How a run is split among worker processes (--jobs N): its wanted frames cut into
// chunks, the slots of a worker's ring, and how many workers the memory available
// affords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/capture_frames.h"
#include "capture/capture_memory.h"

// A chunk: frames from..first-1 drawn unseen for the GL state, first..last wanted.
struct Chunk {
    int64_t from;
    int64_t first;
    int64_t last;
};

// The wanted frames cut into chunks, runs of consecutive wanted frames of at most
// chunkFrames, dealt round-robin: worker w draws chunks w, w + n, w + 2n, ...
struct Plan {
    std::vector<Chunk> chunks;
    int chunkFrames = 0;
    bool checkpoints = false;  // some chunk starts after a frame that others remember

    int ringFrames() const;  // slots of a worker's ring
};

Plan makePlan(const FrameRun& run);

// The most bytes a w x h frame takes in a slot in format.
size_t slotBytesFor(int w, int h, FrameFormat format);

// What a mode asks of its run's processes.
struct WorkerRequest {
    const char* label = "";  // names the run in messages
    int jobs = 1;            // --jobs, or the CPUs
    bool jobsGiven = false;  // --jobs was given: lowering it is said
    Encoder encoder = Encoder::none;  // the video's, whose memory counts too
    size_t heldBytes = 0;    // what the mode keeps in the capture while it runs
};

// The processes a run is drawn with.
struct RunProcesses {
    int workers = 1;         // 1: the run is drawn in this process
    int encoderThreads = 0;  // 0: the encoder's own choice
    int rasterizers = -1;    // each worker's Mesa threads (-1: workerRasterizers)
};

// request.jobs workers at most, one per chunk of frames, no more than the memory
// available holds beside the run's encoder (capture_memory.h), the open files allow and
// the system lets the run start as threads and processes (capture_tasks.h: under a limit
// each worker then draws on one thread). Fewer workers than asked for (--jobs, or one per
// CPU) say so in one line naming what limited them, except where memory limits the
// workers nobody asked for; so does an encoder given fewer threads to fit. False after a
// line when not even one process fits.
bool chooseWorkersFor(const FrameRun& run, const WorkerRequest& request,
                      RunProcesses& chosen);
