/*
 * Reads and checks frame sizes given as text, and fits 4:3 frames into other sizes. Fitting counts
 * in whole units k, with a frame of 4k by 3k, so the ratio stays exact in integers.
 */
#include "show/framesize.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool parseSide(const std::string& text, int* out) {
    // strtol alone would accept leading blanks and a sign.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > INT_MAX) return false;
    *out = (int)v;
    return true;
}

}  // namespace

bool parseDimensions(const std::string& text, int* width, int* height) {
    size_t x = text.find('x');
    return x != std::string::npos && parseSide(text.substr(0, x), width) &&
           parseSide(text.substr(x + 1), height);
}

std::string frameSizeProblem(const char* option, const std::string& text, int* width,
                             int* height) {
    // Parsed into locals because parseDimensions can store a width before the height fails; the
    // caller's values change only on success.
    int w = 0, h = 0;
    if (!parseDimensions(text, &w, &h))
        return std::string(option) + " wants WIDTHxHEIGHT in digits, like 1280x960, not '" +
               text + "'";
    const std::string largest =
        std::to_string(largestFrameWidth) + "x" + std::to_string(largestFrameWidth * 3 / 4);
    // Tested before the ratio, which keeps w * 3 and h * 4 within int.
    if (w > largestFrameWidth || h > largestFrameWidth * 3 / 4)
        return std::string(option) + " " + text + ": the largest frame is " + largest;
    // 4:3 as the show's projection and text expect.
    if (w * 3 != h * 4 || w < 640 || w % 8 != 0)
        return std::string(option) + " " + text +
               ": the frame must be 4:3, at least 640x480 and a multiple of 8 wide (640x480, "
               "800x600, 1280x960, 1600x1200, ... " + largest + ")";
    *width = w;
    *height = h;
    return std::string();
}

FrameRect fitFrame(int width, int height) {
    // The tighter side decides: 1920x1080 gives min(480, 360) = 360, a 1440x1080 picture with 240
    // pixels on its left.
    int k = width / 4 < height / 3 ? width / 4 : height / 3;
    if (k < 0) k = 0;
    return {(width - 4 * k) / 2, (height - 3 * k) / 2, 4 * k, 3 * k};
}

// For 1366x765 the fit has k = 255, rounded down to 254: 1016x762.
void screenFrameSize(int screenWidth, int screenHeight, int* width, int* height) {
    // An even k keeps 4k a multiple of 8.
    int k = fitFrame(screenWidth, screenHeight).width / 4 / 2 * 2;
    if (k > largestFrameWidth / 4) k = largestFrameWidth / 4;
    if (k < 160) k = 160;
    *width = 4 * k;
    *height = 3 * k;
}
