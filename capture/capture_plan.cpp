// The plan of a run drawn by workers.
#include "capture/capture_plan.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/capture_gl.h"
#include "capture/capture_log.h"
#include "capture/capture_tasks.h"
#include "capture/capture_yuv.h"
#include "process/threads.h"
#include "show/frame_times.h"
#include "show/history.h"

namespace {

// A chunk is about this many bytes of frames (fewer frames to a chunk at larger sizes);
// each chunk costs its warm-up frames and one restore. A worker's ring holds three
// chunks, so that a worker can draw on while this process waits for the chunks of the
// others before its own (docs/benchmarks.md, "What chose the capture's settings").
constexpr size_t ringBytes = 32u << 20;
constexpr int ringChunks = 3;
constexpr int mostChunkFrames = 30;
constexpr int fewestChunkFrames = 4;

// "850 MB", "4.2 GB".
std::string megabytes(size_t bytes) {
    char text[32];
    if (bytes >= (size_t)1 << 30) {
        std::snprintf(text, sizeof text, "%.1f GB", (double)bytes / (double)(1u << 30));
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", (double)bytes / (double)(1u << 20));
    }
    return text;
}

size_t rgbBytes(int w, int h) {
    return (size_t)w * (size_t)h * 3;
}

// "--jobs 8 lowered to 3" for a --jobs given, else "3 workers, not 8" (the CPUs chose).
std::string fewerWorkers(const WorkerRequest& request, int wanted, int workers) {
    if (request.jobsGiven) {
        return "--jobs " + std::to_string(request.jobs) + " lowered to " +
               std::to_string(workers);
    }
    return (workers == 1 ? std::string("one process") : std::to_string(workers) + " workers") +
           ", not " + std::to_string(wanted) + " workers";
}

// The rasteriser threads workers draw with by default, or those LP_NUM_THREADS gives.
int rasterizersOf(int workers) {
    const char* given = std::getenv("LP_NUM_THREADS");
    if (given == nullptr || *given == '\0') return workerRasterizers(workers);
    return std::clamp(std::atoi(given), 0, RASTERIZER_MAX_THREADS);
}

}  // namespace

int Plan::ringFrames() const {
    return ringChunks * chunkFrames;
}

Plan makePlan(const FrameRun& run) {
    Plan plan;
    size_t frames = ringBytes / rgbBytes(run.width, run.height);
    plan.chunkFrames = (int)std::clamp<size_t>(frames, fewestChunkFrames, mostChunkFrames);
    int64_t firstHistory = -1;
    for (int64_t k = 0; k <= run.last; k++) {
        if (firstHistory < 0 && historyFrame((int)frameTime(k, run.fps))) firstHistory = k;
        if (!run.wanted[k]) continue;
        Chunk* c = plan.chunks.empty() ? nullptr : &plan.chunks.back();
        if (c != nullptr && c->last == k - 1 && c->last - c->first + 1 < plan.chunkFrames) {
            c->last = k;
        } else {
            plan.chunks.push_back({firstWarmUpFrame(k), k, k});
        }
    }
    for (const Chunk& c : plan.chunks) {
        if (firstHistory >= 0 && c.from > firstHistory) plan.checkpoints = true;
    }
    return plan;
}

// The RGB rows, their yuv420p frame, or a PNG of them (stored deflate blocks at worst,
// and libpng's chunk headers).
size_t slotBytesFor(int w, int h, FrameFormat format) {
    size_t raw = rgbBytes(w, h);
    if (format == FrameFormat::rgb) return raw;
    if (format == FrameFormat::yuv420) return yuv420Bytes(w, h);
    return raw + (size_t)h + raw / 64 + 65536;
}

bool chooseWorkersFor(const FrameRun& run, const WorkerRequest& request,
                      RunProcesses& chosen) {
    Plan plan = makePlan(run);
    int wanted = (int)std::min<size_t>((size_t)std::max(1, request.jobs), plan.chunks.size());
    // A video's frames reach its encoder from workers as yuv420p.
    FrameFormat format = request.encoder != Encoder::none ? FrameFormat::yuv420 : run.format;
    RunNeeds needs;
    needs.width = run.width;
    needs.height = run.height;
    needs.ringBytes = slotBytesFor(run.width, run.height, format) * (size_t)plan.ringFrames();
    needs.captureBytes = request.heldBytes;
    needs.encoder = request.encoder;
    size_t available = availableMemory();
    WorkerChoice c = chooseWorkers(needs, wanted, available, encoderAutoThreads());
    std::string size = std::to_string(run.width) + "x" + std::to_string(run.height);
    std::string encoder = request.encoder == Encoder::none
                              ? std::string()
                              : "ffmpeg about " + megabytes(c.encoderBytes);
    if (!c.fits) {
        say("%s at %s: the run needs about %s of memory%s%s%s, more than the %s available",
            request.label, size.c_str(), megabytes(c.plannedBytes).c_str(),
            encoder.empty() ? "" : " (", encoder.c_str(), encoder.empty() ? "" : ")",
            megabytes(available).c_str());
        return false;
    }
    if (request.jobsGiven && c.workers < wanted) {
        say("--jobs %d lowered to %d: a worker at %s takes about %s%s%s, and a run uses at most "
            "%s (three quarters of the %s of memory available)",
            request.jobs, c.workers, size.c_str(), megabytes(c.workerBytes).c_str(),
            encoder.empty() ? "" : " and ", encoder.c_str(),
            megabytes(c.budgetBytes).c_str(), megabytes(available).c_str());
    }
    if (c.encoderThreads > 0) {
        say("ffmpeg encodes with %d thread%s (about %s at %s) so that the video fits in the "
            "%s of memory available",
            c.encoderThreads, c.encoderThreads == 1 ? "" : "s",
            megabytes(c.encoderBytes).c_str(), size.c_str(), megabytes(available).c_str());
    }
    // Six pipe ends a worker while they start, and what the run has open besides.
    int workers = c.workers;
    if (workers > 1) {
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        rlim_t needed = (rlim_t)workers * 6 + 64;
        if (files.rlim_cur < needed) {
            files.rlim_cur = std::min(needed, files.rlim_max);
            setrlimit(RLIMIT_NOFILE, &files);
        }
        if (files.rlim_cur < needed) {
            int fitting = std::max(1, (int)((files.rlim_cur - std::min<rlim_t>(files.rlim_cur, 64)) / 6));
            say("%s: each worker needs six open files and %d may be open",
                fewerWorkers(request, workers, fitting).c_str(), (int)files.rlim_cur);
            workers = fitting;
        }
    }
    // The threads and processes the workers (or this process), the checkpoint pass, the
    // encoder and the sound's mixer (a few threads in this process) start, tried now.
    // Under a limit the encoder gets one thread, the workers fit in what is left.
    chosen.rasterizers = -1;
    int encoderThreads = c.encoderThreads;
    bool svtav1 = request.encoder == Encoder::svtav1;
    int drawing = workers > 1 ? workers * tasksPerDrawingProcess(rasterizersOf(workers)) +
                                    (plan.checkpoints ? tasksPerDrawingProcess(0) : 0)
                              : tasksPerDrawingProcess(rasterizersOf(1)) - 1;
    int reserved = request.encoder == Encoder::none ? 0 : encoderTasks(svtav1, 0) + 4;
    int needed = drawing + reserved;
    // One process alone fits Mesa's threads when it creates its context (capture_gl).
    bool alone = workers <= 1 && request.encoder == Encoder::none;
    int room = alone ? needed : startableThreads(needed);
    // The probe tries 256 at the most: a room that large is no limit to fit in.
    if (room < std::min(needed, 256)) {
        std::string how;
        if (request.encoder != Encoder::none) {
            encoderThreads = 1;
            reserved = encoderTasks(svtav1, 1) + 4;
        }
        // SVT-AV1, like llvmpipe, waits for ever for threads it could not start.
        if (svtav1 && room < reserved + 1) {
            say("%s at %s: SVT-AV1 (webm) needs about %d threads even at one processor and "
                "only %d more processes and threads can be started (a process or thread "
                "limit); an .mp4 or .mkv needs a few",
                request.label, size.c_str(), reserved, room);
            return false;
        }
        if (workers > 1) {
            TaskFit fit = fitWorkers(workers, rasterizersOf(workers), plan.checkpoints,
                                     reserved, room);
            if (fit.workers != workers) {
                how = fewerWorkers(request, workers, fit.workers);
            } else {
                how = std::to_string(workers) + " workers";
            }
            if (fit.limited && fit.workers > 1) {
                how += ", each drawing on one thread (LP_NUM_THREADS=0)";
                chosen.rasterizers = fit.rasterizers;
            }
            workers = fit.workers;
        } else {
            how = "one process";
        }
        if (request.encoder != Encoder::none) how += ", ffmpeg encoding on one thread";
        say("%s: only %d more processes and threads can be started (a process or thread "
            "limit)",
            how.c_str(), room);
        threadLimitSaid = true;
    }
    // Under an address-space limit, which each process has alone: Mesa's threads (and
    // with workers, the rings every worker maps) within it, else fewer workers.
    size_t addressSpace = addressSpaceLimit();
    if (addressSpace != 0) {
        auto within = [&](int n) {
            return rasterizersWithin(addressSpace, run.width, run.height,
                                     n > 1 ? needs.ringBytes * (size_t)n : 0);
        };
        int fitting = workers;
        while (fitting > 1 && within(fitting) < 0) fitting--;
        int rasterizers = within(fitting);
        int current = fitting > 1 ? (chosen.rasterizers >= 0 ? chosen.rasterizers
                                                              : rasterizersOf(fitting))
                                  : rasterizersOf(1);
        std::string limit = megabytes(addressSpace);
        if (rasterizers < 0) {
            say("%s at %s: a process drawing it needs about %s of address space, more than "
                "the %s the address-space limit (ulimit -v) allows",
                request.label, size.c_str(),
                megabytes(drawingAddressSpace(run.width, run.height, 0)).c_str(),
                limit.c_str());
            return false;
        }
        bool given = std::getenv("LP_NUM_THREADS") != nullptr;
        if (fitting < workers || (rasterizers < current && !given)) {
            std::string how = fitting < workers ? fewerWorkers(request, workers, fitting)
                                                : fitting > 1 ? std::to_string(fitting) + " workers"
                                                              : std::string("one process");
            if (!given) {
                rasterizers = std::min(rasterizers, current);
                how += ", drawing with LP_NUM_THREADS=" + std::to_string(rasterizers);
                if (fitting > 1) {
                    chosen.rasterizers = rasterizers;
                } else {
                    setenv("LP_NUM_THREADS", std::to_string(rasterizers).c_str(), 1);
                }
            }
            say("%s: the address-space limit (ulimit -v) of %s holds no more", how.c_str(),
                limit.c_str());
            workers = fitting;
        }
    }
    chosen.workers = workers;
    chosen.encoderThreads = encoderThreads;
    return true;
}
