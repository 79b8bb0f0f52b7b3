// The estimate of a run's time.
#include "capture/capture_estimate.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "capture/capture_clock.h"

namespace {

// The figures behind these constants: docs/benchmarks.md, "The capture's estimate".
constexpr double clearMs = 0.1;  // the base state and the clear of a frame
// In one process: a picture's read-back, its turn upside down and its conversion, per
// 640x480 of it.
constexpr double pictureMs = 3.7;
// What a frame costs a worker in CPU time: its scenes' work times renderCpus, and per
// 640x480 of picture (the pixels to the power pixelPower: larger frames cost less a
// pixel) the rasteriser's times finishCpus and the read-back and conversion.
constexpr double renderCpus = 2.7;
constexpr double finishCpus = 3.7;
constexpr double workerPictureMs = 2.3;
constexpr double pixelPower = 0.8;
// The checkpoint pass's CPU time for a frame of a scene that remembers frames, against
// the scene's render time in the table (it discards the vertices).
constexpr double checkpointFactor = 0.2;
// A process's start: the show's start-up and its context, in CPU seconds, the context's
// buffers per 640x480 of them.
constexpr double processStartSeconds = 0.25;
constexpr double contextSeconds = 0.05;
// The most CPUs one worker keeps busy: its scenes' work is one thread, the rasteriser's
// several.
constexpr double workerMostCpus = 2.0;
// The least share of the machine a run is taken to get, however busy the probe found it:
// SCHED_IDLE threads still run between the others' bursts.
constexpr double leastCpus = 0.5;
constexpr double leastShare = 0.05;
constexpr double threadsPower = 0.4;
// What the workers lose of the probes' CPUs over a run on a machine busy for threads at
// the normal priority, at most.
constexpr double busyLoss = 0.4;
// The threads of one process drawing frames that count: its scenes' work is one, and
// the rasteriser's wait for it.
constexpr double oneProcessThreads = 1.0;
// The frame rate of stills whose times show none: the show's.
constexpr double stillsFps = 60.0;

// The last scene drawing at t (0 when none does): it names the frame's class.
int lastScene(int t) {
    int last = 0;
    for (int s = 0; s < sceneCount; s++) {
        if (isInWindow(t, sceneTable[s].window)) last = s + 1;
    }
    return last;
}

double threadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// The first number in a file, or -1.
double readFirstNumber(const std::string& path, double* second = nullptr) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return -1.0;
    char word[64] = "";
    double value = -1.0;
    if (std::fscanf(f, "%63s", word) == 1 && std::strcmp(word, "max") != 0) {
        value = std::atof(word);
    }
    if (second != nullptr && std::fscanf(f, "%lf", second) != 1) *second = 0.0;
    std::fclose(f);
    return value;
}

// The smallest CPU quota of this process's control groups, in CPUs (0: none): version 2's
// cpu.max ("quota period") of the group and its ancestors, version 1's cfs quota.
double controlGroupCpus() {
    FILE* f = std::fopen("/proc/self/cgroup", "r");
    if (f == nullptr) return 0.0;
    char line[4096];
    double least = 0.0;
    auto consider = [&](double quota, double period) {
        double cpus = usableCpus(1L << 20, 1L << 20, quota, period);
        if (cpus < (double)(1L << 20) && (least == 0.0 || cpus < least)) least = cpus;
    };
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        size_t first = l.find(':'), second = l.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::string controllers = "," + l.substr(first + 1, second - first - 1) + ",";
        bool v2 = l.compare(0, 3, "0::") == 0;
        if (!v2 && controllers.find(",cpu,") == std::string::npos) continue;
        // The group and each of its ancestors: a quota anywhere on the way up holds.
        for (std::string dir = l.substr(second + 1);;) {
            if (dir == "/") dir.clear();
            if (v2) {
                double period = 0.0;
                double quota = readFirstNumber("/sys/fs/cgroup" + dir + "/cpu.max", &period);
                consider(quota, period);
            } else {
                std::string group = "/sys/fs/cgroup/cpu" + dir;
                consider(readFirstNumber(group + "/cpu.cfs_quota_us"),
                         readFirstNumber(group + "/cpu.cfs_period_us"));
            }
            if (dir.empty()) break;
            size_t parent = dir.rfind('/');
            dir = parent == std::string::npos ? std::string() : dir.substr(0, parent);
        }
    }
    std::fclose(f);
    return least;
}

// One thread of the probe: spins until end, then holds the CPU time it got.
struct ProbeThread {
    const std::atomic<bool>* go;
    double ms;
    bool idle;
    double got;
};

void* spin(void* arg) {
    auto* p = (ProbeThread*)arg;
    sched_param lowest{};
    if (p->idle) sched_setscheduler(0, SCHED_IDLE, &lowest);  // this thread only
    while (!p->go->load()) sched_yield();
    double end = monotonicSeconds() + p->ms / 1000.0;
    double before = threadCpuSeconds();
    while (monotonicSeconds() < end) {
    }
    p->got = threadCpuSeconds() - before;
    return nullptr;
}

// The CPU time threads of one kind get in ms, one thread per CPU, each spinning: the
// CPUs such threads have here now. Where fewer threads can be started (a limit on
// processes), those that started tell; where none can, -1.
double probe(int threads, bool idle, double ms) {
    std::atomic<bool> go{false};
    std::vector<ProbeThread> probes((size_t)threads, ProbeThread{&go, ms, idle, 0.0});
    std::vector<pthread_t> started;
    for (ProbeThread& p : probes) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, spin, &p) != 0) break;
        started.push_back(thread);
    }
    go = true;
    for (pthread_t thread : started) pthread_join(thread, nullptr);
    if (started.empty()) return -1.0;
    double sum = 0.0;
    for (size_t i = 0; i < started.size(); i++) sum += probes[i].got;
    return sum * 1000.0 / ms * (double)threads / (double)started.size();
}

}  // namespace

double usableCpus(long online, long affinity, double quota, double period) {
    double cpus = (double)std::max(1L, online);
    if (affinity > 0) cpus = std::min(cpus, (double)affinity);
    if (quota > 0.0 && period > 0.0) cpus = std::min(cpus, std::max(0.01, quota / period));
    return cpus;
}

const MachineShare& machineShare() {
    static MachineShare share;
    static bool measured = false;
    if (measured) return share;
    measured = true;
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t set;
    long affinity = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    double quota = controlGroupCpus();
    share.cpus = usableCpus(online, affinity, quota, quota > 0.0 ? 1.0 : 0.0);
    int threads = std::clamp((int)std::ceil(share.cpus), 1, 256);
    // A quota lets threads run on more CPUs than it pays for: no more than it. Without
    // a probe the machine is taken to be quiet.
    double normal = probe(threads, false, 60.0), idle = probe(threads, true, 60.0);
    share.normalCpus = normal < 0.0 ? share.cpus : std::min(share.cpus, normal);
    share.idleCpus = idle < 0.0 ? share.cpus : std::min(share.cpus, idle);
    return share;
}

FrameEstimate::FrameEstimate(int width, int height, int workerCount, EncoderCost cost,
                             MachineShare share)
    : workers(workerCount),
      encoder(cost),
      machine(share),
      pixelScale((double)width * (double)height / (640.0 * 480.0)) {}

// A thread of few gets more than one of the probe's thread per CPU: the scheduler puts
// it where the others leave most. Measured, a share per thread that grows as the threads'
// count to the power -threadsPower.
double FrameEstimate::normalShare(double threads) const {
    double cpus = std::max(1.0, machine.cpus);
    double perThread = machine.normalCpus / cpus;
    double more = std::pow(cpus / std::clamp(threads, 1.0, cpus), threadsPower);
    return std::clamp(perThread * more, leastShare, 1.0);
}

// The workers run at SCHED_IDLE: they get about what threads at that priority got in
// the probe, which a short probe finds too little or too much by the others' bursts,
// and at least the gaps between the bursts, which the normal probe sees better: the
// mean of the two, less what the encoder takes of it (all of its CPUs on a quiet
// machine). The busier the machine the less of it they keep over a run, and the more
// CPU time a frame takes there.
double FrameEstimate::workerCpus() const {
    double cpus = std::max(1.0, machine.cpus);
    double busy = std::clamp(1.0 - machine.normalCpus / cpus, 0.0, 1.0);
    double got = 0.5 * (machine.idleCpus + machine.normalCpus) * (1.0 - busyLoss * busy);
    double left = got * std::max(0.0, 1.0 - encoder.cpus * encoderShare() / cpus);
    return std::clamp(left, leastCpus, std::max(leastCpus, workerMostCpus * workers));
}

// One frame's drawing, spread over the CPUs the workers get, and its encoding (the
// encoder takes the frames one after another). In one process every frame is drawn in
// turn, at the share of a CPU a thread at the normal priority gets.
FrameEstimate::Cost FrameEstimate::frameCost(int t, FrameKind kind, int scene) const {
    double render = clearMs, finish = 0.0;
    for (int s = 0; s < sceneCount; s++) {
        if (scene != 0 ? s + 1 != scene : !isInWindow(t, sceneTable[s].window)) continue;
        render += sceneCosts[s].renderMs;
        if (kind != FrameKind::unseen) finish += sceneCosts[s].finishMs;
    }
    if (kind != FrameKind::picture) {
        return {(render + finish * pixelScale) / normalShare(oneProcessThreads), 0.0};
    }
    double encode = encoder.ms / encoderShare();
    if (workers == 1) {
        double ms = render + (finish + pictureMs) * pixelScale;
        return {ms / normalShare(oneProcessThreads), encode};
    }
    double ms = renderCpus * render +
                (finishCpus * finish + workerPictureMs) * std::pow(pixelScale, pixelPower);
    return {ms / workerCpus(), encode};
}

// The frame's share of the run's time, the longer of the two.
double FrameEstimate::priorMs(int t, FrameKind kind, int scene) const {
    Cost c = frameCost(t, kind, scene);
    return std::max(c.drawMs, c.encodeMs);
}

double FrameEstimate::startSeconds() const {
    double one = processStartSeconds + contextSeconds * pixelScale;
    if (workers == 1) return (one + encoder.startSeconds) / normalShare(oneProcessThreads);
    return std::max(one * std::max(1.0, workers / workerCpus()),
                    encoder.startSeconds / normalShare(1.0));
}

// With workers, the checkpoint pass replays every frame of a scene that remembers frames
// up to the last picture, in one process at the normal priority: the last pictures wait
// for it. The frame rate is the one the pictures' times show.
double FrameEstimate::checkpointSeconds() const {
    if (workers == 1 || planned == 0) return 0.0;
    double fps = spacingMs > 0 && spacingMs <= 100 ? 1000.0 / spacingMs : stillsFps;
    double ms = 0.0;
    for (double t = 0.0; t < (double)lastPlanned; t += 1000.0 / fps) {
        for (const Scene& s : sceneTable) {
            if (s.remembersFrames && isInWindow((int)t, s.window)) {
                ms += checkpointFactor * sceneCosts[&s - sceneTable].renderMs;
            }
        }
    }
    return ms / 1000.0 / normalShare(1.0);
}

double FrameEstimate::encoderShare() const {
    return normalShare(std::max(1.0, encoder.cpus));
}

int FrameEstimate::classOf(int t, FrameKind kind, int scene) {
    return (scene != 0 ? scene : lastScene(t)) * 3 + (int)kind;
}

void FrameEstimate::plan(int t, FrameKind kind, int scene) {
    if (planned > 0 && t > lastPlanned && (spacingMs == 0 || t - lastPlanned < spacingMs)) {
        spacingMs = t - lastPlanned;
    }
    lastPlanned = std::max(lastPlanned, t);
    planned++;
    pictures += kind == FrameKind::picture;
    checkpointCache = -1.0;
    Class& c = classes[(size_t)classOf(t, kind, scene)];
    c.planned++;
    Cost cost = frameCost(t, kind, scene);
    c.plannedDraw += cost.drawMs;
    c.plannedEncode += cost.encodeMs;
}

void FrameEstimate::record(int t, FrameKind kind, double seconds, int scene) {
    Class& c = classes[(size_t)classOf(t, kind, scene)];
    c.done++;
    c.doneSeconds += seconds;
    c.donePrior += priorMs(t, kind, scene);
    recorded++;
    elapsed += seconds;
}

// Each class of frames measured often enough costs what it cost so far; the others what
// their scenes' costs predict, corrected by how this run compares with them: measured
// = a + b * predicted per frame, fitted over the classes measured (a is what every frame
// adds here: the read-back, the encoder or the PNG; b the machine's speed). The last
// pictures come no sooner than the checkpoint pass reaches them; before the first frame
// the start-up comes on top, and what the encoder does after the last frame always does.
double FrameEstimate::secondsLeft() const {
    constexpr long enough = 3;
    double sw = 0, sp = 0, sm = 0, spp = 0, spm = 0;
    for (const Class& c : classes) {
        if (c.done < enough) continue;
        double w = (double)c.done, p = c.donePrior / w, m = c.doneSeconds * 1000.0 / w;
        sw += w;
        sp += w * p;
        sm += w * m;
        spp += w * p * p;
        spm += w * p * m;
    }
    // Nothing measured yet: the predicted costs as they stand.
    double a = 0.0, b = 1.0;
    if (sw > 0.0) {
        double meanP = sp / sw, meanM = sm / sw;
        double spread = spp / sw - meanP * meanP;
        if (spread > 0.01 * meanP * meanP) b = (spm / sw - meanP * meanM) / spread;
        if (spread <= 0.01 * meanP * meanP || b < 0.2 || b > 5.0) {
            // One kind of frame measured so far: take the machine to be as fast as the
            // table's, and the difference as what each frame adds.
            b = 1.0;
        }
        a = std::max(0.0, meanM - b * meanP);
    }
    double ms = 0.0;
    for (const Class& c : classes) {
        long left = c.planned - c.done;
        if (left <= 0) continue;
        if (c.done >= enough) {
            ms += (double)left * c.doneSeconds * 1000.0 / (double)c.done;
        } else {
            // The frames of a class go through the drawing and the encoder side by side:
            // the slower of the two over all of them sets the pace.
            double prior = std::max(c.plannedDraw, c.plannedEncode) / (double)c.planned;
            ms += (double)left * (a + b * prior);
        }
    }
    // The checkpoint pass runs from the start, beside the workers.
    if (checkpointCache < 0.0) checkpointCache = checkpointSeconds();
    double seconds = std::max(ms / 1000.0, checkpointCache - elapsed);
    if (recorded == 0) seconds += startSeconds();
    return seconds + encoder.endMs * (double)pictures / 1000.0;
}
