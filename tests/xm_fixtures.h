// Pieces of the test modules built with writeXm: the square-wave sample every fixture
// plays, the file writer of the fixture programs and the little-endian stores that
// break a written module's fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/xmreader.h"

// A square wave of frames frames, period frames a cycle, high for the first half: +-90
// for 8-bit samples, +-20000 for 16-bit ones.
XmSample squareWave(bool sixteenBit, int frames, XmLoopType loop, uint32_t loopStart,
                    uint32_t loopLength, int period);

// Writes bytes to path; on failure says so and exits with status 1.
void save(const std::string& path, const std::vector<unsigned char>& bytes);

inline void put16(std::vector<unsigned char>* b, size_t at, unsigned v) {
    (*b)[at] = v & 0xff;
    (*b)[at + 1] = v >> 8 & 0xff;
}
inline void put32(std::vector<unsigned char>* b, size_t at, uint32_t v) {
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}
