// The sizes the show is drawn at: a 4:3 frame from 640x480 up, the largest 4:3 picture
// inside a window or a screen, and point sizes and line widths grown with the frame.
#pragma once

#include <string>

// Where the picture goes inside a larger drawable: a 4:3 rectangle, centred.
struct FrameRect {
    int left, bottom, width, height;
};

constexpr int largestFrameWidth = 8192;  // 8192x6144: 151 MB of RGB

// "WxH" in digits (no sign, no blanks) into *width and *height; false otherwise.
bool parseDimensions(const std::string& text, int* width, int* height);
// A frame size the show is drawn at: WxH, 4:3, at least 640x480, at most 8192x6144, and a
// multiple of 8 wide (both sides even for video encoders). Empty when it is one, else
// what is wrong, as a message that starts with option and text.
std::string frameSizeProblem(const char* option, const std::string& text, int* width,
                             int* height);
// The largest 4:3 picture inside a width x height drawable, centred (nothing when it is
// smaller than 4x3).
FrameRect fitFrame(int width, int height);
// The largest frame size of frameSizeProblem's kind within a screen of that size; 640x480
// on a smaller screen.
void screenFrameSize(int screenWidth, int screenHeight, int* width, int* height);
