/*
 * Checks the XM reader against the writer, the bounded file loader, the composed soundtrack and
 * the fixed-point functions of its synthesis. The reader tests serialise fullModule with writeXm
 * and hand readXm the intact bytes, their prefixes or damaged copies, then compare the parsed
 * module or the error text. The byte offsets in the damage table follow from the exact contents of
 * fullModule, so a change to that fixture moves them. The Soundtrack tests share one parsed copy
 * of the built music file, loaded once for the suite and only read afterwards; if loading fails,
 * SetUp stops each test before its body uses that copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "music/musicfile.h"
#include "music/xmreader.h"
#include "music/xmwriter.h"
#include "show/show.h"
#include "tests/fixtures/xm_fixtures.h"
#include "compose/soundtrack.h"
#include "compose/synth.h"

namespace {

// The settings are distinct, so swapped fields show up in the round trip. The negative finetune
// catches a lost sign, and panning 200 catches a byte read as signed.
XmSample sample(bool sixteenBit, int frames, XmLoopType loop, uint32_t loopStart,
                uint32_t loopLength) {
    XmSample s;
    s.name = sixteenBit ? "wide" : "narrow";
    s.sixteenBit = sixteenBit;
    s.loopType = loop;
    s.loopStart = loopStart;
    s.loopLength = loopLength;
    s.volume = 40;
    s.finetune = -17;
    s.relativeNote = 12;
    s.panning = 200;
    // The steps wrap around, which gives large jumps between neighbouring frames. In the 8-bit
    // case frame 6 is 222 - 128 = 94 and frame 7 is 259 % 256 - 128 = -125. XM stores differences
    // between frames, and -219 does not fit a signed byte, so writer and reader must both wrap.
    for (int i = 0; i < frames; i++)
        s.pcm.push_back((int16_t)(sixteenBit ? (i * 7919 % 65536) - 32768 : (i * 37 % 256) - 128));
    return s;
}

// Everything a well-formed module may hold: 32 channels, a 256-row pattern, an empty
// pattern, 8- and 16-bit samples with forward and ping-pong loops, two samples in one
// instrument, envelopes with sustain and loop, and an instrument with no samples.
XmModule fullModule() {
    XmModule m;
    m.name = "fixture";
    m.trackerName = "tests";
    m.channelCount = 32;
    m.defaultSpeed = 3;
    m.defaultBpm = 140;
    m.restartPosition = 1;
    // Pattern 0 is played twice, so the song length of 4 differs from the pattern count of 3 and
    // the two cannot be confused unnoticed.
    m.orders = {0, 1, 0, 2};
    XmPattern big;
    big.rowCount = 256;
    // Cells lie row by row, at row * 32 + channel. Index 33 is row 1 channel 1, index 100 is row 3
    // channel 4, and 255 * 32 + 31 is the very last cell.
    big.cells.resize(256 * 32);
    big.cells[0] = XmCell{49, 1, 0x50, 0, 0};
    big.cells[33] = XmCell{XM_KEY_OFF, 0, 0, 0, 0};
    big.cells[255 * 32 + 31] = XmCell{96, 2, 0, 0x0c, 0x20};
    big.cells[100] = XmCell{0, 0, 0x30, 0, 0};
    // A pattern with only blank cells is written as its 9-byte header with no packed data. The
    // offset of pattern 2 in the broken-field test counts on that.
    XmPattern empty;
    empty.rowCount = 1;
    empty.cells.resize(32);
    XmPattern small;
    small.rowCount = 3;
    small.cells.resize(3 * 32);
    // Row 0, channel 5, with all five fields set. The broken-field test patches the note of this
    // very cell, so both its position and the blank cells before it matter there.
    small.cells[5] = XmCell{1, 2, 0x10, 0x0f, 0x06};
    m.patterns = {big, empty, small};

    XmInstrument two;
    two.name = "two samples";
    // The lower 48 notes play the first sample and the rest the second, so every note of this
    // instrument has a sample. The accepted cases of the missing-sample test need that.
    for (int n = 0; n < 96; n++) two.sampleForNote[n] = n < 48 ? 0 : 1;
    two.samples = {sample(false, 301, XM_LOOP_FORWARD, 100, 201),
                   sample(true, 150, XM_LOOP_PINGPONG, 10, 40)};
    two.volumeEnvelope.pointCount = 4;
    // Ticks must rise strictly and values must stay within 64, or the reader refuses the module.
    // The sustain point and both loop ends must also be below the point count.
    const uint16_t vx[4] = {0, 5, 20, 60}, vy[4] = {0, 64, 32, 0};
    for (int i = 0; i < 4; i++) two.volumeEnvelope.x[i] = vx[i], two.volumeEnvelope.y[i] = vy[i];
    two.volumeEnvelope.flags = XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN | XM_ENVELOPE_LOOP;
    two.volumeEnvelope.sustainPoint = 2;
    two.volumeEnvelope.loopStart = 1;
    two.volumeEnvelope.loopEnd = 2;
    two.panningEnvelope.pointCount = 2;
    two.panningEnvelope.x[1] = 10;
    two.panningEnvelope.y[0] = 32;
    two.panningEnvelope.flags = XM_ENVELOPE_ON;
    two.fadeout = 300;
    two.vibratoDepth = 3;
    XmInstrument oneShot;
    oneShot.name = "one shot";
    oneShot.samples = {sample(true, 64, XM_LOOP_NONE, 0, 0)};
    XmInstrument none;
    none.name = "nothing";
    // Cells name instruments from 1, so this order makes 1 the one with envelopes, 2 the one-shot
    // and 3 the one without samples. The tests below rely on these numbers.
    m.instruments = {two, oneShot, none};
    return m;
}

bool read(const std::vector<unsigned char>& bytes, XmModule* m, std::string* error) {
    return readXm(bytes.data(), bytes.size(), m, error);
}

}  // namespace

TEST(XmReader, ReadsBackEverythingTheWriterWrote) {
    XmModule in = fullModule();
    std::vector<unsigned char> bytes = writeXm(in);
    XmModule out;
    std::string error;
    ASSERT_TRUE(read(bytes, &out, &error)) << error;
    EXPECT_EQ(out.name, "fixture");
    EXPECT_EQ(out.trackerName, "tests");
    EXPECT_EQ(out.channelCount, 32);
    EXPECT_EQ(out.defaultSpeed, 3);
    EXPECT_EQ(out.defaultBpm, 140);
    EXPECT_EQ(out.restartPosition, 1);
    EXPECT_EQ(out.orders, in.orders);
    ASSERT_EQ(out.patterns.size(), 3u);
    for (size_t p = 0; p < 3; p++) {
        EXPECT_EQ(out.patterns[p].rowCount, in.patterns[p].rowCount);
        ASSERT_EQ(out.patterns[p].cells.size(), in.patterns[p].cells.size());
        // The cells are compared as raw bytes, so all fields are covered at once, and the failure
        // message gives the flat cell index.
        for (size_t c = 0; c < in.patterns[p].cells.size(); c++)
            EXPECT_EQ(0, std::memcmp(&out.patterns[p].cells[c], &in.patterns[p].cells[c], sizeof(XmCell)))
                << "pattern " << p << " cell " << c;
    }
    ASSERT_EQ(out.instruments.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        const XmInstrument& a = in.instruments[i];
        const XmInstrument& b = out.instruments[i];
        EXPECT_EQ(b.name, a.name);
        ASSERT_EQ(b.samples.size(), a.samples.size());
        // An XM instrument without samples has only the short header: the note map, envelopes and
        // fadeout are not in the file, so there is nothing further to compare.
        if (a.samples.empty()) continue;
        EXPECT_EQ(0, std::memcmp(a.sampleForNote, b.sampleForNote, 96));
        // Each pair holds pointers to the written and the parsed envelope, so one body checks both
        // kinds. The memcmp calls span the whole x and y arrays, so entries beyond pointCount must
        // survive the trip too.
        for (const auto& [ea, eb] : {std::make_pair(&a.volumeEnvelope, &b.volumeEnvelope),
                                     std::make_pair(&a.panningEnvelope, &b.panningEnvelope)}) {
            EXPECT_EQ(eb->pointCount, ea->pointCount);
            EXPECT_EQ(eb->flags, ea->flags);
            EXPECT_EQ(eb->sustainPoint, ea->sustainPoint);
            EXPECT_EQ(eb->loopStart, ea->loopStart);
            EXPECT_EQ(eb->loopEnd, ea->loopEnd);
            EXPECT_EQ(0, std::memcmp(ea->x, eb->x, sizeof ea->x));
            EXPECT_EQ(0, std::memcmp(ea->y, eb->y, sizeof ea->y));
        }
        EXPECT_EQ(b.fadeout, a.fadeout);
        EXPECT_EQ(b.vibratoDepth, a.vibratoDepth);
        for (size_t s = 0; s < a.samples.size(); s++) {
            EXPECT_EQ(b.samples[s].pcm, a.samples[s].pcm);
            EXPECT_EQ(b.samples[s].sixteenBit, a.samples[s].sixteenBit);
            EXPECT_EQ(b.samples[s].loopType, a.samples[s].loopType);
            EXPECT_EQ(b.samples[s].loopStart, a.samples[s].loopStart);
            EXPECT_EQ(b.samples[s].loopLength, a.samples[s].loopLength);
            // These numbers are the fixed settings that sample() gives to all its samples.
            EXPECT_EQ(b.samples[s].volume, 40);
            EXPECT_EQ(b.samples[s].finetune, -17);
            EXPECT_EQ(b.samples[s].relativeNote, 12);
            EXPECT_EQ(b.samples[s].panning, 200);
            EXPECT_EQ(b.samples[s].name, a.samples[s].name);
        }
    }
}

// Each prefix is a heap block of exactly its size, so the sanitized build reports any
// read past the end of it.
TEST(XmReader, RefusesEveryTruncation) {
    std::vector<unsigned char> bytes = writeXm(fullModule());
    // The loop stops one short of the full size, since the complete file is valid. It starts at 0,
    // where the vector is empty and its data pointer may be null, so the reader must refuse on the
    // size before it touches the bytes.
    for (size_t n = 0; n < bytes.size(); n++) {
        std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + (ptrdiff_t)n);
        XmModule m;
        std::string error;
        // EXPECT rather than ASSERT lets the loop run on, so one run lists all the accepted
        // lengths.
        EXPECT_FALSE(read(prefix, &m, &error)) << "accepted the first " << n << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

// Offsets in fullModule()'s file: the song header at 60, pattern 0 at 336.
TEST(XmReader, RefusesBrokenFieldsWithTheirValues) {
    const std::vector<unsigned char> good = writeXm(fullModule());
    XmModule parsed;
    std::string error;
    // The undamaged bytes must parse first; otherwise the refusals below could come from the
    // fixture and not from the damage.
    ASSERT_TRUE(read(good, &parsed, &error));
    // The song header starts at 60 and is 276 bytes long, and 60 + 276 = 336.
    const size_t pattern0 = 336;
    // Bytes 7 and 8 of a pattern header hold the packed size, low byte first. It is read from the
    // file because it depends on how the writer packs the cells.
    const size_t pattern0Size = good[pattern0 + 7] | good[pattern0 + 8] << 8;
    const size_t pattern1 = pattern0 + 9 + pattern0Size;
    const size_t pattern2 = pattern1 + 9;
    const size_t pattern2Size = good[pattern2 + 7] | good[pattern2 + 8] << 8;
    const size_t instrument1 = pattern2 + 9 + pattern2Size;
    // An instrument header with samples takes 263 bytes here, and its 40-byte sample headers
    // follow it back to back.
    const size_t sample1 = instrument1 + 263;        // its first sample header
    const size_t sample2 = sample1 + 40;
    // The sample data comes after both sample headers: 301 frames of one byte, then 150 frames of
    // two bytes, which is 300 bytes.
    const size_t instrument2 = sample2 + 40 + 301 + 300;
    const size_t lastSample = instrument2 + 263;
    // The one-shot has a single sample header and 64 frames of two bytes, hence 40 + 128.
    const size_t instrument3 = lastSample + 40 + 128;

    // The expected text is searched for within the error, so a case may give just the part that
    // identifies the refusal, including the offending value.
    struct Case {
        const char* expected;
        std::function<void(std::vector<unsigned char>*)> breakIt;
    };
    // Most values sit just past a limit. Sample lengths and loops are in bytes in the file: the
    // 16-bit loop 10+40 in frames is stored as 20+80, so 21 splits a frame. Envelope points take 4
    // bytes, tick then value, from offset 129: +6 is the value of point 1 and +8 the tick of point
    // 2. In the last case 157 bytes are left, the 128 of sample data plus the 29-byte header of
    // instrument 3.
    const Case cases[] = {
        {"not an XM file", [](auto* b) { (*b)[3] = 'x'; }},
        {"byte 37 is 0x00", [](auto* b) { (*b)[37] = 0; }},
        {"format version 0x0103", [](auto* b) { put16(b, 58, 0x0103); }},
        {"another module format's signature", [](auto* b) { std::memcpy(b->data() + 1080, "M.K.", 4); }},
        {"another module format's signature", [](auto* b) { std::memcpy(b->data() + 1080, "12CH", 4); }},
        {"another module format's signature", [](auto* b) { std::memcpy(b->data() + 44, "SCRM", 4); }},
        {"another module format's signature", [](auto* b) { std::memcpy(b->data() + 20, "!Scream!", 8); }},
        {"header size 19 is not 276", [](auto* b) { put32(b, 60, 19); }},
        {"header size 277 is not 276", [](auto* b) { put32(b, 60, 277); }},
        {"song length 0 not in 1-256", [](auto* b) { put16(b, 64, 0); }},
        {"restart position 4 beyond song length 4", [](auto* b) { put16(b, 66, 4); }},
        {"channel count 0 not in 1-32", [](auto* b) { put16(b, 68, 0); }},
        {"channel count 33 not in 1-32", [](auto* b) { put16(b, 68, 33); }},
        {"pattern count 257 above 256", [](auto* b) { put16(b, 70, 257); }},
        {"instrument count 129 above 128", [](auto* b) { put16(b, 72, 129); }},
        {"default speed 0 not in 1-31", [](auto* b) { put16(b, 76, 0); }},
        {"default BPM 31 not in 32-255", [](auto* b) { put16(b, 78, 31); }},
        {"order 3 plays pattern 3 of 3", [](auto* b) { (*b)[80 + 3] = 3; }},
        {"pattern 0 header length 8 below 9", [=](auto* b) { put32(b, pattern0, 8); }},
        {"pattern 0 packing type 1", [=](auto* b) { (*b)[pattern0 + 4] = 1; }},
        {"pattern 0 row count 257 not in 1-256", [=](auto* b) { put16(b, pattern0 + 5, 257); }},
        {"pattern 0 row count 0", [=](auto* b) { put16(b, pattern0 + 5, 0); }},
        {"pattern 1 packed size 65535 exceeds file", [=](auto* b) { put16(b, pattern1 + 7, 65535); }},
        {"pattern 0 packed data", [=](auto* b) { put16(b, pattern0 + 7, (unsigned)pattern0Size - 1); }},
        {"but its 8192 cells take", [=](auto* b) { put16(b, pattern0 + 7, (unsigned)pattern0Size + 1); }},
        {"pattern 2 packed data (3 bytes) ends at cell 3", [=](auto* b) { put16(b, pattern2 + 7, 3); }},
        {"pattern 2 row 0 channel 5 note 98 above 97", [=](auto* b) {
             // Cells 0-4 are one flag byte each; cell 5 has all five fields, stored plainly.
             (*b)[pattern2 + 9 + 5] = 98; }},
        {"instrument 1 header size 28 below 29", [=](auto* b) { put32(b, instrument1, 28); }},
        {"instrument 1 header size 100 too small for its 2 samples", [=](auto* b) { put32(b, instrument1, 100); }},
        {"instrument 1 has 17 samples, at most 16", [=](auto* b) { put16(b, instrument1 + 27, 17); }},
        {"instrument 1 sample header size 39 is not 40", [=](auto* b) { put32(b, instrument1 + 29, 39); }},
        {"instrument 1 sample header size 41 is not 40", [=](auto* b) { put32(b, instrument1 + 29, 41); }},
        {"instrument 1 header size 32768 above 32767", [=](auto* b) { put32(b, instrument1, 0x8000); }},
        {"instrument 3 header size 31 cuts its sample header size field", [=](auto* b) { put32(b, instrument3, 31); }},
        {"instrument 1 volume envelope has 13 points", [=](auto* b) { (*b)[instrument1 + 225] = 13; }},
        {"instrument 1 volume envelope sustain point 4 of 4 points", [=](auto* b) { (*b)[instrument1 + 227] = 4; }},
        {"instrument 1 volume envelope loop 1-4 of 4 points", [=](auto* b) { (*b)[instrument1 + 229] = 4; }},
        {"instrument 1 volume envelope loop 3-2", [=](auto* b) { (*b)[instrument1 + 228] = 3; }},
        {"instrument 1 volume envelope point 1 value 65 above 64", [=](auto* b) { put16(b, instrument1 + 129 + 6, 65); }},
        {"instrument 1 volume envelope point 2 at tick 5, not after 5", [=](auto* b) { put16(b, instrument1 + 129 + 8, 5); }},
        {"instrument 1 panning envelope sustain point 2 of 2", [=](auto* b) {
             (*b)[instrument1 + 234] |= XM_ENVELOPE_SUSTAIN; (*b)[instrument1 + 230] = 2; }},
        {"instrument 1 panning envelope is on with no points", [=](auto* b) { (*b)[instrument1 + 226] = 0; }},
        {"instrument 1 sample 0 loop 100+202 beyond its length 301", [=](auto* b) { put32(b, sample1 + 8, 202); }},
        {"instrument 1 sample 0 loop at 100 has no length", [=](auto* b) { put32(b, sample1 + 8, 0); }},
        {"instrument 1 sample 0 loop type 3", [=](auto* b) { (*b)[sample1 + 14] = 3; }},
        {"instrument 1 sample 0 volume 65 above 64", [=](auto* b) { (*b)[sample1 + 12] = 65; }},
        {"instrument 1 sample 0 is ADPCM", [=](auto* b) { (*b)[sample1 + 17] = 0xad; }},
        {"instrument 1 16-bit sample 1 has odd length 301", [=](auto* b) { put32(b, sample2, 301); }},
        {"instrument 1 16-bit sample 1 has odd length 300 / loop 21+80", [=](auto* b) { put32(b, sample2 + 4, 21); }},
        {"instrument 2 sample 0 length 1000 exceeds file (157 left)", [=](auto* b) { put32(b, lastSample, 1000); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage from adding up.
        std::vector<unsigned char> bytes = good;
        c.breakIt(&bytes);
        XmModule m;
        // The string is shared by all cases. Without clearing it, the text of an earlier refusal
        // could satisfy a case that sets no error.
        error.clear();
        EXPECT_FALSE(read(bytes, &m, &error)) << "accepted: " << c.expected;
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "expected \"" << c.expected << "\", got \"" << error << "\"";
    }
}


// Jumps, breaks and the restart at order 0 change which note comes first, so the
// check holds per channel over the whole song rather than in pattern order.
TEST(XmReader, RefusesANoteWithNoSampleOnAChannelWhereAnEnvelopeCanBeLive) {
    // Instrument 1 has envelopes, 2 has none and no sample for note 50, 3 has no samples,
    // 9 does not exist. Orders {2}: pattern 2 is heard, pattern 1 never.
    struct Cell {
        int pattern, row, channel;
        XmCell cell;
    };
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        int refusedRow;  // of pattern 2, channel 0; -1 when the module is accepted
    };
    // In "live after the restart", row 0 plays before any envelope exists, but row 1 starts
    // instrument 1 and the song then loops, so row 0 is refused. In the last bare-note case the
    // channel has named instruments 1 and 2; note 50 could go to 2, which has no sample for it, so
    // row 2 is refused. An instrument without a note is the mirror image: notes 49 and 50 were
    // played, and instrument 2 might restart 50.
    const Case cases[] = {
        {"no envelope before", {{2, 1, 0, {49, 3, 0, 0, 0}}}, -1},
        {"a one-shot before", {{2, 0, 0, {49, 2, 0, 0, 0}}, {2, 1, 0, {49, 3, 0, 0, 0}}}, -1},
        {"envelope live", {{2, 0, 0, {49, 1, 0, 0, 0}}, {2, 1, 0, {49, 3, 0, 0, 0}}}, 1},
        {"no such instrument", {{2, 0, 0, {49, 1, 0, 0, 0}}, {2, 1, 0, {49, 9, 0, 0, 0}}}, 1},
        {"the same instrument again", {{2, 0, 0, {49, 1, 0, 0, 0}}, {2, 1, 0, {60, 0, 0, 0, 0}}}, -1},
        {"envelope later in the song, live after the restart",
         {{2, 0, 0, {49, 3, 0, 0, 0}}, {2, 1, 0, {49, 1, 0, 0, 0}}}, 0},
        {"a bare note every instrument named on the channel has a sample for",
         {{2, 0, 0, {49, 1, 0, 0, 0}}, {2, 1, 0, {49, 2, 0, 0, 0}}, {2, 2, 0, {49, 0, 0, 0, 0}}}, -1},
        {"a bare note may play any instrument named on the channel",
         {{2, 0, 0, {49, 1, 0, 0, 0}}, {2, 1, 0, {49, 2, 0, 0, 0}}, {2, 2, 0, {50, 0, 0, 0, 0}}}, 2},
        {"an instrument without a note restarts a played note",
         {{2, 0, 0, {49, 1, 0, 0, 0}}, {2, 1, 0, {0, 3, 0, 0, 0}}}, 1},
        {"an instrument without a note may restart any note played on the channel",
         {{2, 0, 0, {49, 1, 0, 0, 0}}, {2, 1, 0, {50, 1, 0, 0, 0}}, {2, 2, 0, {0, 2, 0, 0, 0}}}, 2},
        {"another channel", {{2, 0, 0, {49, 1, 0, 0, 0}}, {2, 1, 1, {49, 3, 0, 0, 0}}}, -1},
        {"a pattern no order plays", {{2, 0, 0, {49, 1, 0, 0, 0}}, {1, 0, 0, {49, 3, 0, 0, 0}}}, -1},
    };
    for (const Case& c : cases) {
        XmModule m = fullModule();
        // The map is indexed by note - 1. Instrument 2 has one sample, number 0, so entry 1 points
        // at no sample and note 50 has nothing to play.
        m.instruments[1].sampleForNote[50 - 1] = 1;
        m.patterns[1].rowCount = 3;
        // Blanking all patterns removes the notes of fullModule, so only the cells listed in the
        // case decide the outcome. Pattern 1 has just been given more rows, so its cell array must
        // be resized here to match.
        for (XmPattern& p : m.patterns) p.cells.assign((size_t)p.rowCount * 32, XmCell{});
        for (const Cell& cell : c.cells)
            m.patterns[cell.pattern].cells[(size_t)cell.row * 32 + cell.channel] = cell.cell;
        // The song is now one order long. The fixture's restart position of 1 would be refused for
        // that alone, so it goes back to 0.
        m.orders = {2};
        m.restartPosition = 0;
        XmModule out;
        std::string error;
        EXPECT_EQ(read(writeXm(m), &out, &error), c.refusedRow < 0) << c.what << ": " << error;
        if (c.refusedRow >= 0) {
            const std::string where = "pattern 2 row " + std::to_string(c.refusedRow) + " channel 0: ";
            // The message must begin with the place, which pins the refusal to the expected row.
            // Finding the text somewhere later would not be enough.
            EXPECT_EQ(error.find(where), 0u) << c.what << ": " << error;
            EXPECT_NE(error.find("may start an instrument with no sample for the note"), std::string::npos)
                << error;
        }
    }
}

// Only a regular file of at most the limit is read, whole; nothing blocks. Sparse files
// make the sizes cheap.
TEST(MusicFile, ReadsOnlyABoundedRegularFileWithoutBlocking) {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/velmora_musicfile_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    const std::vector<unsigned char> module = writeXm(fullModule());
    FILE* f = std::fopen((d + "/module").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(module.data(), 1, module.size(), f);
    std::fclose(f);
    for (const char* name : {"/limit", "/over", "/huge"}) std::fclose(std::fopen((d + name).c_str(), "wb"));
    // truncate also lengthens a file, without writing data. The pair of sizes brackets the limit:
    // exactly the maximum is read, one byte more is refused.
    ASSERT_EQ(truncate((d + "/limit").c_str(), (off_t)MUSIC_FILE_MAX_BYTES), 0);
    ASSERT_EQ(truncate((d + "/over").c_str(), (off_t)MUSIC_FILE_MAX_BYTES + 1), 0);
    // 4 GiB is 2^32, so a size cut to 32 bits would look like 0 and pass as an empty file. The
    // cast comes before the shift because 4 << 30 overflows an int.
    ASSERT_EQ(truncate((d + "/huge").c_str(), (off_t)4 << 30), 0);
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((d + "/directory").c_str(), 0700), 0);
    // Reading this device never reaches an end. The two links show that the target decides: one
    // leads to a device and is refused, the other to a regular file and is read.
    ASSERT_EQ(symlink("/dev/zero", (d + "/zero").c_str()), 0);
    ASSERT_EQ(symlink("module", (d + "/link").c_str()), 0);
    std::fclose(std::fopen((d + "/empty").c_str(), "wb"));

    struct Case {
        const char* name;
        bool read;
        size_t size;
        const char* why;  // the start of the reason given when it is not read
    };
    const Case cases[] = {
        {"/module", true, module.size(), ""},
        {"/link", true, module.size(), ""},
        {"/empty", true, 0, ""},
        {"/limit", true, MUSIC_FILE_MAX_BYTES, ""},
        {"/over", false, 0, "larger than 32 MiB"},
        {"/huge", false, 0, "larger than 32 MiB"},
        {"/fifo", false, 0, "a FIFO, not a module file"},
        {"/directory", false, 0, "a directory, not a module file"},
        {"/zero", false, 0, "a device, not a module file"},
        {"/missing", false, 0, ""},  // missing: no reason, nothing to say
    };
    for (const Case& c : cases) {
        // Both outputs start with leftovers. A failed read must empty the bytes and a successful
        // one must replace them. The reason is left alone on success, overwritten on refusal and
        // made empty for a missing file.
        std::vector<unsigned char> bytes(3, 1);
        std::string why = "unchanged";
        EXPECT_EQ(readMusicFile(d + c.name, &bytes, &why), c.read) << c.name;
        EXPECT_EQ(bytes.size(), c.size) << c.name;
        EXPECT_EQ(why, c.read ? "unchanged" : c.why) << c.name;
    }
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readMusicFile(d + "/module", &bytes));
    EXPECT_TRUE(bytes == module);
    EXPECT_TRUE(isPlayableXm(bytes.data(), bytes.size()));
    std::string why;
    // Only the stated size shrinks, by one byte, so the last sample no longer fits and the
    // reader's reason must be passed on.
    EXPECT_FALSE(isPlayableXm(bytes.data(), bytes.size() - 1, &why));
    EXPECT_FALSE(why.empty()) << "a refused module without the reader's reason";
    EXPECT_EQ(std::system(("rm -rf " + d).c_str()), 0);
}

// The soundtrack as the build wrote it beside the program.
class Soundtrack : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the file is read and parsed a single time.
    static void SetUpTestSuite() {
        bytes = new std::vector<unsigned char>;
        module = new XmModule;
        // This text remains when the file cannot be loaded, because && then skips readXm. If
        // parsing fails instead, the reader's message takes its place.
        std::string error = "cannot be read";
        readOk = readMusicFile(VELMORA_MUSIC_FILE, bytes) &&
                 readXm(bytes->data(), bytes->size(), module, &error);
        if (!readOk) std::fprintf(stderr, "%s: %s\n", VELMORA_MUSIC_FILE, error.c_str());
    }
    static void TearDownTestSuite() {
        delete bytes;
        delete module;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies may use the
    // module without checking it again.
    void SetUp() override { ASSERT_TRUE(readOk) << VELMORA_MUSIC_FILE; }

    // Song row at which each order starts, and one past the end.
    static std::vector<int> orderRows() {
        // A running sum over the order list, with one more entry than there are orders. Two orders
        // of 64 rows give 0, 64, 128, and the last entry is the length of the song.
        std::vector<int> rows{0};
        for (uint8_t p : module->orders) rows.push_back(rows.back() + module->patterns[p].rowCount);
        return rows;
    }
    // The cell a channel plays at a song row.
    static const XmCell& cellAt(int row, int channel) {
        // The row must lie in the song, from 0 to below the last entry of rows, because the search
        // has no other stop. With rows 0, 64, 128, row 70 belongs to order 1 and is row 6 of its
        // pattern. The returned reference points into the shared module.
        std::vector<int> rows = orderRows();
        size_t o = 0;
        while (rows[o + 1] <= row) o++;
        const XmPattern& p = module->patterns[module->orders[o]];
        return p.cells[(size_t)(row - rows[o]) * module->channelCount + channel];
    }

    // Static because GoogleTest creates a new fixture object for each test. The suite owns both
    // objects from SetUpTestSuite until TearDownTestSuite.
    static std::vector<unsigned char>* bytes;
    static XmModule* module;
    static bool readOk;
};
std::vector<unsigned char>* Soundtrack::bytes = nullptr;
XmModule* Soundtrack::module = nullptr;
bool Soundtrack::readOk = false;

TEST_F(Soundtrack, IsTheComposerOutputWithinTheBudget) {
    // Equal bytes require the composer and the writer to be deterministic: anything taken from the
    // clock, an address or uninitialised memory would show up as a difference.
    std::vector<unsigned char> again = writeXm(composeSoundtrack());
    EXPECT_TRUE(again == *bytes) << "composing twice gives other bytes than the build's file";
    EXPECT_LE(bytes->size(), 65536u);
    EXPECT_EQ(module->defaultSpeed, SOUNDTRACK_SPEED);
    EXPECT_EQ(module->defaultBpm, SOUNDTRACK_BPM);
    EXPECT_EQ(module->restartPosition, 0);
    EXPECT_LE(module->orders.size(), 256u);
    // With more orders than patterns, at least one pattern must be played twice.
    EXPECT_LT(module->patterns.size(), module->orders.size()) << "no pattern is reused";
}

TEST_F(Soundtrack, SectionsStartOnRowsAtTheSceneStarts) {
    // A row lasts speed * 2.5 / bpm seconds: 1/6 s.
    ASSERT_EQ(SOUNDTRACK_SPEED * 2500 * ROWS_PER_SECOND, SOUNDTRACK_BPM * 1000);
    // The first section is checked on its own; the loop compares the others with the scene table.
    // Times are compared by cross-multiplying, so nothing is rounded: at 6 rows per second, a
    // scene at 10000 ms must start on row 60, as 60 * 1000 = 10000 * 6.
    EXPECT_EQ(SECTION_START_ROWS[0], 0);
    for (int k = 1; k < SECTION_COUNT; k++)
        EXPECT_EQ(SECTION_START_ROWS[k] * 1000, sceneTable[k].window.startMs * ROWS_PER_SECOND) << "scene " << k + 1;
    std::vector<int> rows = orderRows();
    EXPECT_GE(rows.back() * 1000, showEndMs * ROWS_PER_SECOND) << "the song is shorter than the show";
    // The table has one entry beyond the last section, which marks the end of the song.
    EXPECT_EQ(rows.back(), SECTION_START_ROWS[SECTION_COUNT]);
    std::set<int> starts(rows.begin(), rows.end());
    for (int k = 0; k < SECTION_COUNT; k++) {
        int row = SECTION_START_ROWS[k];
        // A section has to begin at the top of a pattern, not somewhere inside one.
        EXPECT_TRUE(starts.count(row)) << "no order starts at section " << k << " (row " << row << ")";
        int notes = 0;
        for (int c = 0; c < module->channelCount; c++) {
            // Notes run from 1 to 96. 0 is an empty cell and 97 a key-off, and neither counts as
            // something starting.
            uint8_t n = cellAt(row, c).note;
            if (n >= 1 && n <= 96) notes++;
        }
        EXPECT_GT(notes, 0) << "nothing starts on the first row of section " << k;
    }
}

// Only plain notes, key-offs, instrument numbers and set-volume: both module players
// (libmikmod behind SDL_mixer, libxmp) play them alike, and no random waveform can
// touch the C library's generator.
TEST_F(Soundtrack, UsesOnlyPortableCommands) {
    for (size_t p = 0; p < module->patterns.size(); p++)
        for (const XmCell& c : module->patterns[p].cells) {
            // This loop covers stored patterns, not the order list, so a pattern would be checked
            // even if no order played it.
            EXPECT_EQ(c.effect, 0) << "pattern " << p;
            EXPECT_EQ(c.parameter, 0) << "pattern " << p;
            EXPECT_TRUE(c.volume == 0 || (c.volume >= 0x10 && c.volume <= 0x50)) << "pattern " << p;
            // Each note must name its instrument, so what it plays never depends on earlier cells.
            // The two range checks are fatal because the next line uses the number as an index.
            if (c.note >= 1 && c.note <= 96) {
                ASSERT_GE(c.instrument, 1) << "pattern " << p;
                ASSERT_LE(c.instrument, (int)module->instruments.size());
                EXPECT_FALSE(module->instruments[c.instrument - 1].samples.empty());
            }
        }
    // Vibrato can also come from the instrument header, which the checks on cells do not reach.
    for (const XmInstrument& in : module->instruments) EXPECT_EQ(in.vibratoDepth, 0) << in.name;
}

TEST_F(Soundtrack, InstrumentsAreSynthesisedAndSustainedOnShortLoops) {
    const char* names[VOICE_COUNT] = {"kick", "snare", "hat", "clap", "bass",
                                      "pad",  "arp",   "lead", "bell", "crash"};
    // Matched by index with the names above and with the module's instruments, so all three must
    // keep the same order.
    const bool sustains[VOICE_COUNT] = {false, false, false, false, true, true, true, true, true, true};
    ASSERT_EQ(module->instruments.size(), (size_t)VOICE_COUNT);
    for (int v = 0; v < VOICE_COUNT; v++) {
        const XmInstrument& in = module->instruments[v];
        EXPECT_EQ(in.name, names[v]);
        ASSERT_EQ(in.samples.size(), 1u) << names[v];
        const XmSample& s = in.samples[0];
        // The limits are about 61% of full scale for 16-bit samples (20000 of 32767) and 79% for
        // 8-bit ones (100 of 127). An int holds the peak because the magnitude of -32768 does not
        // fit in int16_t.
        int peak = 0;
        for (int16_t x : s.pcm) peak = std::max(peak, std::abs((int)x));
        EXPECT_GT(peak, s.sixteenBit ? 20000 : 100) << names[v] << " is not normalised";
        // The loop must end exactly at the last frame: frames after a forward loop would never be
        // played and would only take up space in the file.
        if (sustains[v]) {
            EXPECT_EQ(s.loopType, XM_LOOP_FORWARD) << names[v];
            EXPECT_GT(s.loopLength, 0u) << names[v];
            EXPECT_LE(s.loopLength, 4096u) << names[v];
            EXPECT_EQ(s.loopStart + s.loopLength, s.pcm.size()) << names[v];
            EXPECT_TRUE(in.volumeEnvelope.flags & XM_ENVELOPE_ON) << names[v];
        } else {
            EXPECT_EQ(s.loopLength, 0u) << names[v];
            // One-shot drums die away to (nearly) nothing by their last frame.
            EXPECT_LT(std::abs((int)s.pcm.back()), peak / 20) << names[v];
        }
    }
    // Every key-off lands on an instrument with a volume envelope: without one a key-off
    // cuts the note in one of the two players only.
    std::vector<int> current(module->channelCount, 0);
    // Follows the order list as a player would, and keeps the instrument of each channel from one
    // pattern to the next, since a key-off may release a note begun in an earlier pattern.
    for (uint8_t o : module->orders) {
        const XmPattern& p = module->patterns[o];
        for (size_t i = 0; i < p.cells.size(); i++) {
            const XmCell& c = p.cells[i];
            int channel = (int)(i % module->channelCount);
            // Updated before the key-off test, so a cell holding both an instrument and a key-off
            // is judged by the instrument it names.
            if (c.instrument) current[channel] = c.instrument;
            if (c.note == XM_KEY_OFF) {
                // A key-off before any instrument on the channel would give index -1 below, so
                // this check is fatal.
                ASSERT_GT(current[channel], 0);
                EXPECT_TRUE(module->instruments[current[channel] - 1].volumeEnvelope.flags & XM_ENVELOPE_ON)
                    << "key-off on channel " << channel;
            }
        }
    }
}

TEST_F(Soundtrack, EndsWithNothingHeldSoTheRestartAtOrderZeroIsSmooth) {
    // Song rows are used here, so the checks hold across pattern boundaries. Key-offs may still
    // appear in the final rows, as only notes 1 to 96 are forbidden there.
    std::vector<int> rows = orderRows();
    int end = rows.back();
    // The last four seconds start no note, and the first second of the song has only
    // its soft pad.
    for (int row = end - 4 * ROWS_PER_SECOND; row < end; row++)
        for (int c = 0; c < module->channelCount; c++)
            EXPECT_FALSE(cellAt(row, c).note >= 1 && cellAt(row, c).note <= 96) << "row " << row;
    for (int row = 0; row < ROWS_PER_SECOND; row++)
        for (int c = 0; c < module->channelCount; c++) {
            const XmCell& cell = cellAt(row, c);
            if (cell.note >= 1 && cell.note <= 96) {
                EXPECT_TRUE(cell.instrument == PAD || cell.instrument == BELL) << "row " << row;
            }
        }
}

// The sine takes its phase as a fraction of 2^32, so 0x40000000 is a quarter turn and 0x15555555 a
// twelfth. Its peaks are symmetric at 32767 and -32767. The exponential has 16 fraction bits in
// both input and output: 65536 means 1, and an input of 1 halves the result to 32768.
TEST(Synthesis, FixedPointPrimitives) {
    EXPECT_EQ(sineQ15(0), 0);
    EXPECT_EQ(sineQ15(0x40000000u), 32767);
    EXPECT_EQ(sineQ15(0xc0000000u), -32767);
    EXPECT_NEAR(sineQ15(0x15555555u), 16384, 2);  // sin(pi / 6) = 0.5
    EXPECT_EQ(exp2NegQ16(0), 65536);
    EXPECT_NEAR(exp2NegQ16(65536), 32768, 8);
    EXPECT_NEAR(exp2NegQ16(32768), 46341, 8);  // 2^-0.5
    // 2^-40 in this format would be 2^-24, which rounds to 0. An exponent this large also exceeds
    // the width of a 32-bit value, so it cannot simply be used as a 32-bit shift count.
    EXPECT_EQ(exp2NegQ16(40 << 16), 0);
}
