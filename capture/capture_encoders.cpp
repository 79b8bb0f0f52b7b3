// The encoders, their arguments and their costs.
//
// VP9, the other webm codec, spreads over few CPUs and wrote twice the bytes for the
// same quality; SVT-AV1 at its faster presets keeps seven to eleven CPUs busy and
// encoded the same frames as fast as x264 or faster, in about the same bytes at a higher
// quality. The measurements behind every figure and setting here are in
// docs/benchmarks.md, "What chose the capture's settings".
#include "capture/capture_encoders.h"

#include <cstring>

#include "capture/capture_files.h"

namespace {

// The costs start the estimate of a run (docs/benchmarks.md, "The capture's estimate").
// mp4 moves its index to the front at the end, which rewrites the file.
constexpr VideoEncoder encoders[] = {
    {".mp4", "mp4", Encoder::x264, {0.6, 3.0, 1.5}, {0.6, 3.0, 4.0}, {0.6, 0.6, 2.0}, 0.05},
    {".mkv", "matroska", Encoder::x264, {0.6, 3.0, 1.5}, {0.6, 3.0, 4.0}, {0.6, 0.6, 2.0}, 0.0},
    {".webm", "webm", Encoder::svtav1, {0.3, 3.0, 5.5}, {0.3, 3.5, 8.5}, {0.3, 2.2, 8.5}, 0.0},
};

// Frames of this many pixels or more are large (2880x2160 is): x264 and SVT-AV1 take
// other settings there, measured on 270 frames of scenes 9 to 11 at 2880x2160.
constexpr long largeFramePixels = 2560L * 1920L;
// Frames of at most this many pixels are small: SVT-AV1 takes a faster preset there.
constexpr long smallFramePixels = 640L * 480L;
// Mixing the soundtrack (the whole show's) and starting ffmpeg, before the first frame.
constexpr double videoStartSeconds = 1.0;

}  // namespace

const VideoEncoder* encoderFor(const std::string& file) {
    for (const VideoEncoder& e : encoders) {
        if (endsWith(file, e.extension)) return &e;
    }
    return nullptr;
}

EncoderCost encoderCost(const VideoEncoder& e, int w, int h) {
    long pixels = (long)w * (long)h;
    const EncoderRate& rate = pixels >= largeFramePixels ? e.large
                              : pixels <= smallFramePixels ? e.small
                                                           : e.medium;
    double megapixels = (double)pixels / 1e6;
    EncoderCost cost;
    cost.ms = rate.fixedMs + rate.msPerMegapixel * megapixels;
    cost.cpus = rate.cpus;
    cost.startSeconds = videoStartSeconds;
    cost.endMs = e.endMsPerMegapixel * megapixels;
    return cost;
}

// yuv420p throughout.
// - x264's "veryfast" preset at crf 18, the size of "faster"'s files at the quality of
//   "medium"'s, with a fixed pattern of B-frames (b-adapt 0: x264's choice of B-frames
//   runs in one thread). From 960 rows on its lookahead runs in four threads, twice as
//   fast as x264's own choice there; at 640x480 x264 chooses.
// - On large frames "ultrafast" at a constant quantiser of 24: ffmpeg hands every frame
//   to x264 in one thread, where crf's rate control also makes a quarter-size copy of
//   the frame, and that thread was the limit; more bytes, at a higher quality.
// - SVT-AV1's preset 10 at crf 29; on large frames preset 12 at crf 21, which matches
//   x264's quality at qp 24 in 0.65 times preset 10's CPU time; on small frames preset
//   12 at crf 28, where preset 10 kept the webm of the show over twice the mp4's time.
//   Each crf keeps webm at least at the mp4's PSNR also on the busiest frames (scene 10).
// - Fewer threads where memory is short: x264 takes ffmpeg's -threads, SVT-AV1 its own
//   count of processors (it ignores -threads).
std::vector<std::string> encoderArguments(const VideoEncoder& e, int w, int h, int threads) {
    long pixels = (long)w * (long)h;
    bool large = pixels >= largeFramePixels;
    std::vector<std::string> args;
    if (std::strcmp(e.container, "webm") == 0) {
        bool small = pixels <= smallFramePixels;
        const char* preset = large || small ? "12" : "10";
        const char* crf = large ? "21" : small ? "28" : "29";
        args = {"-c:v", "libsvtav1", "-preset", preset, "-crf", crf, "-pix_fmt", "yuv420p",
                "-c:a", "libopus", "-b:a", "160k", "-ar", "48000"};
    } else {
        if (large) {
            args = {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "24", "-pix_fmt",
                    "yuv420p"};
        } else {
            args = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt",
                    "yuv420p", "-x264-params",
                    h >= 960 ? "b-adapt=0:lookahead-threads=4" : "b-adapt=0"};
        }
        if (std::strcmp(e.container, "mp4") == 0) {
            args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-ar", "44100",
                                     "-movflags", "+faststart"});
        } else {
            args.insert(args.end(), {"-c:a", "flac"});
        }
    }
    if (threads > 0 && e.kind == Encoder::svtav1) {
        args.insert(args.end(), {"-svtav1-params", "lp=" + std::to_string(threads)});
    } else if (threads > 0) {
        args.insert(args.end(), {"-threads", std::to_string(threads)});
    }
    return args;
}
