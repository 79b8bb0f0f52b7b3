// The encoder a video's name chooses and its arguments to ffmpeg: the settings for each
// size, and the thread count given where memory is short, in the form each encoder
// obeys (SVT-AV1 ignores ffmpeg's -threads).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture/capture_encoders.h"
#include "capture/capture_pipe.h"
#include "capture/capture_yuv.h"

namespace {

// The value after option in args, or "(none)".
std::string valueOf(const std::vector<std::string>& args, const std::string& option) {
    auto it = std::find(args.begin(), args.end(), option);
    return it == args.end() || it + 1 == args.end() ? "(none)" : *(it + 1);
}

TEST(CaptureEncoders, NamesChooseTheirEncoder) {
    struct Case {
        const char* file;
        const char* container;  // nullptr: no video
    };
    const Case cases[] = {
        {"show.mp4", "mp4"},     {"a/b/show.mkv", "matroska"}, {"show.webm", "webm"},
        {"show.avi", nullptr},   {"show.mp4.png", nullptr},    {"mp4", nullptr},
        {".mp4", "mp4"},         {"show.MP4", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const VideoEncoder* e = encoderFor(c.file);
        if (c.container == nullptr) {
            EXPECT_EQ(e, nullptr);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_STREQ(e->container, c.container);
        }
    }
}

TEST(CaptureEncoders, ArgumentsForEachSizeAndThreadCount) {
    struct Case {
        const char* file;
        int width, height, threads;
        const char* codec;
        const char* preset;
        const char* quality;  // "crf N" or "qp N"
        const char* audio;
        const char* threadOption;  // "-threads N", "lp=N" or "" for none
    };
    const Case cases[] = {
        {"v.mp4", 640, 480, 0, "libx264", "veryfast", "crf 18", "aac", ""},
        {"v.mkv", 1280, 960, 0, "libx264", "veryfast", "crf 18", "flac", ""},
        {"v.mp4", 2880, 2160, 0, "libx264", "ultrafast", "qp 24", "aac", ""},
        {"v.mkv", 2880, 2160, 3, "libx264", "ultrafast", "qp 24", "flac", "-threads 3"},
        {"v.webm", 640, 480, 0, "libsvtav1", "12", "crf 28", "libopus", ""},
        {"v.webm", 1280, 960, 0, "libsvtav1", "10", "crf 29", "libopus", ""},
        {"v.webm", 2880, 2160, 4, "libsvtav1", "12", "crf 21", "libopus", "lp=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.width << "x" << c.height
                                        << " threads " << c.threads);
        const VideoEncoder* e = encoderFor(c.file);
        ASSERT_NE(e, nullptr);
        std::vector<std::string> args = encoderArguments(*e, c.width, c.height, c.threads);
        EXPECT_EQ(valueOf(args, "-c:v"), c.codec);
        EXPECT_EQ(valueOf(args, "-preset"), c.preset);
        std::string quality = c.quality;
        std::string kind = quality.substr(0, quality.find(' '));
        EXPECT_EQ(valueOf(args, "-" + kind), quality.substr(quality.find(' ') + 1));
        EXPECT_EQ(valueOf(args, "-pix_fmt"), "yuv420p");
        EXPECT_EQ(valueOf(args, "-c:a"), c.audio);
        std::string threads = c.threadOption;
        if (threads.empty()) {
            EXPECT_EQ(valueOf(args, "-threads"), "(none)");
            EXPECT_EQ(valueOf(args, "-svtav1-params"), "(none)");
        } else if (threads.rfind("lp=", 0) == 0) {
            EXPECT_EQ(valueOf(args, "-svtav1-params"), threads);
            EXPECT_EQ(valueOf(args, "-threads"), "(none)") << "SVT-AV1 ignores -threads";
        } else {
            EXPECT_EQ("-threads " + valueOf(args, "-threads"), threads);
        }
    }
}

// Frames spliced into the pipe stay in their slots until so many later frames are in it
// that ffmpeg must have read them: never fewer than one, and enough to fill the pipe.
TEST(CaptureEncoders, SplicedFramesAreHeldUntilThePipeCannotHoldThem) {
    for (auto [w, h] : {std::pair{640, 480}, {1280, 960}, {2880, 2160}, {8192, 6144}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        int held = framesThePipeHolds(w, h);
        EXPECT_GE(held, 1);
        EXPECT_GE((size_t)held * yuv420Bytes(w, h), (size_t)1 << 20);
        EXPECT_LT((size_t)(held - 1) * yuv420Bytes(w, h), (size_t)1 << 20);
    }
}

}  // namespace
