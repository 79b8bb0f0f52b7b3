// The estimate of a run's time.
#include "capture/capture_estimate.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double clearMs = 0.1;  // the base state and the clear of a frame
// A picture's read-back, its turn upside down and its conversion for the encoder, per
// 640x480 of it (docs/benchmarks.md, "What chose the capture's settings").
constexpr double pictureMs = 3.7;
// The CPU time of the rasteriser's work against its time in the table.
constexpr double finishCpus = 3.0;
// What a frame costs the workers of a whole-show run against the table's one process
// (docs/benchmarks.md, "What chose the capture's settings").
constexpr double workerCpuFactor = 1.7;

// The last scene drawing at t (0 when none does): it names the frame's class.
int lastScene(int t) {
    int last = 0;
    for (int s = 0; s < sceneCount; s++) {
        if (isInWindow(t, sceneTable[s].window)) last = s + 1;
    }
    return last;
}

}  // namespace

// How many CPUs other programs keep busy: the kernel's count of tasks ready to run (the
// mean of five readings 20 ms apart, less the one reading it), taken once, before this
// run's workers start. The workers take only the CPU time others leave.
double busyCpus() {
    static double busy = -1.0;
    if (busy >= 0.0) return busy;
    double sum = 0.0;
    int readings = 0;
    for (int i = 0; i < 5; i++) {
        if (i > 0) usleep(20000);
        FILE* f = std::fopen("/proc/loadavg", "r");
        if (f == nullptr) continue;
        double averages[3];
        long running = 0, tasks = 0;
        if (std::fscanf(f, "%lf %lf %lf %ld/%ld", &averages[0], &averages[1], &averages[2],
                        &running, &tasks) == 5) {
            sum += (double)(running - 1);
            readings++;
        }
        std::fclose(f);
    }
    busy = readings > 0 ? std::max(0.0, sum / readings) : 0.0;
    return busy;
}

FrameEstimate::FrameEstimate(int width, int height, int workerCount, EncoderCost cost)
    : workers(workerCount),
      encoder(cost),
      pixelScale((double)width * (double)height / (640.0 * 480.0)) {}

// One frame's share of the run's time: its drawing, spread over the workers that the
// CPUs left by other programs and the encoder can run at once, or the encoder's time for
// it when that is longer (the encoder takes the frames one after another).
double FrameEstimate::priorMs(int t, FrameKind kind, int scene) const {
    double render = clearMs, finish = 0.0;
    for (int s = 0; s < sceneCount; s++) {
        if (scene != 0 ? s + 1 != scene : !isInWindow(t, sceneTable[s].window)) continue;
        render += sceneCosts[s].renderMs;
        if (kind != FrameKind::unseen) finish += sceneCosts[s].finishMs * pixelScale;
    }
    if (kind != FrameKind::picture) return render + finish;  // only in one process
    double picture = pictureMs * pixelScale;
    if (workers == 1) return std::max(render + finish + picture, encoder.ms);
    // The table's rasteriser times are those of one process with a thread per CPU; in
    // CPU time, which is what workers share with the encoder, they cost more. A frame
    // takes the CPUs other programs leave for its drawing and its encoding, and at least
    // the encoder's own time for it, which comes from whole-show runs.
    double ms = (render + finish * finishCpus + picture) * workerCpuFactor;
    double cpus = (double)std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    double free = std::clamp(cpus - busyCpus(), 1.0, cpus);
    double parallel = std::min(free, (double)workers + encoder.cpus);
    return std::max((ms + encoder.ms * encoder.cpus) / parallel,
                    encoder.ms * std::max(1.0, encoder.cpus / free));
}

int FrameEstimate::classOf(int t, FrameKind kind, int scene) {
    return (scene != 0 ? scene : lastScene(t)) * 3 + (int)kind;
}

void FrameEstimate::plan(int t, FrameKind kind, int scene) {
    Class& c = classes[(size_t)classOf(t, kind, scene)];
    c.planned++;
    c.plannedPrior += priorMs(t, kind, scene);
}

void FrameEstimate::record(int t, FrameKind kind, double seconds, int scene) {
    Class& c = classes[(size_t)classOf(t, kind, scene)];
    c.done++;
    c.doneSeconds += seconds;
    c.donePrior += priorMs(t, kind, scene);
}

// Each class of frames measured often enough costs what it cost so far; the others what
// their scenes' costs predict, corrected by how this run compares with them: measured
// = a + b * predicted per frame, fitted over the classes measured (a is what every frame
// adds here: the read-back, the encoder or the PNG; b the machine's speed).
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
            double prior = c.plannedPrior / (double)c.planned;
            ms += (double)left * (a + b * prior);
        }
    }
    return ms / 1000.0;
}
