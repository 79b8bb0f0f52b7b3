// The capture's frame schedule: frame k is drawn at t = floor(k * 1000 / fps) ms of the
// show, and a run draws frames 0..last in order, whichever of them are wanted.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "show/startup.h"
#include "tools/capture.h"
#include "tools/frame_times.h"

// The frames first..last of from <= t < to (--from/--to); false, after saying so, when no
// frame lies in that range.
bool framesBetween(const Options& o, int64_t& first, int64_t& last);

// The show's start-up with the waiting frame finished by the renderer instead of swapped.
extern const StartHooks captureStart;

// Receives wanted frame k, drawn at t ms, as RGB rows from the top (see runFrames).
using FrameSink = std::function<bool(int64_t k, int t, const std::vector<uint8_t>& rgb)>;

// Draws frames 0..last at the fixed rate. Frames in wanted are drawn and handed to
// sink(k, t, rgb), which returns false to stop the run after saying why. The others
// are drawn into the one-pixel framebuffer when a later picture depends on them (a
// history scene draws, or a drawn frame follows within two frames, for the GL state it
// inherits), and skipped otherwise. label names the run in the progress line.
bool runFrames(const Options& o, int64_t last, const std::vector<uint8_t>& wanted,
               const FrameSink& sink, const char* label);
