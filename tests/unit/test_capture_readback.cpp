// The capture's way from the framebuffer to its files, with a small asymmetric pattern
// of distinct colours at known pixels (a flip, a mirror or a channel swap shows at once):
// read back by readFrame (rows from the top), encoded as PNG and decoded again, and
// converted from the rows as GL holds them to the yuv420p frames the encoder takes.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <vector>

#include "capture/capture_files.h"
#include "capture/capture_gl.h"
#include "capture/capture_yuv.h"

namespace {

// 8 x 6 pixels: 2 x 2 blocks (so that every chroma sample of yuv420p covers one colour)
// on white, at GL's block coordinates, origin lower left.
constexpr int W = 8;
constexpr int H = 6;
struct Block {
    int bx, by;  // block column and row from the lower left
    uint8_t r, g, b;
};
const Block blocks[] = {
    {0, 0, 255, 0, 0},    // red, lower left
    {3, 0, 0, 255, 0},    // green, lower right
    {0, 2, 0, 0, 255},    // blue, upper left
    {1, 1, 250, 200, 0},  // amber, off the middle
};

// The pattern drawn by clearing scissored rectangles: exact pixels, no primitive.
void drawPattern() {
    drawIntoPicture();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (const Block& b : blocks) {
        glScissor(b.bx * 2, b.by * 2, 2, 2);
        glClearColor(b.r / 255.0f, b.g / 255.0f, b.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

// The expected RGB rows from the top.
std::vector<uint8_t> expectedRows() {
    std::vector<uint8_t> rgb((size_t)W * H * 3, 255);
    for (const Block& b : blocks) {
        for (int y = b.by * 2; y < b.by * 2 + 2; y++) {
            for (int x = b.bx * 2; x < b.bx * 2 + 2; x++) {
                uint8_t* p = &rgb[((size_t)(H - 1 - y) * W + x) * 3];
                p[0] = b.r;
                p[1] = b.g;
                p[2] = b.b;
            }
        }
    }
    return rgb;
}

class Readback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(createContext(W, H));
        drawPattern();
        readFrame(W, H, rgb);
    }
    void TearDown() override { destroyContext(); }
    std::vector<uint8_t> rgb;
};

TEST_F(Readback, ReadFrameGivesRowsFromTheTopInRgbOrder) {
    ASSERT_EQ(rgb.size(), (size_t)W * H * 3);
    EXPECT_EQ(rgb, expectedRows());
    // The upper left pixel is the blue block's, the lower right the green one's.
    EXPECT_EQ(rgb[2], 255);
    EXPECT_EQ(rgb[((size_t)(H - 1) * W + W - 1) * 3 + 1], 255);
}

TEST_F(Readback, PngDecodesToTheSameRows) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(encodePng(W, H, rgb.data(), png));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    EXPECT_EQ(image.width, (png_uint_32)W);
    EXPECT_EQ(image.height, (png_uint_32)H);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    EXPECT_EQ(decoded, expectedRows());
}

TEST_F(Readback, Yuv420KeepsEveryBlockInItsPlace) {
    std::vector<uint8_t> rgba, yuv;
    readFrameBottomUp(W, H, rgba);
    ASSERT_TRUE(convertBottomUpToYuv420(W, H, rgba.data(), yuv));
    ASSERT_EQ(yuv.size(), yuv420Bytes(W, H));
    const uint8_t* luma = yuv.data();
    const uint8_t* cb = luma + W * H;
    const uint8_t* cr = cb + (W / 2) * (H / 2);
    // Each pixel's luma as BT.601 limited range gives it (within rounding), and each
    // 2 x 2 block's chroma on the side of its colour, at the block's place counted from
    // the top.
    std::vector<uint8_t> want = expectedRows();
    for (int row = 0; row < H; row++) {
        for (int x = 0; x < W; x++) {
            const uint8_t* p = &want[((size_t)row * W + x) * 3];
            double y = 16.0 + (65.481 * p[0] + 128.553 * p[1] + 24.966 * p[2]) / 255.0;
            EXPECT_NEAR(luma[row * W + x], y, 2.0) << "row " << row << ", column " << x;
        }
    }
    auto chroma = [&](const uint8_t* plane, int bx, int by) {
        return (int)plane[(H / 2 - 1 - by) * (W / 2) + bx];
    };
    EXPECT_GT(chroma(cb, 0, 2), 200) << "blue, upper left";
    EXPECT_GT(chroma(cr, 0, 0), 200) << "red, lower left";
    EXPECT_LT(chroma(cb, 3, 0), 90) << "green, lower right";
    EXPECT_LT(chroma(cr, 3, 0), 60) << "green, lower right";
    EXPECT_LT(chroma(cb, 1, 1), 60) << "amber";
    EXPECT_NEAR(chroma(cb, 3, 2), 128, 2) << "white, upper right";
    EXPECT_NEAR(chroma(cr, 3, 2), 128, 2) << "white, upper right";
}

// What ffmpeg makes of the RGB frame from the top (readFrame's rows) with the same flags.
std::vector<uint8_t> ffmpegYuv420(const std::vector<uint8_t>& rgb) {
    SwsContext* c = sws_getContext(W, H, AV_PIX_FMT_RGB24, W, H, AV_PIX_FMT_YUV420P,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
    std::vector<uint8_t> yuv(yuv420Bytes(W, H));
    if (c == nullptr) return {};
    uint8_t* planes[3] = {yuv.data(), yuv.data() + W * H, yuv.data() + W * H + (W / 2) * (H / 2)};
    int strides[3] = {W, W / 2, W / 2};
    const uint8_t* source[1] = {rgb.data()};
    int sourceStride[1] = {3 * W};
    sws_scale(c, source, sourceStride, 0, H, planes, strides);
    sws_freeContext(c);
    return yuv;
}

TEST_F(Readback, Yuv420FromTheRowsAsGlHoldsThemIsTheSame) {
    std::vector<uint8_t> fromRows = ffmpegYuv420(rgb), rgba, fromBottomUp;
    ASSERT_FALSE(fromRows.empty());
    readFrameBottomUp(W, H, rgba);
    ASSERT_EQ(rgba.size(), (size_t)W * H * 4);
    EXPECT_EQ(rgba[0], 255) << "the lower left pixel is red";
    EXPECT_EQ(rgba[1], 0);
    ASSERT_TRUE(convertBottomUpToYuv420(W, H, rgba.data(), fromBottomUp));
    EXPECT_EQ(fromBottomUp, fromRows);
}

}  // namespace
