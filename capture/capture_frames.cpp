// The frame schedule and the frame loop shared by every mode.
//
// Three scenes remember earlier frames: 9 and 12 move particle populations by the time
// since their previous frame and respawn them from frand, 11 draws from frand and
// continues the sequence of the show's copy of the C library's rand(). In one process
// every frame in which one of them draws is therefore rendered, in order, before any
// picture after it, even when only a later picture is wanted; those frames are drawn
// into a framebuffer of one pixel, so they cost their scenes' arithmetic and vertex
// work but hardly any pixels. (Workers get that state from a checkpoint pass instead:
// see capture_jobs.)
#include "capture/capture_frames.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/timing.h"
#include "draw/text.h"
#include "show/frame.h"
#include "show/history.h"
#include "capture/capture_files.h"
#include "capture/capture_gl.h"
#include "capture/capture_jobs.h"
#include "capture/capture_yuv.h"

bool framesBetween(const Options& o, int64_t& first, int64_t& last) {
    first = firstFrameAtOrAfter(o.fromMs, o.fps);
    last = firstFrameAtOrAfter(o.toMs, o.fps) - 1;
    if (last >= first) return true;
    say("no frame at %d frames/s lies in %d <= t < %d", o.fps, o.fromMs, o.toMs);
    return false;
}

const StartHooks captureStart = [] {
    StartHooks hooks;
    hooks.waitingFrameDrawn = [] { glFinish(); };
    return hooks;
}();

namespace {

constexpr double clearMs = 0.1;  // the base state and the clear of a frame
// A picture's read-back, its turn upside down and its conversion for the encoder, per
// 640x480 of it (2880x2160 took 44 ms a frame for the first two, 30 ms for the third).
constexpr double pictureMs = 3.7;
// The CPU time of the rasteriser's work against its time in the table.
constexpr double finishCpus = 3.0;
// What a frame cost the workers of whole-show runs (15 workers, 15 CPUs, frames alone)
// against the table's one process: 1.6 to 2.4 times as much (61 s, 78 s and 189 s at
// 640x480, 1280x960 and 2880x2160, where the table gave 25, 48 and 115 s).
constexpr double workerCpuFactor = 1.7;

// The last scene drawing at t (0 when none does): it names the frame's class.
int lastScene(int t) {
    int last = 0;
    for (int s = 0; s < sceneCount; s++) {
        if (isInWindow(t, sceneTable[s].window)) last = s + 1;
    }
    return last;
}

// Seconds, or minutes and seconds; an estimate from five minutes on in whole minutes
// (it is not better than that).
std::string duration(double seconds, bool estimate = true) {
    char text[32];
    if (seconds < 90.0) {
        std::snprintf(text, sizeof text, "%.0f s", seconds);
    } else if (estimate && seconds >= 300.0) {
        std::snprintf(text, sizeof text, "%ld min", std::lround(seconds / 60.0));
    } else {
        long s = std::lround(seconds);
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    }
    return text;
}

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

}  // namespace

// One frame's share of the run's time: its drawing, spread over the workers that the
// CPUs left by other programs and the encoder can run at once, or the encoder's time for
// it when that is longer (the encoder takes the frames one after another).
double FrameProgress::priorMs(int t, FrameKind kind, int scene) const {
    double render = clearMs, finish = 0.0;
    for (int s = 0; s < sceneCount; s++) {
        if (scene != 0 ? s + 1 != scene : !isInWindow(t, sceneTable[s].window)) continue;
        render += sceneCosts[s].renderMs;
        if (kind != FrameKind::unseen) finish += sceneCosts[s].finishMs * pixelScale;
    }
    if (kind != FrameKind::picture) return render + finish;  // only in one process
    double picture = pictureMs * pixelScale;
    if (workers == 1) return std::max(render + finish + picture, encoderMs);
    // The table's rasteriser times are those of one process with a thread per CPU; in
    // CPU time, which is what workers share with the encoder, they cost more. A frame
    // takes the CPUs other programs leave for its drawing and its encoding, and at least
    // the encoder's own time for it, which comes from whole-show runs.
    double ms = (render + finish * finishCpus + picture) * workerCpuFactor;
    double cpus = (double)std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    double free = std::clamp(cpus - busyCpus(), 1.0, cpus);
    double parallel = std::min(free, (double)workers + encoderCpus);
    return std::max((ms + encoderMs * encoderCpus) / parallel,
                    encoderMs * std::max(1.0, encoderCpus / free));
}

int FrameProgress::classOf(int t, FrameKind kind, int scene) {
    return (scene != 0 ? scene : lastScene(t)) * 3 + (int)kind;
}

void FrameProgress::plan(int t, FrameKind kind, int scene) {
    Class& c = classes[(size_t)classOf(t, kind, scene)];
    c.planned++;
    c.plannedPrior += priorMs(t, kind, scene);
    total++;
}

void FrameProgress::begin(const char* label, long pictureCount, int width, int height) {
    what = label;
    pictures = pictureCount;
    pixelScale = (double)width * (double)height / (640.0 * 480.0);
    terminal = isatty(STDERR_FILENO) != 0;
    started = lastShown = nowSeconds();
    std::fprintf(stderr, "%s: %s, about %s\n", what, counts(false).c_str(),
                 duration(secondsLeft()).c_str());
    std::fflush(stderr);
}

void FrameProgress::step(int t, FrameKind kind, double seconds, int scene) {
    Class& c = classes[(size_t)classOf(t, kind, scene)];
    c.done++;
    c.doneSeconds += seconds;
    c.donePrior += priorMs(t, kind, scene);
    done++;
    double now = nowSeconds();
    if (now - lastShown >= (terminal ? 0.25 : 10.0)) {
        show(now);
        lastShown = now;
    }
}

// Each class of frames measured often enough costs what it cost so far; the others what
// their scenes' costs predict, corrected by how this run compares with them: measured
// = a + b * predicted per frame, fitted over the classes measured (a is what every frame
// adds here: the read-back, the encoder or the PNG; b the machine's speed).
double FrameProgress::secondsLeft() const {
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

std::string FrameProgress::counts(bool finished) const {
    bool history = pictures != total;
    char text[96];
    if (finished) {
        std::snprintf(text, sizeof text, "%s%ld frames", history ? "drew " : "", total);
    } else if (done == 0) {
        std::snprintf(text, sizeof text, "%ld frames to draw", total);
    } else {
        std::snprintf(text, sizeof text, "%s%ld of %ld frames", history ? "drawn " : "", done,
                      total);
    }
    std::string out = text;
    if (history) {
        out += " for " + std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures");
    }
    return out;
}

void FrameProgress::show(double now) {
    double elapsed = now - started;
    std::fprintf(stderr, "%s%s: %s, %.1f frames/s, about %s left%s", terminal ? "\r" : "",
                 what, counts(false).c_str(), elapsed > 0.0 ? (double)done / elapsed : 0.0,
                 duration(secondsLeft()).c_str(), terminal ? "\033[K" : "\n");
    std::fflush(stderr);
    lineOpen = terminal;
}

void FrameProgress::finish() {
    double elapsed = nowSeconds() - started;
    std::fprintf(stderr, "%s%s: %s in %s%s\n", lineOpen ? "\r" : "", what,
                 done == total ? counts(true).c_str() : counts(false).c_str(),
                 duration(elapsed, false).c_str(), lineOpen ? "\033[K" : "");
    std::fflush(stderr);
    lineOpen = false;
}

namespace {

// The run drawn in this process, in order: frames a later picture depends on go into
// the one-pixel framebuffer (see the top of this file), wanted frames into the picture.
bool drawFramesHere(const Options& o, const FrameRun& run, const FrameSink& sink,
                    const std::function<bool()>& ready) {
    int64_t last = run.last;
    const std::vector<uint8_t>& wanted = run.wanted;
    std::vector<int> times((size_t)last + 1);
    for (int64_t k = 0; k <= last; k++) times[(size_t)k] = (int)frameTime(k, o.fps);
    std::vector<uint8_t> draw = o.drawAll ? std::vector<uint8_t>(times.size(), 1)
                                          : framesToDraw(times, wanted);
    auto kindOf = [&](int64_t k) {
        return wanted[k] ? FrameKind::picture : o.drawAll ? FrameKind::full : FrameKind::unseen;
    };
    FrameProgress progress;
    progress.encoderMs = run.encoderMs;
    progress.encoderCpus = run.encoderCpus;
    long pictures = 0;
    for (int64_t k = 0; k <= last; k++) {
        if (draw[k]) progress.plan(times[(size_t)k], kindOf(k));
        pictures += wanted[k];
    }
    // The estimate first, at once: what ready() does may take seconds.
    progress.begin(run.label, pictures, o.width, o.height);
    if (ready && !ready()) return false;
    if (!createContext(o.width, o.height)) return false;
    startShow(captureStart);
    FrameBytes bytes;
    bool ok = true;
    for (int64_t k = 0; ok && k <= last; k++) {
        if (!draw[k]) continue;
        double began = nowSeconds();
        int t = times[(size_t)k];
        const std::vector<uint8_t>* picture = nullptr;
        ok = stepFrame(o, t, kindOf(k), run.format, bytes, &picture) &&
             (picture == nullptr || sink(k, t, picture->data(), picture->size()));
        if (ok) progress.step(t, kindOf(k), nowSeconds() - began);
    }
    progress.finish();
    stopShow();
    destroyContext();
    return ok;
}

}  // namespace

bool stepFrame(const Options& o, int t, FrameKind kind, FrameFormat format, FrameBytes& bytes,
               const std::vector<uint8_t>** picture) {
    *picture = nullptr;
    if (kind == FrameKind::unseen) drawIntoSink();
    drawFrame(t);
    if (kind == FrameKind::unseen) drawIntoPicture();
    if (kind != FrameKind::picture) return true;
    if (format == FrameFormat::yuv420) {
        // Converted from the rows as GL holds them: no repacking to RGB and no turning.
        readFrameBottomUp(o.width, o.height, bytes.rgb);
        if (!convertBottomUpToYuv420(o.width, o.height, bytes.rgb.data(), bytes.encoded)) {
            return false;
        }
        *picture = &bytes.encoded;
        return true;
    }
    readFrame(o.width, o.height, bytes.rgb);
    if (format == FrameFormat::rgb) {
        *picture = &bytes.rgb;
        return true;
    }
    if (!encodePng(o.width, o.height, bytes.rgb.data(), bytes.encoded)) return false;
    *picture = &bytes.encoded;
    return true;
}

bool drawFrames(const Options& o, const FrameRun& run, const FrameSink& sink,
                const std::function<bool()>& ready) {
    int workers = run.workers;
    if (workers == 0) {
        FrameRun chosen = run;
        if (!chooseWorkersFor(o, chosen)) return false;
        workers = chosen.workers;
    }
    if (workers > 1) {
        busyCpus();  // read before the workers start
        return drawFramesInWorkers(o, run, workers, sink, ready);
    }
    return drawFramesHere(o, run, sink, ready);
}
