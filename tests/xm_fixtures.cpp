/*
 * Builds square-wave samples in memory and writes finished byte buffers to disk, ending the
 * program if a write fails.
 */
#include "tests/xm_fixtures.h"

#include <cstdio>
#include <cstdlib>

XmSample squareWave(bool sixteenBit, int frames, XmLoopType loop, uint32_t loopStart,
                    uint32_t loopLength, int period) {
    XmSample s;
    s.name = "wave";
    s.sixteenBit = sixteenBit;
    s.loopType = loop;
    s.loopStart = loopStart;
    s.loopLength = loopLength;
    for (int i = 0; i < frames; i++) {
        // The half rounds down: period 5 gives two high frames, then three low; period must not be
        // 0.
        int high = (i % period) < period / 2;
        s.pcm.push_back((int16_t)(sixteenBit ? (high ? 20000 : -20000) : (high ? 90 : -90)));
    }
    return s;
}

void save(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // fclose is checked too, since buffered bytes may only fail to reach the disk there.
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}
