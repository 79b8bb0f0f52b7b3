// The encoder of each kind of video file: x264 for mp4 and mkv, SVT-AV1 for webm, its
// arguments to ffmpeg at a frame size and what it costs, for the estimate and the
// memory.
#pragma once

#include <string>
#include <vector>

#include "capture/capture_estimate.h"
#include "capture/capture_memory.h"

struct VideoEncoder {
    const char* extension;
    const char* container;  // ffmpeg's name of it
    Encoder kind;
    // Its wall time per frame in a whole-show run with workers: fixed plus per million
    // pixels (at large sizes: below), and how many CPUs it keeps busy.
    double fixedMs, msPerMegapixel, largeMsPerMegapixel, cpus;
};

// The encoder of a file by its name's ending; null when no kind of video ends so.
const VideoEncoder* encoderFor(const std::string& file);

// What the encoder takes per frame of w x h and the CPUs it keeps busy.
EncoderCost encoderCost(const VideoEncoder& e, int w, int h);

// ffmpeg's arguments for the encoder's video and audio streams, for yuv420p frames of
// w x h; threads > 0 gives the encoder that many threads (memory is short), 0 leaves
// them to its own choice.
std::vector<std::string> encoderArguments(const VideoEncoder& e, int w, int h, int threads);
