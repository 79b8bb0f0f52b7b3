// The encoder of each kind of video file: x264 for mp4 and mkv, SVT-AV1 for webm, its
// arguments to ffmpeg at a frame size and what it costs, for the estimate and the
// memory.
#pragma once

#include <string>
#include <vector>

#include "capture/capture_estimate.h"
#include "capture/capture_memory.h"

// What an encoder's settings at one class of sizes cost on a quiet machine: its wall
// time per frame of the show, fixed plus per million pixels, and the CPUs it keeps busy.
struct EncoderRate {
    double fixedMs, msPerMegapixel, cpus;
};

struct VideoEncoder {
    const char* extension;
    const char* container;  // ffmpeg's name of it
    Encoder kind;
    EncoderRate small, medium, large;  // up to 640x480, between, from 2560x1920 on
    double endMsPerMegapixel;  // after the last frame, per million pixels of each frame
};

// The encoder of a file by its name's ending; null when no kind of video ends so.
const VideoEncoder* encoderFor(const std::string& file);

// What the encoder takes per frame of w x h, the CPUs it keeps busy and what its video
// needs before the first frame and after the last.
EncoderCost encoderCost(const VideoEncoder& e, int w, int h);

// ffmpeg's arguments for the encoder's video and audio streams, for yuv420p frames of
// w x h; threads > 0 gives the encoder that many threads (memory is short), 0 leaves
// them to its own choice.
std::vector<std::string> encoderArguments(const VideoEncoder& e, int w, int h, int threads);
