// Fixed-point synthesis of the soundtrack's instruments. Everything is integer
// arithmetic (phases as 32-bit fractions of a cycle, levels in Q15 or Q16) and the noise
// is our own generator, so the module is the same bytes on every machine and build.
#pragma once

#include <cstdint>
#include <vector>

#include "music/xmreader.h"

// 1-based instrument numbers as the patterns use them.
enum Voice : uint8_t { KICK = 1, SNARE, HAT, CLAP, BASS, PAD, ARP, LEAD, BELL, CRASH,
                       VOICE_COUNT = CRASH };

int32_t sineQ15(uint32_t phase);     // sin(2 pi phase / 2^32) * 32767
int32_t exp2NegQ16(int64_t xQ16);    // 2^(-x) * 65536 for x >= 0

// xorshift32: white noise independent of the C library's generator.
struct Noise {
    uint32_t state;
    int32_t nextQ15() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (int32_t)(state >> 16) - 32768;
    }
};

// The instruments in Voice order, index 0 being instrument 1.
std::vector<XmInstrument> buildInstruments();
