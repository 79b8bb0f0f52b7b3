// The frame sizes the program and the capture accept, and where the picture goes in a
// window or on a screen of another shape.
#include <gtest/gtest.h>

#include "show/framesize.h"

// An accepted text gives an empty problem string and fills both outputs. A refused one gives a
// message that starts with the option name passed in.
TEST(FrameSize, AcceptsFourByThreeFrom640x480UpInStepsOf8Wide) {
    struct Case {
        const char* text;
        int width, height;  // 0: refused
    };
    // 8200x6150 is 4:3 and 8 * 1025 wide, so only the upper limit can refuse it. 99999999999 does
    // not fit a 32-bit int. Signs, spaces and trailing characters are refused too, so a number
    // parser that skips them would not pass.
    const Case cases[] = {
        {"640x480", 640, 480},       {"648x486", 648, 486},
        {"1280x960", 1280, 960},     {"8192x6144", 8192, 6144},
        {"644x483", 0, 0},           // 4:3 but not a multiple of 8 wide
        {"632x474", 0, 0},           // 4:3, smaller than the show
        {"1000x480", 0, 0},          {"8200x6150", 0, 0},
        {"99999999999x3", 0, 0},     {"640x", 0, 0},
        {"x480", 0, 0},              {"640*480", 0, 0},
        {"+640x480", 0, 0},          {"640x 480", 0, 0},
        {"640x480 ", 0, 0},          {"", 0, 0},
    };
    for (const Case& c : cases) {
        // The -1 shows that a refusal leaves the width output as it was.
        int w = -1, h = -1;
        std::string problem = frameSizeProblem("--size", c.text, &w, &h);
        if (c.width != 0) {
            EXPECT_EQ(problem, "") << c.text;
            EXPECT_EQ(w, c.width) << c.text;
            EXPECT_EQ(h, c.height) << c.text;
        } else {
            EXPECT_EQ(problem.rfind("--size ", 0), 0u) << c.text << ": " << problem;
            EXPECT_EQ(w, -1) << c.text;
        }
    }
    int w = 0, h = 0;
    EXPECT_EQ(frameSizeProblem("--size", "1000x480", &w, &h),
              "--size 1000x480: the frame must be 4:3, at least 640x480 and a multiple of 8 "
              "wide (640x480, 800x600, 1280x960, 1600x1200, ... 8192x6144)");
    // 9000x6750 is 4:3 and a multiple of 8 wide, so the size limit gets its own message instead of
    // the one about shape.
    EXPECT_EQ(frameSizeProblem("--size", "9000x6750", &w, &h),
              "--size 9000x6750: the largest frame is 8192x6144");
    EXPECT_EQ(frameSizeProblem("--size", "big", &w, &h),
              "--size wants WIDTHxHEIGHT in digits, like 1280x960, not 'big'");
}

TEST(FrameSize, FitsTheLargestFourByThreePictureCentred) {
    struct Case {
        int width, height;
        FrameRect expected;
    };
    // The picture grows in whole 4x3 steps and the spare pixels are halved, rounding down. For
    // 641x483, 641 / 4 = 160 steps fit across and 483 / 3 = 161 up, so 160 win: 640x480, with left
    // 1 / 2 = 0 and bottom 3 / 2 = 1. A window 3 wide has room for no step, so the picture is
    // empty.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},      {1280, 960, {0, 0, 1280, 960}},
        {1000, 600, {100, 0, 800, 600}},   {1920, 1080, {240, 0, 1440, 1080}},
        {640, 800, {0, 160, 640, 480}},    {641, 483, {0, 1, 640, 480}},
        {1001, 751, {0, 0, 1000, 750}},    {3, 100, {1, 50, 0, 0}},
    };
    for (const Case& c : cases) {
        FrameRect r = fitFrame(c.width, c.height);
        EXPECT_EQ(r.left, c.expected.left) << c.width << "x" << c.height;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.width << "x" << c.height;
        EXPECT_EQ(r.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(r.height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST(FrameSize, ScreenSizeIsTheLargestAcceptedFrameOnTheScreen) {
    struct Case {
        int screenWidth, screenHeight, width, height;
    };
    // 1004x753 is exactly 4:3, but 1004 is not a multiple of 8, so the frame drops to 1000x750. A
    // screen below the minimum still gets 640x480, which is larger than the screen.
    const Case cases[] = {
        {1920, 1080, 1440, 1080}, {3840, 2160, 2880, 2160}, {1280, 1024, 1280, 960},
        {1366, 768, 1024, 768},   {1004, 753, 1000, 750},   {800, 600, 800, 600},
        {320, 240, 640, 480},     {16384, 12288, 8192, 6144},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        screenFrameSize(c.screenWidth, c.screenHeight, &w, &h);
        EXPECT_EQ(w, c.width) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(h, c.height) << c.screenWidth << "x" << c.screenHeight;
        // Feeding the chosen size back through the option check keeps the two functions in
        // agreement. Only the message matters here, so one variable takes both outputs.
        int accepted = 0;
        EXPECT_EQ(frameSizeProblem("--size", std::to_string(w) + "x" + std::to_string(h),
                                   &accepted, &accepted), "");
    }
}
