// A strict reader for Extended Module (XM) files, format version 0x0104.
// Every count, size and offset is checked against the bytes it comes from; a module
// that is read successfully can be walked without further bounds checks, except two
// numbers a player looks up itself and skips when they name nothing: a cell's
// instrument and an instrument's sample for a note. Sample lengths
// and loops are held in sample frames (a 16-bit frame is two bytes in the file) and the
// delta-coded sample data is decoded. No read goes past the end of the data, whatever
// its fields say. Pure C++: no SDL, no GL.
// Empty patterns: a packed size of 0 is rowCount empty rows, as libmikmod and libxmp read
// it (libxm reads 64 empty rows whatever the row count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int XM_MAX_CHANNELS = 32;
constexpr int XM_MAX_PATTERNS = 256;
constexpr int XM_MAX_INSTRUMENTS = 128;
constexpr int XM_MAX_SAMPLES = 16;  // per instrument
constexpr int XM_MAX_ROWS = 256;
constexpr int XM_MAX_ENVELOPE_POINTS = 12;
constexpr uint8_t XM_KEY_OFF = 97;  // notes are 1-96 (C-0 to B-7), 0 is no note

struct XmCell {
    uint8_t note = 0;        // 0 none, 1-96, 97 key off
    uint8_t instrument = 0;  // 0 none, else 1-based, may be past the instruments
    uint8_t volume = 0;      // volume column: 0 none, 0x10-0x50 set volume 0-64, ...
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

struct XmPattern {
    int rowCount = 64;           // 1-256
    std::vector<XmCell> cells;   // rowCount x channelCount, row by row
};

enum XmEnvelopeFlags : uint8_t { XM_ENVELOPE_ON = 1, XM_ENVELOPE_SUSTAIN = 2, XM_ENVELOPE_LOOP = 4 };

struct XmEnvelope {
    uint16_t x[XM_MAX_ENVELOPE_POINTS] = {};  // ticks, increasing
    uint16_t y[XM_MAX_ENVELOPE_POINTS] = {};  // 0-64
    int pointCount = 0;
    int sustainPoint = 0;
    int loopStart = 0;
    int loopEnd = 0;
    uint8_t flags = 0;
};

enum XmLoopType : uint8_t { XM_LOOP_NONE = 0, XM_LOOP_FORWARD = 1, XM_LOOP_PINGPONG = 2 };

struct XmSample {
    std::string name;
    uint32_t loopStart = 0;   // frames
    uint32_t loopLength = 0;  // frames; 0 means no loop whatever the type says
    int volume = 64;          // 0-64
    int finetune = 0;         // -128..127, 1/128 semitone
    XmLoopType loopType = XM_LOOP_NONE;
    bool sixteenBit = false;
    int panning = 128;        // 0-255
    int relativeNote = 0;     // -128..127 semitones; 0 plays C-4 at 8363 Hz
    std::vector<int16_t> pcm; // one value per frame (8-bit samples keep -128..127)
};

struct XmInstrument {
    std::string name;
    uint8_t sampleForNote[96] = {};  // note 1-96 -> index into samples, may be past them
    XmEnvelope volumeEnvelope;
    XmEnvelope panningEnvelope;
    int vibratoType = 0;
    int vibratoSweep = 0;
    int vibratoDepth = 0;
    int vibratoRate = 0;
    int fadeout = 0;                 // volume units per tick, 0-4095
    std::vector<XmSample> samples;
};

struct XmModule {
    std::string name;
    std::string trackerName;
    int channelCount = 8;   // 1-32
    int restartPosition = 0;
    bool linearFrequencies = true;
    int defaultSpeed = 6;   // ticks per row, 1-31
    int defaultBpm = 125;   // 32-255; a tick lasts 2.5 / bpm seconds
    std::vector<uint8_t> orders;  // 1-256 pattern indices
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// Reads a whole XM file. Beyond the layout it refuses values a player would misread:
// header fields out of range, header sizes other than the ones players really follow
// (a 276-byte song header, 40-byte sample headers, instrument headers that end after
// the fields they hold), another module format's signature where its loader looks for
// it, orders past the pattern count, patterns whose packed data is not exactly
// rows x channels cells, notes above key-off, envelope sustain and loop points past the
// stored points, odd-length 16-bit samples, loops of no length or outside their sample,
// and, on a channel where any note can start an envelope, a note that may start an
// instrument with no sample for it. On failure returns false and, when error is not
// null, says what is wrong with the values involved; *out is then unspecified.
bool readXm(const unsigned char* data, size_t size, XmModule* out, std::string* error);
