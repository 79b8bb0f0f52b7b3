// --jobs: a run drawn by worker processes, its frames handed to the sink in order.
//
// The wanted frames are cut into chunks dealt round-robin (capture_plan). Each worker
// is a process of its own, forked before any GL context exists (llvmpipe's threads do
// not survive a fork), with its own OSMesa context and the show's start-up. Before each
// chunk it draws the warm-up frames before it into the one-pixel framebuffer, as a
// single process does before any picture, for the GL state they leave (show/history.h).
//
// What frames remember (show/checkpoint.h) comes from one more process, the checkpoint
// pass: after the start-up it runs only the scenes that remember earlier frames, frame
// by frame in order and with their vertices discarded, and sends the show's state at the
// first frame of each chunk to the worker that draws it, which restores it before that
// frame. Every chunk therefore starts from the state one process drawing every frame
// would have there, however the frames are split.
//
// Frames come back through shared memory: each worker owns a ring of frame slots mapped
// before the fork. It announces a filled slot on its note pipe (frame number, size);
// this process, taking the chunks in order, hands that slot to the sink and returns it
// on the worker's slot pipe (sink.heldFrames frames later, for a sink that reads the bytes
// after its call). A worker whose ring is full waits, so memory stays bounded and a slow
// encoder slows the workers down. A pipe that ends early means that the process at its
// other end has died.
#include "capture/capture_workers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_cleanup.h"
#include "capture/capture_clock.h"
#include "capture/capture_files.h"
#include "capture/capture_gl.h"
#include "capture/capture_log.h"
#include "capture/capture_memory.h"
#include "capture/capture_plan.h"
#include "capture/capture_progress.h"
#include "capture/capture_tasks.h"
#include "show/checkpoint.h"
#include "show/frame.h"
#include "show/frame_times.h"

namespace {

// Exit statuses of the helpers beyond 0 and 1 (failed, after saying why): the pipe
// from upstream ended, so another process failed first.
constexpr int upstreamEnded = 3;

// A filled slot, worker to this process.
struct FrameNote {
    int64_t frame;
    uint32_t slot;
    uint32_t size;
};

// The show's state at the start of a chunk, checkpoint pass to worker: this header, then
// the state's bytes (show/checkpoint.h).
struct StateHeader {
    int64_t chunk;
    uint64_t size;
};

// Far more than the show's state (under 1 MB): a header beyond it is not ours.
constexpr uint64_t mostStateBytes = 256u << 20;

bool sendState(int fd, int64_t chunk, const StateBytes& state) {
    StateHeader h = {chunk, state.bytes.size()};
    return writeAll(fd, &h, sizeof h) && writeAll(fd, state.bytes.data(), state.bytes.size());
}

bool receiveState(int fd, int64_t chunk, StateBytes& state) {
    StateHeader h;
    if (!readAll(fd, &h, sizeof h) || h.chunk != chunk || h.size > mostStateBytes) return false;
    state.bytes.resize((size_t)h.size);
    return readAll(fd, state.bytes.data(), state.bytes.size());
}

// The pipes of one worker; -1 where closed.
struct WorkerPipes {
    int notes[2] = {-1, -1};   // worker writes FrameNotes
    int slots[2] = {-1, -1};   // this process returns slot numbers
    int states[2] = {-1, -1};  // checkpoint pass writes states
};

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// In a child: every pipe end closed except the ones listed, so that a pipe ends as soon
// as the process that writes into it dies.
void keepOnly(std::vector<WorkerPipes>& pipes, const std::vector<int*>& keep) {
    for (WorkerPipes& p : pipes) {
        for (int* fd : {&p.notes[0], &p.notes[1], &p.slots[0], &p.slots[1], &p.states[0],
                        &p.states[1]}) {
            if (std::find(keep.begin(), keep.end(), fd) == keep.end()) closeFd(*fd);
        }
    }
}

// A freshly forked helper: dies with the capture, and starts only if the capture lives.
// An interrupt ends it quietly (it owns no files; the capture reports the interrupt),
// unless the capture was started with it ignored (forkChild).
void becomeHelper(pid_t capture) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != capture) _exit(upstreamEnded);
}

[[noreturn]] void runCheckpointPass(const FrameRun& run, const Plan& plan, int workers,
                                    const std::vector<WorkerPipes>& pipes) {
    // It draws into one pixel: Mesa's rasteriser threads would have nothing to do.
    if (std::getenv("LP_NUM_THREADS") == nullptr) setenv("LP_NUM_THREADS", "0", 1);
    if (!createContext(run.width, run.height)) _exit(1);
    startShow(captureStart);
    discardVertices = true;
    drawIntoOnePixel();
    StateBytes state;
    int64_t next = 0;  // the next frame to replay
    for (size_t c = 0; c < plan.chunks.size(); c++) {
        for (; next < plan.chunks[c].from; next++) {
            renderRememberingScenes((int)frameTime(next, run.fps));
        }
        saveShowState(state);
        if (!sendState(pipes[c % (size_t)workers].states[1], (int64_t)c, state)) {
            _exit(upstreamEnded);
        }
    }
    _exit(0);
}

// Workers draw ahead of the one process that takes their frames in order (the encoder,
// or this one writing files), which is then the limit. Two settings let it have the
// CPUs whenever it can run. The workers run as SCHED_IDLE, taking only the CPU time
// nothing else wants (where that is refused, at the lowest priority): at a nice level
// x264 lost CPUs to them at the wrong moments. And llvmpipe, which gives every context
// one rasteriser thread per CPU, gets three per CPU's share of workers (under a process
// or thread limit, what the plan gave: rasterizers >= 0); a count the user sets is kept.
// Neither changes a pixel (docs/benchmarks.md, "What chose the capture's settings").
void shareTheMachine(int workers, int rasterizers) {
    sched_param idle{};
    if (sched_setscheduler(0, SCHED_IDLE, &idle) != 0) setpriority(PRIO_PROCESS, 0, 19);
    if (std::getenv("LP_NUM_THREADS") != nullptr) return;
    setenv("LP_NUM_THREADS", std::to_string(rasterizers >= 0 ? rasterizers
                                            : workerRasterizers(workers)).c_str(), 1);
}

// A worker first waits for the number of workers that started, among which the chunks
// are dealt.
[[noreturn]] void runWorker(const FrameRun& run, const Plan& plan, int rasterizers,
                            int index, const WorkerPipes& pipes, uint8_t* ring,
                            size_t slotBytes) {
    int32_t workers = 0;
    if (!readAll(pipes.slots[0], &workers, sizeof workers) || workers <= index) {
        _exit(upstreamEnded);
    }
    shareTheMachine(workers, rasterizers);
    if (!createContext(run.width, run.height)) _exit(1);
    startShow(captureStart);
    StateBytes state;
    FrameBytes bytes;
    int freeSlots = plan.ringFrames();
    uint32_t slot = 0;
    for (size_t c = (size_t)index; c < plan.chunks.size(); c += (size_t)workers) {
        const Chunk& chunk = plan.chunks[c];
        if (plan.checkpoints) {
            if (!receiveState(pipes.states[0], (int64_t)c, state)) _exit(upstreamEnded);
            if (!restoreShowState(state)) {
                say("the checkpoint of chunk %zu is not a state of this show", c);
                _exit(1);
            }
        }
        for (int64_t k = chunk.from; k <= chunk.last; k++) {
            FrameKind kind = k < chunk.first ? FrameKind::unseen : FrameKind::picture;
            const std::vector<uint8_t>* out = nullptr;
            int t = (int)frameTime(k, run.fps);
            if (!stepFrame(run.width, run.height, t, kind, run.format, bytes, &out)) _exit(1);
            if (out == nullptr) continue;
            if (out->size() > slotBytes) {
                say("frame %" PRId64 " takes %zu bytes, more than its slot of %zu", k,
                    out->size(), slotBytes);
                _exit(1);
            }
            if (freeSlots == 0) {
                uint32_t returned = 0;
                if (!readAll(pipes.slots[0], &returned, sizeof returned)) _exit(upstreamEnded);
                freeSlots++;
            }
            freeSlots--;
            std::memcpy(ring + (size_t)slot * slotBytes, out->data(), out->size());
            FrameNote note = {k, slot, (uint32_t)out->size()};
            if (!writeAll(pipes.notes[1], &note, sizeof note)) _exit(upstreamEnded);
            slot = (slot + 1) % (uint32_t)plan.ringFrames();
        }
    }
    _exit(0);
}

// A helper process this one waits for.
struct Helper {
    pid_t pid = -1;
    const char* name = "";
    int number = 0;  // workers from 1
    bool reaped = false;
    int status = 0;
};

void reap(Helper& h) {
    if (h.reaped) return;
    if (!reapChild(h.pid, h.status)) h.status = W_EXITCODE(1, 0);
    h.reaped = true;
}

// True when the helper ended with status 0. Otherwise says how it ended, unless it
// failed after saying why itself (status 1) or because its upstream pipe ended (another
// process failed first).
bool endedWell(const Helper& h) {
    if (WIFEXITED(h.status) && WEXITSTATUS(h.status) == 0) return true;
    if (WIFSIGNALED(h.status)) {
        int sig = WTERMSIG(h.status);
        say("%s%s%.0d was killed by signal %d (%s)%s", h.name, h.number > 0 ? " " : "",
            h.number, sig, strsignal(sig),
            sig == SIGKILL ? likelyOutOfMemory() : addressSpaceNote());
    } else if (WIFEXITED(h.status) && WEXITSTATUS(h.status) != 1 &&
               WEXITSTATUS(h.status) != upstreamEnded) {
        say("%s%s%.0d ended with status %d", h.name, h.number > 0 ? " " : "", h.number,
            WEXITSTATUS(h.status));
    }
    return false;
}

bool upstreamFailed(const Helper& h) {
    return WIFEXITED(h.status) && WEXITSTATUS(h.status) == upstreamEnded;
}

}  // namespace

WorkersOutcome drawFramesInWorkers(const FrameRun& run, int workers, int rasterizers,
                                   const char* label, EncoderCost encoder,
                                   const FrameSink& sink) {
    Plan plan = makePlan(run);
    if (sink.heldFrames < 0 || sink.heldFrames >= plan.ringFrames()) {
        say("a sink that holds %d frames needs more than a ring of %d", sink.heldFrames,
            plan.ringFrames());
        return WorkersOutcome::failed;
    }
    size_t slotBytes = slotBytesFor(run.width, run.height, run.format);
    size_t workerBytes = slotBytes * (size_t)plan.ringFrames();
    size_t mapBytes = workerBytes * (size_t)workers;
    // Pages are taken only where frames are written.
    void* map = mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) {
        say("cannot map %zu MB for the frames of %d workers: %s", mapBytes >> 20, workers,
            std::strerror(errno));
        return WorkersOutcome::failed;
    }
    auto* rings = (uint8_t*)map;

    std::vector<WorkerPipes> pipes((size_t)workers);
    for (WorkerPipes& p : pipes) {
        bool ok = pipe2(p.notes, O_CLOEXEC) == 0 && pipe2(p.slots, O_CLOEXEC) == 0 &&
                  (!plan.checkpoints || pipe2(p.states, O_CLOEXEC) == 0);
        if (!ok) {
            say("cannot make the pipes of %d workers: %s", workers, std::strerror(errno));
            keepOnly(pipes, {});
            munmap(map, mapBytes);
            return WorkersOutcome::failed;
        }
        // Room for a whole state, so that the checkpoint pass runs a chunk ahead.
        if (plan.checkpoints) fcntl(p.states[1], F_SETPIPE_SZ, 1 << 20);
    }

    std::vector<Helper> helpers;
    helpers.reserve((size_t)workers + 1);
    pid_t capture = getpid();
    std::fflush(nullptr);  // nothing buffered is written twice
    // The workers first, each waiting to learn how many started: a fork the system
    // refuses (a process limit) means fewer workers, not a failed run.
    int forkError = 0;
    for (int w = 0; w < workers; w++) {
        pid_t pid = forkChild(SIGKILL);
        if (pid == 0) {
            becomeHelper(capture);
            WorkerPipes& mine = pipes[(size_t)w];
            keepOnly(pipes, {&mine.notes[1], &mine.slots[0], &mine.states[0]});
            try {
                runWorker(run, plan, rasterizers, w, mine, rings + workerBytes * (size_t)w,
                          slotBytes);
            } catch (const std::bad_alloc&) {
                say("worker %d: out of memory%s", w + 1, addressSpaceNote());
                _exit(1);
            }
        }
        if (pid < 0) {
            forkError = errno;
            break;
        }
        helpers.push_back({pid, "worker", w + 1});
    }
    int started = (int)helpers.size();
    // The checkpoint pass, which deals its states among those that started.
    Helper* checkpointPass = nullptr;
    if (started > 0 && plan.checkpoints) {
        std::vector<WorkerPipes> dealt(pipes.begin(), pipes.begin() + started);
        pid_t pid = forkChild(SIGKILL);
        if (pid == 0) {
            becomeHelper(capture);
            std::vector<int*> keep;
            for (WorkerPipes& p : pipes) keep.push_back(&p.states[1]);
            keepOnly(pipes, keep);
            try {
                runCheckpointPass(run, plan, started, dealt);
            } catch (const std::bad_alloc&) {
                say("the checkpoint pass: out of memory%s", addressSpaceNote());
                _exit(1);
            }
        }
        if (pid > 0) {
            helpers.push_back({pid, "the checkpoint pass"});
            checkpointPass = &helpers.back();
        } else {
            forkError = errno;
            started = 0;
        }
    }
    for (int w = 0; w < (int)pipes.size(); w++) {
        WorkerPipes& p = pipes[(size_t)w];
        int32_t count = started;
        if (w < started) writeAll(p.slots[1], &count, sizeof count);
        closeFd(p.notes[1]);
        closeFd(p.slots[0]);
        closeFd(p.states[0]);
        closeFd(p.states[1]);
        if (w >= started) {
            closeFd(p.notes[0]);
            closeFd(p.slots[1]);
        }
    }
    if (started == 0) {
        // Told no count, the workers that did start end at once.
        for (Helper& h : helpers) reap(h);
        munmap(map, mapBytes);
        errno = forkError;
        return WorkersOutcome::noneStarted;
    }
    if (started < workers) {
        say("only %d of %d worker processes could be started (%s): the run goes on with %d",
            started, workers, std::strerror(forkError), started);
        workers = started;
        pipes.resize((size_t)started);
    }

    // One progress line for all: frames count as they arrive here, in order. The
    // estimate comes first, at once: what ready() does may take seconds.
    FrameProgress progress(label, run.width, run.height, workers, encoder);
    long total = 0;
    for (const Chunk& c : plan.chunks) {
        for (int64_t k = c.first; k <= c.last; k++, total++) {
            progress.plan((int)frameTime(k, run.fps), FrameKind::picture);
        }
    }
    progress.begin(total);
    bool ok = !sink.ready || sink.ready(workers);
    double previous = monotonicSeconds();
    Helper* dead = nullptr;  // the worker whose notes ended early
    // Slots the sink still reads, oldest first: a worker and its slot.
    std::deque<std::pair<size_t, uint32_t>> held;
    for (size_t c = 0; ok && c < plan.chunks.size(); c++) {
        size_t w = c % (size_t)workers;
        WorkerPipes& p = pipes[w];
        for (int64_t k = plan.chunks[c].first; ok && k <= plan.chunks[c].last; k++) {
            FrameNote note;
            if (!readAll(p.notes[0], &note, sizeof note)) {
                dead = &helpers[w];
                ok = false;
                break;
            }
            if (note.frame != k || note.slot >= (uint32_t)plan.ringFrames() ||
                note.size > slotBytes) {
                say("worker %zu sent frame %" PRId64 " in place of %" PRId64, w + 1,
                    note.frame, k);
                ok = false;
                break;
            }
            const uint8_t* data = rings + workerBytes * w + (size_t)note.slot * slotBytes;
            ok = sink.take(k, (int)frameTime(k, run.fps), data, note.size);
            // A worker that has sent its last frame may be gone already; one that died
            // early shows by its notes ending.
            held.emplace_back(w, note.slot);
            while (held.size() > (size_t)sink.heldFrames) {
                writeAll(pipes[held.front().first].slots[1], &held.front().second,
                         sizeof held.front().second);
                held.pop_front();
            }
            double now = monotonicSeconds();
            progress.step((int)frameTime(k, run.fps), FrameKind::picture, now - previous);
            previous = now;
        }
    }
    progress.finish();
    for (WorkerPipes& p : pipes) {
        closeFd(p.notes[0]);
        closeFd(p.slots[1]);
    }

    // The first to fail says why (or the checkpoint pass, when a worker lost it); the
    // others are stopped and reaped without a word.
    if (dead != nullptr) {
        reap(*dead);
        if (upstreamFailed(*dead) && checkpointPass != nullptr) {
            reap(*checkpointPass);
            if (endedWell(*checkpointPass)) say("%s %d lost the checkpoint pass", dead->name, dead->number);
        } else if (endedWell(*dead)) {
            say("%s %d stopped before its last frame", dead->name, dead->number);
        }
    }
    if (!ok) {
        for (Helper& h : helpers) {
            if (!h.reaped) kill(h.pid, SIGTERM);
        }
    }
    for (Helper& h : helpers) {
        bool silent = h.reaped || !ok;
        reap(h);
        if (!silent && !endedWell(h)) ok = false;
    }
    munmap(map, mapBytes);
    return ok ? WorkersOutcome::done : WorkersOutcome::failed;
}
