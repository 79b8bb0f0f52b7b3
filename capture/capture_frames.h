// The capture's frame schedule: frame k is drawn at t = floor(k * 1000 / fps) ms of the
// show, and a run draws frames 0..last in order, whichever of them are wanted, in this
// process (--jobs 1) or in worker processes (capture_jobs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "show/show.h"
#include "show/startup.h"
#include "capture/capture.h"
#include "capture/capture_memory.h"
#include "show/frame_times.h"

// The frames first..last of from <= t < to (--from/--to); false, after saying so, when no
// frame lies in that range.
bool framesBetween(const Options& o, int64_t& first, int64_t& last);

// The show's start-up with the waiting frame finished by the renderer instead of swapped.
extern const StartHooks captureStart;

// How a frame is drawn: into the one-pixel framebuffer, in full but not kept (--draw-all),
// or in full and handed on as a picture.
enum class FrameKind { unseen = 0, full = 1, picture = 2 };

// What one frame of each scene costs, in ms at 640x480 on Mesa's llvmpipe: render is the
// scene's own work, the recorder's and Mesa's front end, finish the rasteriser's. They
// are the medians of the README's Speed table (--bench), which the build reads
// (capture/CMakeLists.txt). Only the start of an estimate rests on them: the run's own
// timings take over as they come.
struct SceneCost {
    double renderMs;
    double finishMs;
};
extern const SceneCost sceneCosts[sceneCount];

// The progress of a run on standard error: a line when it starts (the frames to draw and
// an estimate of the time), then frames done, rate and time left (rewritten in place on
// a terminal, otherwise a line every ten seconds), and a line at the end. Where frames
// are drawn only for the pictures after them it says "drawn N of T frames for M
// pictures". The time left is estimated per class of frames (the last scene drawing and
// how the frame is drawn): from each class's own timings once it has some, before that
// from the scenes' relative costs scaled to this run. Where frames go to an encoder the
// slower of the drawing and the encoder sets the pace.
struct FrameProgress {
    // Every frame of the run, before begin. scene 1..12: that scene alone draws at t
    // (the benchmark), 0: every scene whose window holds t (the show).
    void plan(int t, FrameKind kind, int scene = 0);
    void begin(const char* label, long pictures, int width, int height);
    // A frame drawn at t, done in seconds.
    void step(int t, FrameKind kind, double seconds, int scene = 0);
    void finish();

    struct Class {
        long planned = 0, done = 0;
        double plannedPrior = 0.0, donePrior = 0.0;  // the scenes' predicted ms, summed
        double doneSeconds = 0.0;
    };
    Class classes[(sceneCount + 1) * 3];
    const char* what = "";
    int workers = 1;  // processes drawing at once: the scenes' costs are one process's
    // The one encoder the pictures go to, if any: its ms per frame and the CPUs it keeps
    // busy, which the workers do not have.
    double encoderMs = 0.0, encoderCpus = 0.0;
    long total = 0, done = 0, pictures = 0;
    double pixelScale = 1.0;
    double started = 0.0, lastShown = 0.0;
    bool terminal = false, lineOpen = false;

    double priorMs(int t, FrameKind kind, int scene) const;
    static int classOf(int t, FrameKind kind, int scene);
    double secondsLeft() const;
    std::string counts(bool finished) const;
    void show(double now);
};

// How a wanted frame reaches the sink: its RGB rows from the top, those rows as the
// bytes of a PNG file, or as a yuv420p frame (capture_yuv.h; a video with workers).
enum class FrameFormat { rgb, png, yuv420 };

// Where a frame step reads a picture back to and encodes it, kept from frame to frame.
struct FrameBytes {
    std::vector<uint8_t> rgb;      // the rows read: RGB from the top, or for yuv420 RGBA
                                   // rows as GL holds them (from the bottom)
    std::vector<uint8_t> encoded;  // the PNG or the yuv420p frame
};
// One frame of a run at t, the step of the one-process loop and of the workers alike:
// drawn as kind (an unseen frame into the one-pixel framebuffer); a picture then read
// back and *picture pointed at it in format, else *picture null. False after a message
// when the picture cannot be encoded.
bool stepFrame(const Options& o, int t, FrameKind kind, FrameFormat format, FrameBytes& bytes,
               const std::vector<uint8_t>** picture);

// The frames of one run: 0..last are drawn in order where needed, the wanted ones are
// handed over.
struct FrameRun {
    int64_t last = 0;
    std::vector<uint8_t> wanted;  // last + 1 flags
    FrameFormat format = FrameFormat::rgb;
    const char* label = "";       // names the run in the progress line
    Encoder encoder = Encoder::none;  // the video's, whose memory counts too
    size_t heldBytes = 0;         // what the mode keeps in the capture while it runs
    int workers = 0;              // chosen by chooseWorkersFor (0: not yet)
    int encoderThreads = 0;       // chosen with them (0: the encoder's own choice)
    double encoderMs = 0.0;       // the encoder's cost, for the estimate (FrameProgress)
    double encoderCpus = 0.0;
    // With workers: the bytes of frame k stay as they are until the sink has taken frame
    // k + heldFrames too (0: only during the sink's call). Fewer than a worker's ring.
    int heldFrames = 0;
};

// Receives wanted frame k, drawn at t ms, in the run's format; returns false to stop the
// run after saying why.
using FrameSink = std::function<bool(int64_t k, int t, const uint8_t* data, size_t size)>;

// Draws the run and hands every wanted frame to sink in frame order, with the workers
// run.workers says (chooseWorkersFor; chosen here when it is 0). With 1 the
// frames are drawn here, with its own context, after ready() has run; otherwise worker
// processes are started first, then ready() runs while they begin (the video mixes its
// sound and starts the encoder there), then their frames are received. Either way no GL
// context is left current. A false ready() stops the run; it has said why.
bool drawFrames(const Options& o, const FrameRun& run, const FrameSink& sink,
                const std::function<bool()>& ready = nullptr);
