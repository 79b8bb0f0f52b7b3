// A run's frames: frame k is drawn at t = floor(k * 1000 / fps) ms of the show, and a
// run draws frames 0..last in order, whichever of them are wanted, each drawn and read
// back by stepFrame (in this process, capture_loop, or in workers, capture_workers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "show/startup.h"

// The show's start-up with the waiting frame finished by the renderer instead of swapped.
extern const StartHooks captureStart;

// How a frame is drawn: into the one-pixel framebuffer, in full but not kept (--draw-all),
// or in full and handed on as a picture.
enum class FrameKind { unseen = 0, full = 1, picture = 2 };

// How a wanted frame reaches the sink: its RGB rows from the top, those rows as the
// bytes of a PNG file, or as a yuv420p frame (capture_yuv.h; a video with workers).
enum class FrameFormat { rgb, png, yuv420 };

// What a run is: which frames, of what size, in which format.
struct FrameRun {
    int width = 640;
    int height = 480;
    int fps = 60;
    int64_t last = 0;
    std::vector<uint8_t> wanted;  // last + 1 flags
    FrameFormat format = FrameFormat::rgb;
    // Every earlier frame drawn in full, as the program does (--draw-all; one process).
    bool drawAll = false;
};

// A run of frames 0..last, none of them wanted yet.
FrameRun makeRun(int width, int height, int fps, int64_t last, FrameFormat format);

// What receives a run's wanted frames, in frame order.
struct FrameSink {
    // Runs once before the first frame arrives (with workers: while they begin), told how
    // many processes draw (1: this one); false stops the run after saying why. May be
    // empty.
    std::function<bool(int workers)> ready;
    // Wanted frame k, drawn at t ms, in the run's format; false stops the run after
    // saying why.
    std::function<bool(int64_t k, int t, const uint8_t* data, size_t size)> take;
    // With workers: the bytes of frame k stay as they are until take has had frame
    // k + heldFrames too (0: only during its call; in this process always 0).
    int heldFrames = 0;
};

// Where a frame step reads a picture back to and encodes it, kept from frame to frame.
struct FrameBytes {
    std::vector<uint8_t> rgb;      // the rows read: RGB from the top, or for yuv420 RGBA
                                   // rows as GL holds them (from the bottom)
    std::vector<uint8_t> encoded;  // the PNG or the yuv420p frame
};

// One w x h frame at t, the step of the one-process loop and of the workers alike: drawn
// as kind (an unseen frame into the one-pixel framebuffer); a picture then read back and
// *picture pointed at it in format, else *picture null. False after a message when the
// picture cannot be encoded.
bool stepFrame(int w, int h, int t, FrameKind kind, FrameFormat format, FrameBytes& bytes,
               const std::vector<uint8_t>** picture);
