// Writes the module corpus the hostile-file test plays: DIR/valid/*.xm, well-formed
// modules of every shape the player must take, and DIR/hostile/*.xm, files that are
// broken on purpose. Hostile files named refuse-*.xm are ones the program must refuse
// (each one crashes or corrupts the module player if it gets through); the others may
// be played or refused but must do no harm: every truncation at the sections of an
// ordinary module, single-byte mutations with a fixed seed, and absurd counts and sizes.
//   make_hostile_xm DIR
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "music/xmreader.h"
#include "music/xmwriter.h"
#include "tests/xm_fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

XmEnvelope envelope(std::initializer_list<std::pair<int, int>> points, uint8_t flags, int sustain,
                    int loopStart, int loopEnd) {
    XmEnvelope e;
    for (auto [x, y] : points) {
        e.x[e.pointCount] = (uint16_t)x;
        e.y[e.pointCount] = (uint16_t)y;
        e.pointCount++;
    }
    e.flags = flags;
    e.sustainPoint = sustain;
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
    return e;
}

// Instruments: 1 an 8-bit forward loop with volume (sustain and loop) and panning
// envelopes, 2 a 16-bit ping-pong loop, 3 two samples (an 8-bit one-shot below C-4, a
// 16-bit forward loop from C-4 up), 4 no samples at all.
std::vector<XmInstrument> instruments() {
    XmInstrument envelopes;
    envelopes.name = "envelopes";
    envelopes.samples = {squareWave(false, 64, XM_LOOP_FORWARD, 0, 64, 16)};
    envelopes.volumeEnvelope = envelope({{0, 0}, {4, 64}, {12, 40}, {30, 20}, {60, 0}},
                                        XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN | XM_ENVELOPE_LOOP, 2, 2, 3);
    envelopes.panningEnvelope = envelope({{0, 0}, {20, 64}, {40, 32}}, XM_ENVELOPE_ON | XM_ENVELOPE_LOOP, 0, 0, 2);
    envelopes.fadeout = 2000;
    XmInstrument pingpong;
    pingpong.name = "ping-pong";
    pingpong.samples = {squareWave(true, 120, XM_LOOP_PINGPONG, 20, 100, 24)};
    XmInstrument two;
    two.name = "two samples";
    for (int n = 48; n < 96; n++) two.sampleForNote[n] = 1;
    two.samples = {squareWave(false, 400, XM_LOOP_NONE, 0, 0, 20),
                   squareWave(true, 80, XM_LOOP_FORWARD, 16, 64, 32)};
    XmInstrument empty;
    empty.name = "no samples";
    return {envelopes, pingpong, two, empty};
}

// An ordinary song: 4 channels, two 16-row patterns played 0 1 0, notes of the first
// three instruments, key-offs, set-volume and a few effects.
XmModule ordinary(int channels = 4, int rows = 16) {
    XmModule m;
    m.name = "ordinary";
    m.trackerName = "velmora tests";
    m.channelCount = channels;
    m.defaultSpeed = 3;
    m.defaultBpm = 125;
    m.orders = {0, 1, 0};
    for (int p = 0; p < 2; p++) {
        XmPattern pattern;
        pattern.rowCount = rows;
        pattern.cells.resize((size_t)rows * channels);
        for (int row = 0; row < rows; row += 2)
            for (int c = 0; c < channels; c++) {
                int instrument = 1 + (c + row / 2 + p) % 3;
                uint8_t note = (uint8_t)(37 + (row * 5 + c * 7 + p * 3) % 36);
                pattern.cells[(size_t)row * channels + c] = XmCell{note, (uint8_t)instrument, 0x40, 0, 0};
            }
        pattern.cells[3 * channels] = XmCell{XM_KEY_OFF, 0, 0, 0, 0};
        pattern.cells[5 * channels + 1] = XmCell{0, 0, 0, 0x0a, 0x02};   // volume slide
        pattern.cells[7 * channels + 2] = XmCell{0, 0, 0, 0x01, 0x08};   // portamento up
        pattern.cells[9 * channels] = XmCell{0, 0, 0, 0x0c, 0x30};       // set volume
        pattern.cells[14 * channels] = XmCell{61, 1, 0, 0, 0};           // C-5
        m.patterns.push_back(pattern);
    }
    m.instruments = instruments();
    return m;
}

// Where the sections of a module from writeXm start: the song header, each pattern
// header and its data, each instrument header, its envelopes, sample headers and data.
struct Layout {
    std::vector<size_t> sections;
    std::vector<size_t> instruments;  // header offsets
    std::vector<size_t> patterns;
};
Layout layout(const XmModule& m, const Bytes& b) {
    Layout l;
    size_t at = 336;
    l.sections = {0, 17, 37, 58, 60, 64, 80};
    for (size_t p = 0; p < m.patterns.size(); p++) {
        l.patterns.push_back(at);
        size_t packed = b[at + 7] | b[at + 8] << 8;
        l.sections.insert(l.sections.end(), {at, at + 5, at + 9, at + 9 + packed / 2});
        at += 9 + packed;
    }
    for (const XmInstrument& in : m.instruments) {
        l.instruments.push_back(at);
        l.sections.insert(l.sections.end(), {at, at + 27, at + 29});
        if (in.samples.empty()) { at += 29; continue; }
        l.sections.insert(l.sections.end(), {at + 33, at + 129, at + 225, at + 241});
        at += 263;
        for (size_t s = 0; s < in.samples.size(); s++, at += 40) l.sections.insert(l.sections.end(), {at, at + 18});
        for (const XmSample& s : in.samples) {
            size_t bytes = s.pcm.size() * (s.sixteenBit ? 2 : 1);
            l.sections.insert(l.sections.end(), {at, at + bytes / 2});
            at += bytes;
        }
    }
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string valid = std::string(argv[1]) + "/valid/";
    const std::string hostile = std::string(argv[1]) + "/hostile/";

    // Well-formed shapes: the ordinary song; 32 channels with a 256-row pattern; a song
    // of 8-bit samples only; one that plays the empty instrument on a channel no
    // envelope ever reaches (allowed: nothing is live there).
    const XmModule base = ordinary();
    save(valid + "ordinary.xm", writeXm(base));
    save(valid + "32-channels-256-rows.xm", writeXm(ordinary(32, 256)));
    XmModule narrow = ordinary();
    narrow.instruments[1].samples = {squareWave(false, 50, XM_LOOP_PINGPONG, 10, 40, 10)};
    narrow.instruments[2].samples[1] = squareWave(false, 90, XM_LOOP_FORWARD, 0, 90, 30);
    save(valid + "8-bit-only.xm", writeXm(narrow));
    XmModule quietChannel = ordinary();
    for (XmPattern& p : quietChannel.patterns)
        for (int row = 0; row < p.rowCount; row++) {
            XmCell& c = p.cells[(size_t)row * 4 + 3];
            if (c.instrument == 1) c.instrument = 2;
        }
    quietChannel.patterns[1].cells[4 * 4 + 3] = XmCell{49, 4, 0, 0, 0};
    save(valid + "empty-instrument-without-envelopes.xm", writeXm(quietChannel));

    const Bytes good = writeXm(base);
    const Layout l = layout(base, good);
    XmModule check;
    std::string error;
    if (!readXm(good.data(), good.size(), &check, &error)) {
        std::fprintf(stderr, "the ordinary module is refused: %s\n", error.c_str());
        return 1;
    }

    // Truncations at, and one byte after, the start of every section, and one byte short.
    std::vector<size_t> cuts = l.sections;
    cuts.push_back(good.size() - 1);
    for (size_t cut : cuts)
        for (size_t n : {cut, cut + 1})
            if (n < good.size()) save(hostile + "truncated-" + std::to_string(n) + ".xm", Bytes(good.begin(), good.begin() + (ptrdiff_t)n));

    // Single-byte mutations, a fixed 32-bit LCG so the corpus is the same on every run.
    uint32_t state = 20260101u;
    auto next = [&state]() { return state = state * 1664525u + 1013904223u, state >> 8; };
    for (int i = 0; i < 600; i++) {
        Bytes b = good;
        size_t at = next() % b.size();
        b[at] = (unsigned char)(b[at] ^ (1 + next() % 255));
        save(hostile + "mutated-" + std::to_string(i) + ".xm", b);
    }

    const size_t in1 = l.instruments[0], in2 = l.instruments[1];
    const size_t sample1 = in1 + 263;
    struct Case {
        std::string name;
        std::function<void(Bytes*)> breakIt;
    };
    const Case absurd[] = {
        {"song-length-0", [](Bytes* b) { put16(b, 64, 0); }},
        {"song-length-65535", [](Bytes* b) { put16(b, 64, 65535); }},
        {"channels-0", [](Bytes* b) { put16(b, 68, 0); }},
        {"channels-65535", [](Bytes* b) { put16(b, 68, 65535); }},
        {"patterns-65535", [](Bytes* b) { put16(b, 70, 65535); }},
        {"instruments-65535", [](Bytes* b) { put16(b, 72, 65535); }},
        {"speed-0", [](Bytes* b) { put16(b, 76, 0); }},
        {"bpm-0", [](Bytes* b) { put16(b, 78, 0); }},
        {"song-header-size-4G", [](Bytes* b) { put32(b, 60, 0xffffffffu); }},
        {"song-header-size-20", [](Bytes* b) { put32(b, 60, 20); }},
        {"rows-0", [&](Bytes* b) { put16(b, l.patterns[0] + 5, 0); }},
        {"rows-65535", [&](Bytes* b) { put16(b, l.patterns[0] + 5, 65535); }},
        {"packed-size-65535", [&](Bytes* b) { put16(b, l.patterns[0] + 7, 65535); }},
        {"pattern-header-4G", [&](Bytes* b) { put32(b, l.patterns[0], 0xffffffffu); }},
        {"instrument-header-4G", [&](Bytes* b) { put32(b, in1, 0xffffffffu); }},
        {"instrument-header-signed", [&](Bytes* b) { put32(b, in1, 0x8000u + 263); }},
        {"samples-65535", [&](Bytes* b) { put16(b, in1 + 27, 65535); }},
        {"sample-header-size-0", [&](Bytes* b) { put32(b, in1 + 29, 0); }},
        {"sample-header-size-4G", [&](Bytes* b) { put32(b, in1 + 29, 0xffffffffu); }},
        {"envelope-points-255", [&](Bytes* b) { (*b)[in1 + 225] = 255; }},
        {"sample-length-4G", [&](Bytes* b) { put32(b, sample1, 0xffffffffu); }},
        {"loop-length-4G", [&](Bytes* b) { put32(b, sample1 + 8, 0xffffffffu); }},
        {"loop-start-4G", [&](Bytes* b) { put32(b, sample1 + 4, 0xffffffffu); }},
    };
    for (const Case& c : absurd) {
        Bytes b = good;
        c.breakIt(&b);
        save(hostile + "absurd-" + c.name + ".xm", b);
    }

    // What must be refused, each a fault of the module player when it gets through.
    const Case refused[] = {
        // Instrument 1's envelope is live on channel 0 when row 2 starts instrument 4.
        {"empty-instrument-after-envelope", [](Bytes*) {}},
        // Channel 0 plays instrument 4 in pattern 1 only after pattern 0's envelope...
        // and only in a second pass, once the song has restarted at order 0.
        {"empty-instrument-after-restart", [](Bytes*) {}},
        // Instrument 1's key map sends C-5 to sample 5 of its one sample.
        {"sample-map-past-samples", [&](Bytes* b) { (*b)[in1 + 33 + 60] = 5; }},
        {"envelope-loop-past-points", [&](Bytes* b) { (*b)[in1 + 229] = 40; }},
        {"envelope-sustain-past-points", [&](Bytes* b) { (*b)[in1 + 227] = 200; }},
        {"panning-loop-past-points", [&](Bytes* b) { (*b)[in1 + 231] = 3; (*b)[in1 + 232] = 9; }},
        {"more-samples-than-stored", [&](Bytes* b) { put16(b, in2 + 27, 3); }},
        {"loop-start-past-sample-no-length", [&](Bytes* b) {
             put32(b, sample1 + 4, 0x7fffffffu); put32(b, sample1 + 8, 0); }},
        {"odd-16-bit-sample", [&](Bytes* b) { put32(b, in2 + 263, 239); }},
        {"empty-instrument-short-header", [&](Bytes* b) { put32(b, l.instruments[3], 31); }},
        // libmikmod's MOD loader, tried before its XM one, would take this file.
        {"mod-signature-at-1080", [](Bytes* b) { std::memcpy(b->data() + 1080, "M.K.", 4); }},
    };
    for (const Case& c : refused) {
        XmModule m = ordinary();
        if (c.name == "empty-instrument-after-envelope") {
            m.patterns[0].cells[0] = XmCell{49, 1, 0, 0, 0};
            m.patterns[0].cells[2 * 4] = XmCell{49, 4, 0, 0, 0};
        } else if (c.name == "empty-instrument-after-restart") {
            for (XmPattern& p : m.patterns)
                for (int row = 0; row < p.rowCount; row++)
                    if (p.cells[(size_t)row * 4].instrument == 1) p.cells[(size_t)row * 4].instrument = 2;
            m.orders = {1, 0};
            m.patterns[1].cells[0] = XmCell{49, 4, 0, 0, 0};
            m.patterns[0].cells[15 * 4] = XmCell{49, 1, 0, 0, 0};
        }
        Bytes b = writeXm(m);
        c.breakIt(&b);
        save(hostile + "refuse-" + c.name + ".xm", b);
    }
    return 0;
}
