// Writes a tiny XM module for the capture tool's video test: one channel, one 64-row
// pattern with a single C-4 on the first row, played by one instrument whose sample is
// a looped 8-bit square wave (32 samples a period: about 261 Hz at C-4). The note rings
// for the whole pattern (7.68 s at speed 6, 125 BPM), so every moment of a short video
// has sound. Usage: capture_test_xm FILE
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Bytes {
    std::vector<uint8_t> data;

    void u8(int v) { data.push_back((uint8_t)v); }
    void u16(int v) {
        u8(v & 0xff);
        u8((v >> 8) & 0xff);
    }
    void u32(uint32_t v) {
        u16((int)(v & 0xffff));
        u16((int)(v >> 16));
    }
    // A fixed-size text field, padded with zeros.
    void text(const char* s, size_t size) {
        size_t n = std::strlen(s);
        for (size_t i = 0; i < size; i++) u8(i < n ? s[i] : 0);
    }
    void zeros(size_t n) { data.insert(data.end(), n, 0); }
};

constexpr int rows = 64;
constexpr int sampleLength = 256;  // bytes, 8 periods of 32

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: capture_test_xm FILE\n");
        return 2;
    }
    Bytes b;
    b.text("Extended Module: ", 17);
    b.text("capture test", 20);
    b.u8(0x1a);
    b.text("velmorashine tests", 20);
    b.u16(0x0104);
    b.u32(276);   // header size from here: 20 bytes of fields + 256 orders
    b.u16(1);     // song length in orders
    b.u16(0);     // restart position
    b.u16(1);     // channels
    b.u16(1);     // patterns
    b.u16(1);     // instruments
    b.u16(1);     // linear frequency table
    b.u16(6);     // ticks per row
    b.u16(125);   // BPM
    b.zeros(256); // order table: pattern 0

    // Pattern 0, unpacked cells of five bytes: note, instrument, volume, effect, parameter.
    b.u32(9);
    b.u8(0);
    b.u16(rows);
    b.u16(rows * 5);
    for (int r = 0; r < rows; r++) {
        if (r == 0) {
            b.u8(49);  // C-4
            b.u8(1);
        } else {
            b.u8(0);
            b.u8(0);
        }
        b.zeros(3);
    }

    // Instrument 1: no envelopes, every note mapped to sample 0.
    constexpr uint32_t instrumentHeaderSize = 263;
    size_t start = b.data.size();
    b.u32(instrumentHeaderSize);
    b.text("square", 22);
    b.u8(0);
    b.u16(1);   // samples
    b.u32(40);  // sample header size
    b.zeros(96 + 48 + 48 + 14);
    b.u16(0);   // fadeout
    b.zeros(instrumentHeaderSize - (b.data.size() - start));

    b.u32(sampleLength);
    b.u32(0);             // loop start
    b.u32(sampleLength);  // loop length
    b.u8(64);             // volume
    b.u8(0);              // finetune
    b.u8(1);              // forward loop, 8-bit
    b.u8(128);            // panning
    b.u8(0);              // relative note
    b.u8(0);
    b.text("square", 22);

    // Sample data as differences from the previous byte.
    int previous = 0;
    for (int i = 0; i < sampleLength; i++) {
        int value = (i % 32) < 16 ? 96 : -96;
        b.u8((value - previous) & 0xff);
        previous = value;
    }

    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(b.data.data(), 1, b.data.size(), f) != b.data.size() ||
        std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
