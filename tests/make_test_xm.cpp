// Writes the small modules the end-to-end tests play, each a looped 8-bit square wave of
// 32 frames a cycle (about 261 Hz at C-4) struck once by a C-4 on the first row:
//   make_test_xm bursts OUT.xm   one 8-row pattern of 60 ms rows (speed 3, 125 BPM) whose
//                                row 2 keys the note off (no envelope: it stops at once),
//                                so the song sounds for the first 0.12 s of its 0.48 s and,
//                                looped, gives a burst of sound every 0.48 s
//   make_test_xm tone OUT.xm     one 64-row pattern (speed 6, 125 BPM) over which the note
//                                rings unbroken for 7.68 s, so a short video has sound
//                                throughout
#include <cstdio>
#include <cstring>
#include <string>

#include "music/xmreader.h"
#include "music/xmwriter.h"
#include "tests/xm_fixtures.h"

namespace {

constexpr uint8_t C4 = 49;

XmModule squareSong(int channels, int rows, int speed) {
    XmModule m;
    m.name = "velmora test";
    m.trackerName = "velmora tests";
    m.channelCount = channels;
    m.defaultSpeed = speed;
    m.defaultBpm = 125;
    m.orders = {0};
    XmPattern pattern;
    pattern.rowCount = rows;
    pattern.cells.resize((size_t)rows * channels);
    pattern.cells[0] = XmCell{C4, 1, 0, 0, 0};
    m.patterns = {pattern};
    XmInstrument square;
    square.name = "square";
    square.samples = {squareWave(false, 256, XM_LOOP_FORWARD, 0, 256, 32)};
    m.instruments = {square};
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "bursts") != 0 && std::strcmp(argv[1], "tone") != 0)) {
        std::fprintf(stderr, "usage: %s bursts|tone OUT.xm\n", argv[0]);
        return 2;
    }
    XmModule m;
    if (std::strcmp(argv[1], "bursts") == 0) {
        m = squareSong(2, 8, 3);
        m.patterns[0].cells[2 * 2] = XmCell{XM_KEY_OFF, 0, 0, 0, 0};
    } else {
        m = squareSong(1, 64, 6);
    }
    // The program plays only what its reader takes: a fixture it refuses would turn
    // into a silent, baffling failure of the test that plays it.
    const std::vector<unsigned char> bytes = writeXm(m);
    XmModule check;
    std::string error;
    if (!readXm(bytes.data(), bytes.size(), &check, &error)) {
        std::fprintf(stderr, "the %s module is refused: %s\n", argv[1], error.c_str());
        return 1;
    }
    save(argv[2], bytes);
    return 0;
}
