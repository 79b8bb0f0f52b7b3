#include "music/xmreader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Layout of the fixed parts, in bytes from the start of each structure.
constexpr size_t PREAMBLE_SIZE = 60;          // id, name, 0x1a, tracker, version
constexpr size_t HEADER_FIXED = 20;           // size field and the eight 16-bit fields
// The song header is 276 bytes in every tracker's files; libmikmod reads the patterns
// straight after the 256 orders whatever the size field says, so another size would
// make it read other bytes than these.
constexpr uint32_t SONG_HEADER_SIZE = 276;
constexpr size_t PATTERN_HEADER_MIN = 9;
constexpr size_t INSTRUMENT_HEADER_MIN = 29;  // size, name, type, sample count
constexpr size_t INSTRUMENT_HEADER_SHORT = 33; // ... and the sample header size
constexpr size_t INSTRUMENT_HEADER_FULL = 241; // ... up to and including the fadeout
// libmikmod takes an instrument header size as a signed 16-bit number and skips up to
// its end byte by byte: a size that is negative that way, or that ends before the
// fields it reads (30-32 bytes without samples), puts it somewhere else or loops.
constexpr uint32_t INSTRUMENT_HEADER_MAX = 0x7fff;
// Players step through sample headers 40 bytes at a time whatever the instrument says.
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;

// The file's bytes, reached only through reads that check their own bounds: a read of
// bytes that are not all inside the file gives zeros and marks the reader as overrun,
// so nothing past the end is ever read, whatever the caller checked before. need()
// refuses a structure that does not fit, naming it; a reader that overran anyway
// (a check missing) is refused by readXm rather than read as zeros.
struct Reader {
    const unsigned char* data;
    size_t size;
    std::string* error;
    bool overrun = false;

    bool fits(size_t at, uint64_t length) const { return at <= size && length <= size - at; }
    size_t left(size_t at) const { return at <= size ? size - at : 0; }
    void copy(size_t at, size_t length, void* out) {
        if (fits(at, length)) {
            std::memcpy(out, data + at, length);
        } else {
            std::memset(out, 0, length);
            overrun = true;
        }
    }
    uint8_t u8(size_t at) {
        uint8_t b;
        copy(at, 1, &b);
        return b;
    }
    uint16_t u16(size_t at) {
        uint8_t b[2];
        copy(at, 2, b);
        return (uint16_t)(b[0] | b[1] << 8);
    }
    uint32_t u32(size_t at) {
        uint8_t b[4];
        copy(at, 4, b);
        return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    }
    // A zero-padded text field: up to its first zero byte.
    std::string text(size_t at, size_t length) {
        std::string s(length, '\0');
        copy(at, length, &s[0]);
        s.resize(std::strlen(s.c_str()));
        return s;
    }
    // Whether the file holds these bytes at at; a file too short for them does not.
    bool holds(size_t at, const char* bytes, size_t length) const {
        return fits(at, length) && std::memcmp(data + at, bytes, length) == 0;
    }

    bool fail(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // True when [at, at + length) lies inside the file; otherwise fails naming what.
    bool need(size_t at, uint64_t length, const char* what) const {
        if (fits(at, length)) return true;
        return fail("%s (%llu bytes at %zu) exceeds file (%zu left)", what,
                    (unsigned long long)length, at, left(at));
    }
};

bool Reader::fail(const char* format, ...) const {
    if (error != nullptr) {
        char message[256];
        va_list args;
        va_start(args, format);
        vsnprintf(message, sizeof message, format, args);
        va_end(args);
        *error = message;
    }
    return false;
}

// libmikmod offers a file to each of its loaders in turn and the MOD, S3M and STM ones
// come before XM: an XM with their signature where they look (byte 1080, byte 44,
// bytes 20-27 of the song name) would be read by another format's loader.
bool hasOtherSignature(Reader& r) {
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    if (r.fits(1080, 4)) {
        unsigned char id[4];
        r.copy(1080, 4, id);
        for (const char* s : {"M.K.", "M!K!", "M&K!", "N.T.", "OKTA", "OCTA", "CD81"})
            if (std::memcmp(id, s, 4) == 0) return true;
        for (const char* s : {"FLT", "EXO", "TDZ", "FA0"})
            if (std::memcmp(id, s, 3) == 0 && digit(id[3])) return true;
        if (digit(id[0]) && std::memcmp(id + 1, "CHN", 3) == 0) return true;
        if (digit(id[0]) && digit(id[1]) && id[2] == 'C' && (id[3] == 'H' || id[3] == 'N')) return true;
    }
    if (r.holds(44, "SCRM", 4)) return true;
    for (const char* s : {"!Scream!", "BMOD2STM", "WUZAMOD!", "SWavePro"})
        if (r.holds(20, s, 8)) return true;
    return false;
}

bool readHeader(Reader& r, XmModule* m, size_t* patternsAt, int* patternCount,
                int* instrumentCount) {
    if (!r.need(0, PREAMBLE_SIZE + HEADER_FIXED, "header")) return false;
    if (!r.holds(0, "Extended Module: ", 17))
        return r.fail("not an XM file (no \"Extended Module: \" id)");
    if (r.u8(37) != 0x1a) return r.fail("byte 37 is 0x%02x, not 0x1a", r.u8(37));
    uint16_t version = r.u16(58);
    if (version != 0x0104) return r.fail("format version 0x%04x, only 0x0104 is read", version);
    if (hasOtherSignature(r)) return r.fail("holds another module format's signature");
    m->name = r.text(17, 20);
    m->trackerName = r.text(38, 20);

    uint32_t headerSize = r.u32(60);
    int songLength = r.u16(64);
    m->restartPosition = r.u16(66);
    m->channelCount = r.u16(68);
    *patternCount = r.u16(70);
    *instrumentCount = r.u16(72);
    m->linearFrequencies = (r.u16(74) & 1) != 0;
    m->defaultSpeed = r.u16(76);
    m->defaultBpm = r.u16(78);
    if (songLength < 1 || songLength > 256) return r.fail("song length %d not in 1-256", songLength);
    if (m->restartPosition >= songLength)
        return r.fail("restart position %d beyond song length %d", m->restartPosition, songLength);
    if (m->channelCount < 1 || m->channelCount > XM_MAX_CHANNELS)
        return r.fail("channel count %d not in 1-%d", m->channelCount, XM_MAX_CHANNELS);
    if (*patternCount > XM_MAX_PATTERNS)
        return r.fail("pattern count %d above %d", *patternCount, XM_MAX_PATTERNS);
    if (*instrumentCount > XM_MAX_INSTRUMENTS)
        return r.fail("instrument count %d above %d", *instrumentCount, XM_MAX_INSTRUMENTS);
    if (m->defaultSpeed < 1 || m->defaultSpeed > 31)
        return r.fail("default speed %d not in 1-31", m->defaultSpeed);
    if (m->defaultBpm < 32 || m->defaultBpm > 255)
        return r.fail("default BPM %d not in 32-255", m->defaultBpm);
    if (headerSize != SONG_HEADER_SIZE)
        return r.fail("header size %u is not %u", headerSize, SONG_HEADER_SIZE);
    if (!r.need(PREAMBLE_SIZE, headerSize, "header")) return false;

    m->orders.resize(songLength);
    r.copy(PREAMBLE_SIZE + HEADER_FIXED, songLength, m->orders.data());
    for (int i = 0; i < songLength; i++)
        if (m->orders[i] >= *patternCount)
            return r.fail("order %d plays pattern %d of %d", i, m->orders[i], *patternCount);
    *patternsAt = PREAMBLE_SIZE + headerSize;
    return true;
}

// Packed cells: a byte with the top bit set says which of the five fields follow
// (bits 0-4: note, instrument, volume, effect, parameter); any other byte is a note
// followed by all four other fields.
bool readPattern(Reader& r, int index, int channels, size_t* at, XmPattern* p) {
    if (!r.need(*at, PATTERN_HEADER_MIN, "pattern header")) return false;
    uint32_t headerLength = r.u32(*at);
    int packing = r.u8(*at + 4);
    p->rowCount = r.u16(*at + 5);
    uint16_t packedSize = r.u16(*at + 7);
    if (headerLength < PATTERN_HEADER_MIN)
        return r.fail("pattern %d header length %u below %zu", index, headerLength, PATTERN_HEADER_MIN);
    if (packing != 0) return r.fail("pattern %d packing type %d is not 0", index, packing);
    if (p->rowCount < 1 || p->rowCount > XM_MAX_ROWS)
        return r.fail("pattern %d row count %d not in 1-%d", index, p->rowCount, XM_MAX_ROWS);
    if (!r.need(*at, headerLength, "pattern header")) return false;
    size_t start = *at + headerLength;
    if (packedSize > r.left(start))
        return r.fail("pattern %d packed size %u exceeds file (%zu left)", index, packedSize, r.left(start));

    size_t cellCount = (size_t)p->rowCount * channels;
    p->cells.assign(cellCount, XmCell{});
    size_t end = start + packedSize;
    size_t pos = start;
    // A packed size of 0 is rowCount empty rows (see the header).
    for (size_t c = 0; packedSize > 0 && c < cellCount; c++) {
        if (pos >= end)
            return r.fail("pattern %d packed data (%u bytes) ends at cell %zu of %zu", index,
                          packedSize, c, cellCount);
        uint8_t mask = r.u8(pos);
        if (mask & 0x80) pos++;
        else mask = 0x1f;
        uint8_t fields[5] = {};
        for (int f = 0; f < 5; f++) {
            if (!(mask & (1 << f))) continue;
            if (pos >= end)
                return r.fail("pattern %d packed data (%u bytes) ends inside cell %zu", index,
                              packedSize, c);
            fields[f] = r.u8(pos++);
        }
        if (fields[0] > XM_KEY_OFF)
            return r.fail("pattern %d row %zu channel %zu note %d above %d", index, c / channels,
                          c % channels, fields[0], XM_KEY_OFF);
        p->cells[c] = XmCell{fields[0], fields[1], fields[2], fields[3], fields[4]};
    }
    if (pos != end)
        return r.fail("pattern %d packed size %u but its %zu cells take %zu", index, packedSize,
                      cellCount, pos - start);
    *at = end;
    return true;
}

bool readEnvelope(Reader& r, int instrument, const char* kind, size_t pointsAt,
                  size_t countAt, size_t sustainAt, size_t flagsAt, XmEnvelope* e) {
    e->pointCount = r.u8(countAt);
    e->sustainPoint = r.u8(sustainAt);
    e->loopStart = r.u8(sustainAt + 1);
    e->loopEnd = r.u8(sustainAt + 2);
    e->flags = r.u8(flagsAt);
    if (e->pointCount > XM_MAX_ENVELOPE_POINTS)
        return r.fail("instrument %d %s envelope has %d points, at most %d", instrument, kind,
                      e->pointCount, XM_MAX_ENVELOPE_POINTS);
    for (int i = 0; i < XM_MAX_ENVELOPE_POINTS; i++) {
        e->x[i] = r.u16(pointsAt + 4 * i);
        e->y[i] = r.u16(pointsAt + 4 * i + 2);
    }
    if ((e->flags & XM_ENVELOPE_SUSTAIN) && e->sustainPoint >= e->pointCount)
        return r.fail("instrument %d %s envelope sustain point %d of %d points", instrument, kind,
                      e->sustainPoint, e->pointCount);
    if ((e->flags & XM_ENVELOPE_LOOP) && (e->loopStart > e->loopEnd || e->loopEnd >= e->pointCount))
        return r.fail("instrument %d %s envelope loop %d-%d of %d points", instrument, kind,
                      e->loopStart, e->loopEnd, e->pointCount);
    if (!(e->flags & XM_ENVELOPE_ON)) return true;
    if (e->pointCount < 1) return r.fail("instrument %d %s envelope is on with no points", instrument, kind);
    for (int i = 0; i < e->pointCount; i++) {
        if (e->y[i] > 64)
            return r.fail("instrument %d %s envelope point %d value %d above 64", instrument, kind,
                          i, e->y[i]);
        if (i > 0 && e->x[i] <= e->x[i - 1])
            return r.fail("instrument %d %s envelope point %d at tick %d, not after %d", instrument,
                          kind, i, e->x[i], e->x[i - 1]);
    }
    return true;
}

bool readSampleHeader(Reader& r, int instrument, int index, size_t at, XmSample* s,
                      uint32_t* bytes) {
    *bytes = r.u32(at);
    uint32_t loopStart = r.u32(at + 4);
    uint32_t loopLength = r.u32(at + 8);
    s->volume = r.u8(at + 12);
    s->finetune = (int8_t)r.u8(at + 13);
    uint8_t type = r.u8(at + 14);
    s->panning = r.u8(at + 15);
    s->relativeNote = (int8_t)r.u8(at + 16);
    uint8_t reserved = r.u8(at + 17);
    s->name = r.text(at + 18, 22);
    s->sixteenBit = (type & 0x10) != 0;
    if ((type & 3) == 3)
        return r.fail("instrument %d sample %d loop type 3 is not a loop type", instrument, index);
    s->loopType = (XmLoopType)(type & 3);
    if (reserved == 0xad)
        return r.fail("instrument %d sample %d is ADPCM-compressed, not delta-coded", instrument, index);
    if (s->volume > 64)
        return r.fail("instrument %d sample %d volume %d above 64", instrument, index, s->volume);
    if (s->sixteenBit && (*bytes % 2 || loopStart % 2 || loopLength % 2))
        return r.fail("instrument %d 16-bit sample %d has odd length %u / loop %u+%u", instrument,
                      index, *bytes, loopStart, loopLength);
    // A player loops whatever the length says once the type asks for a loop: a loop of
    // no frames never advances, one outside the sample plays memory beyond it.
    if (s->loopType != XM_LOOP_NONE && loopLength == 0)
        return r.fail("instrument %d sample %d loop at %u has no length", instrument, index, loopStart);
    if (s->loopType != XM_LOOP_NONE && (uint64_t)loopStart + loopLength > *bytes)
        return r.fail("instrument %d sample %d loop %u+%u beyond its length %u", instrument,
                      index, loopStart, loopLength, *bytes);
    if (s->loopType == XM_LOOP_NONE) loopStart = loopLength = 0;
    int frameBytes = s->sixteenBit ? 2 : 1;
    s->loopStart = loopStart / frameBytes;
    s->loopLength = loopLength / frameBytes;
    return true;
}

void decodeSample(Reader& r, size_t at, uint32_t bytes, XmSample* s) {
    if (s->sixteenBit) {
        s->pcm.resize(bytes / 2);
        int16_t value = 0;
        for (size_t i = 0; i < s->pcm.size(); i++) s->pcm[i] = value = (int16_t)(value + r.u16(at + 2 * i));
    } else {
        s->pcm.resize(bytes);
        int8_t value = 0;
        for (size_t i = 0; i < bytes; i++) s->pcm[i] = value = (int8_t)(value + r.u8(at + i));
    }
}

bool readInstrument(Reader& r, int index, size_t* at, XmInstrument* in) {
    size_t q = *at;
    if (!r.need(q, INSTRUMENT_HEADER_MIN, "instrument header")) return false;
    uint32_t headerSize = r.u32(q);
    in->name = r.text(q + 4, 22);
    int sampleCount = r.u16(q + 27);
    if (headerSize < INSTRUMENT_HEADER_MIN)
        return r.fail("instrument %d header size %u below %zu", index, headerSize, INSTRUMENT_HEADER_MIN);
    if (headerSize > INSTRUMENT_HEADER_MAX)
        return r.fail("instrument %d header size %u above %u", index, headerSize, INSTRUMENT_HEADER_MAX);
    if (sampleCount == 0 && headerSize > INSTRUMENT_HEADER_MIN && headerSize < INSTRUMENT_HEADER_SHORT)
        return r.fail("instrument %d header size %u cuts its sample header size field", index, headerSize);
    if (!r.need(q, headerSize, "instrument header")) return false;
    if (sampleCount > XM_MAX_SAMPLES)
        return r.fail("instrument %d has %d samples, at most %d", index, sampleCount, XM_MAX_SAMPLES);
    *at = q + headerSize;
    if (sampleCount == 0) return true;

    if (headerSize < INSTRUMENT_HEADER_FULL)
        return r.fail("instrument %d header size %u too small for its %d samples (%zu)", index,
                      headerSize, sampleCount, INSTRUMENT_HEADER_FULL);
    uint32_t sampleHeaderSize = r.u32(q + 29);
    if (sampleHeaderSize != SAMPLE_HEADER_SIZE)
        return r.fail("instrument %d sample header size %u is not %u", index, sampleHeaderSize,
                      SAMPLE_HEADER_SIZE);
    r.copy(q + 33, 96, in->sampleForNote);
    if (!readEnvelope(r, index, "volume", q + 129, q + 225, q + 227, q + 233, &in->volumeEnvelope) ||
        !readEnvelope(r, index, "panning", q + 177, q + 226, q + 230, q + 234, &in->panningEnvelope))
        return false;
    in->vibratoType = r.u8(q + 235);
    in->vibratoSweep = r.u8(q + 236);
    in->vibratoDepth = r.u8(q + 237);
    in->vibratoRate = r.u8(q + 238);
    in->fadeout = r.u16(q + 239);

    // All sample headers, then all sample data in the same order.
    if (!r.need(*at, (uint64_t)sampleHeaderSize * sampleCount, "sample headers")) return false;
    in->samples.resize(sampleCount);
    uint32_t bytes[XM_MAX_SAMPLES];
    for (int s = 0; s < sampleCount; s++) {
        if (!readSampleHeader(r, index, s, *at, &in->samples[s], &bytes[s])) return false;
        *at += sampleHeaderSize;
    }
    for (int s = 0; s < sampleCount; s++) {
        if (bytes[s] > r.left(*at))
            return r.fail("instrument %d sample %d length %u exceeds file (%zu left)", index, s,
                          bytes[s], r.left(*at));
        decodeSample(r, *at, bytes[s], &in->samples[s]);
        *at += bytes[s];
    }
    return true;
}

bool hasSampleFor(const XmModule& m, int instrument, int note) {
    if (instrument < 1 || instrument > (int)m.instruments.size()) return false;
    const XmInstrument& in = m.instruments[instrument - 1];
    return in.sampleForNote[note - 1] < in.samples.size();
}

bool hasEnvelope(const XmModule& m, int instrument) {
    if (instrument < 1 || instrument > (int)m.instruments.size()) return false;
    const XmInstrument& in = m.instruments[instrument - 1];
    return !in.samples.empty() && ((in.volumeEnvelope.flags | in.panningEnvelope.flags) & XM_ENVELOPE_ON);
}

// A note that starts an instrument with no sample for it, on a channel where an earlier
// note started an envelope, leaves a player with the envelope of one instrument over
// the sample state of another. Which note came earlier depends on the play order, which
// jumps, breaks, pattern loops and the restart at the end of the song all change, so
// this holds per channel over the whole song: once any note on a channel can start an
// envelope, every note there must find a sample. A note without an instrument number
// may play any instrument named on its channel; an instrument number without a note
// may restart any note played on its channel with that instrument. Patterns no order
// plays are never heard and not looked at.
bool checkNotesHaveSamples(const Reader& r, const XmModule& m) {
    std::vector<bool> heard(m.patterns.size(), false);
    for (uint8_t o : m.orders) heard[o] = true;
    for (int channel = 0; channel < m.channelCount; channel++) {
        bool named[256] = {};
        bool played[97] = {};
        bool envelope = false;
        for (size_t pi = 0; pi < m.patterns.size(); pi++)
            for (size_t i = (size_t)channel; heard[pi] && i < m.patterns[pi].cells.size();
                 i += (size_t)m.channelCount) {
                const XmCell& c = m.patterns[pi].cells[i];
                named[c.instrument] = true;
                if (c.note >= 1 && c.note <= 96) played[c.note] = true;
                if (hasEnvelope(m, c.instrument)) envelope = true;
            }
        if (!envelope) continue;
        // fitsNamed[n]: every instrument named on the channel has a sample for note n;
        // fitsPlayed[i]: instrument i has a sample for every note played on the channel.
        bool fitsNamed[97], fitsPlayed[256];
        for (int note = 1; note <= 96; note++) {
            fitsNamed[note] = true;
            for (int instrument = 1; instrument < 256; instrument++)
                if (named[instrument] && !hasSampleFor(m, instrument, note)) fitsNamed[note] = false;
        }
        for (int instrument = 1; instrument < 256; instrument++) {
            fitsPlayed[instrument] = true;
            for (int note = 1; note <= 96; note++)
                if (played[note] && !hasSampleFor(m, instrument, note)) fitsPlayed[instrument] = false;
        }
        for (size_t pi = 0; pi < m.patterns.size(); pi++) {
            const XmPattern& p = m.patterns[pi];
            for (size_t i = (size_t)channel; heard[pi] && i < p.cells.size(); i += (size_t)m.channelCount) {
                const XmCell& c = p.cells[i];
                bool note = c.note >= 1 && c.note <= 96;
                bool fits = note ? (c.instrument ? hasSampleFor(m, c.instrument, c.note) : fitsNamed[c.note])
                                 : (c.instrument ? fitsPlayed[c.instrument] : true);
                if (!fits)
                    return r.fail("pattern %zu row %zu channel %d: note %d, instrument %d may start "
                                  "an instrument with no sample for the note while an envelope is live",
                                  pi, i / m.channelCount, channel, c.note, c.instrument);
            }
        }
    }
    return true;
}

}  // namespace

bool readXm(const unsigned char* data, size_t size, XmModule* out, std::string* error) {
    Reader r{data, size, error};
    XmModule m;
    size_t at = 0;
    int patternCount = 0, instrumentCount = 0;
    if (data == nullptr) return r.fail("no data");
    if (!readHeader(r, &m, &at, &patternCount, &instrumentCount)) return false;
    m.patterns.resize(patternCount);
    for (int i = 0; i < patternCount; i++)
        if (!readPattern(r, i, m.channelCount, &at, &m.patterns[i])) return false;
    m.instruments.resize(instrumentCount);
    for (int i = 0; i < instrumentCount; i++)
        if (!readInstrument(r, i + 1, &at, &m.instruments[i])) return false;
    if (r.overrun) return r.fail("a read went past the end of the file");
    if (!checkNotesHaveSamples(r, m)) return false;
    *out = std::move(m);
    return true;
}
