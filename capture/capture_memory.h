// How many workers a run can afford: the memory each process of a run takes at a frame
// size, measured on Mesa's llvmpipe and ffmpeg 5.1 (bench/bench_capture_memory.sh), and
// the memory the machine has available. A run never plans more than three quarters of
// what is available.
#pragma once

#include <cstddef>
#include <cstdint>

// The encoder of a video, whose memory grows with the frame size and its threads.
enum class Encoder { none, x264, svtav1 };

// What one run needs besides its workers' count.
struct RunNeeds {
    int width = 640;
    int height = 480;
    size_t ringBytes = 0;     // one worker's frames in memory shared with the capture
    size_t captureBytes = 0;  // what the capture itself holds beyond its start (sound,
                              // thumbnails)
    Encoder encoder = Encoder::none;
};

// The measured figures, in bytes: a process that draws at that size (a worker without
// its ring, the checkpoint pass, or the capture drawing alone), the capture's own start,
// the encoder with threads threads (0: its own choice), fed yuv420p frames
// by workers or RGB frames by one process.
size_t rendererBytes(int width, int height);
size_t captureBaseBytes();
size_t encoderBytes(Encoder encoder, int width, int height, int threads, bool rgbFrames);
// The address space (virtual memory) a process drawing at that size takes with that many
// of Mesa's rasteriser threads: each starts two threads, each with its stack and its own
// malloc arena (measured with Mesa 22.3: about 360 MB with none at 640x480, 150 MB more
// a thread).
size_t drawingAddressSpace(int width, int height, int rasterizers);
// The address-space limit (RLIMIT_AS, ulimit -v) of this process and those it starts; 0
// when there is none.
size_t addressSpaceLimit();
// The most rasteriser threads a process drawing at that size with mapped bytes mapped
// besides keeps within limit; -1 when not even none does.
int rasterizersWithin(size_t limit, int width, int height, size_t mapped);
// x264's own choice of threads: one and a half per CPU it may run on.
int encoderAutoThreads();

struct WorkerChoice {
    int workers = 1;         // 1: the run is drawn in the capture's own process
    int encoderThreads = 0;  // 0: the encoder's own choice
    bool fits = true;        // false: even one process and a one-thread encoder exceed
                             // everything available
    size_t plannedBytes = 0; // what the chosen run takes, by the figures
    size_t budgetBytes = 0;  // three quarters of what is available
    size_t workerBytes = 0;  // one worker with its ring
    size_t encoderBytes = 0; // the encoder as chosen
};

// The most workers, up to wanted, whose run fits in available bytes. When not even two
// workers fit beside the encoder at its own choice of threads, the encoder is given
// threads (at most autoThreads) to fill half the budget and the workers the rest.
WorkerChoice chooseWorkers(const RunNeeds& needs, int wanted, size_t available,
                           int autoThreads);

// MemAvailable of /proc/meminfo, or the room left under the memory limits of the
// process's control group and every group above it when that is smaller (cgroup v1's
// memory.limit_in_bytes, v2's memory.max); VELMORA_CAPTURE_MEMORY (bytes, or a
// number with K, M or G; anything else is ignored) replaces it. 0 when nothing says.
size_t availableMemory();

// The kernel's count of processes its out-of-memory killer ended, remembered at the start
// of a run; then, for a process of the run killed by SIGKILL, ", likely for want of
// memory (...)" when that count has grown since, else "".
void rememberOutOfMemoryKills();
const char* likelyOutOfMemory();
// For a process of the run that crashed: ", perhaps for want of address space (...)"
// under an address-space limit (RLIMIT_AS), where Mesa and libraries fail that way, else "".
const char* addressSpaceNote();
