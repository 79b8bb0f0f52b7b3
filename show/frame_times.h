// The frame schedule of the capture and of the web page's stills: frame k of a run at fps
// frames a second is drawn at t = floor(1000 k / fps) ms of the show. Header-only and
// free of GL, for the tests.
#pragma once

#include <cstdint>

inline int64_t frameTime(int64_t k, int fps) {
    return k * 1000 / fps;
}

// The first frame at or after t: the least k with floor(1000 k / fps) >= t, that is
// 1000 k / fps >= t (t is whole), k = ceil(t fps / 1000).
inline int64_t firstFrameAtOrAfter(int64_t t, int fps) {
    return (t * fps + 999) / 1000;
}

// The last frame at or before t: the greatest k with floor(1000 k / fps) <= t, that is
// 1000 k / fps < t + 1, 1000 k < (t + 1) fps, k = floor(((t + 1) fps - 1) / 1000).
// (Not t fps / 1000: frame times are rounded down, so at 60 frames/s frame 1 is at
// 16 ms although 16 * 60 / 1000 is 0.)
inline int64_t lastFrameAtOrBefore(int64_t t, int fps) {
    return ((t + 1) * fps - 1) / 1000;
}
