// RGB frames as the YUV 4:2:0 frames the encoder wants, converted by libswscale exactly
// as ffmpeg converts them itself (the same library and scaler flags give the same
// bytes), so that workers can do that work in parallel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ffmpeg's scaler flags for the conversion, given to it too where it converts.
constexpr const char* yuvScalerFlags = "bicubic";

// The bytes of a w x h yuv420p frame: the luma plane, then the two chroma planes.
size_t yuv420Bytes(int w, int h);

// rgba: readFrameBottomUp's w x h RGBA rows from the bottom (alpha unread). False after
// a message when libswscale cannot.
bool convertBottomUpToYuv420(int w, int h, const uint8_t* rgba, std::vector<uint8_t>& yuv);
