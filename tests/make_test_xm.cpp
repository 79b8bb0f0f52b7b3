// Writes the smallest module the end-to-end music test needs: one 8-row pattern of
// 60 ms rows whose row 0 starts a looped square wave on channel 1 and whose row 2 stops
// it, so the song is 0.48 s long and sounds for its first 0.12 s. Played in a loop it
// gives a burst of sound every 0.48 s.
//   make_test_xm OUT.xm
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string bytes;

void put8(int v) {
    bytes += (char)(uint8_t)v;
}
void put16(int v) {
    put8(v & 0xff);
    put8((v >> 8) & 0xff);
}
void put32(uint32_t v) {
    put16((int)(v & 0xffff));
    put16((int)(v >> 16));
}
// A fixed-width text field, padded with zeros.
void putText(const char* s, size_t width) {
    std::string t(s);
    t.resize(width, '\0');
    bytes += t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.xm\n", argv[0]);
        return 2;
    }
    constexpr int rows = 8;
    constexpr int channels = 2;
    constexpr int sampleLength = 256;  // bytes of 8-bit sample data, looped whole
    constexpr int period = 32;         // samples per square-wave cycle

    // Module header: 60 bytes, then a header of 276 bytes counted from its size field.
    putText("Extended Module: ", 17);
    putText("velmora test", 20);
    put8(0x1a);
    putText("velmora tests", 20);
    put16(0x0104);
    put32(276);
    put16(1);         // song length in orders
    put16(0);         // restart position
    put16(channels);
    put16(1);         // patterns
    put16(1);         // instruments
    put16(1);         // linear frequency table
    put16(3);         // ticks per row: 60 ms at 125 beats per minute
    put16(125);       // beats per minute
    std::string orders(256, '\0');  // order 0 plays pattern 0
    bytes += orders;

    // Pattern 0: row 0 channel 1 plays C-4 with instrument 1, row 2 a key-off (which
    // cuts the note at once without a volume envelope); everything else is empty.
    std::string cells;
    for (int row = 0; row < rows; row++) {
        for (int channel = 0; channel < channels; channel++) {
            if (row == 0 && channel == 0) {
                cells += (char)0x83;  // packed: note and instrument follow
                cells += (char)49;
                cells += (char)1;
            } else if (row == 2 && channel == 0) {
                cells += (char)0x81;  // packed: a note follows
                cells += (char)97;    // key off
            } else {
                cells += (char)0x80;  // packed, nothing follows
            }
        }
    }
    put32(9);
    put8(0);
    put16(rows);
    put16((int)cells.size());
    bytes += cells;

    // Instrument 1: the 263-byte header with one 40-byte sample header, no envelopes.
    size_t instrument = bytes.size();
    put32(263);
    putText("square", 22);
    put8(0);
    put16(1);
    put32(40);
    bytes.resize(instrument + 263, '\0');  // keymap all sample 0, envelopes off

    put32(sampleLength);
    put32(0);             // loop start
    put32(sampleLength);  // loop length
    put8(64);             // volume
    put8(0);              // finetune
    put8(1);              // forward loop, 8-bit
    put8(128);            // panning
    put8(0);              // relative note
    put8(0);
    putText("square", 22);

    // 8-bit sample data is stored as differences from the previous sample.
    int previous = 0;
    for (int i = 0; i < sampleLength; i++) {
        int value = (i % period) < period / 2 ? 96 : -96;
        put8(value - previous);
        previous = value;
    }

    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
