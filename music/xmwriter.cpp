/*
 * Serializes a module in one forward pass into a growing byte buffer: song header, then each
 * pattern, then each instrument with its sample headers and data. The helpers append to that
 * shared buffer, so the order of calls is the file layout. Only a pattern's packed size is filled
 * in afterwards. Values are narrowed to their field widths unchecked, so the module must already
 * keep the ranges given in xmreader.h.
 */
#include "music/xmwriter.h"

#include <cstring>

namespace {

// Bytes are split by shifts, low byte first, so the output doesn't depend on the host's byte
// order.
struct Out {
    std::vector<unsigned char> bytes;

    void u8(unsigned v) { bytes.push_back((unsigned char)v); }
    void u16(unsigned v) { u8(v & 0xff); u8(v >> 8 & 0xff); }
    void u32(uint32_t v) { u16(v & 0xffff); u16(v >> 16); }
    // Cuts a longer string and pads a shorter one with zeros; one that fills the field gets no
    // terminator.
    void text(const std::string& s, size_t length) {
        for (size_t i = 0; i < length; i++) u8(i < s.size() ? (unsigned char)s[i] : 0);
    }
    void patch16(size_t at, unsigned v) { bytes[at] = v & 0xff; bytes[at + 1] = v >> 8 & 0xff; }
};

// A cell with all five fields is stored plainly (5 bytes); any other as a flag byte
// and the fields present, so an empty cell takes one byte.
void packCell(Out* o, const XmCell& c) {
    uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
    unsigned mask = 0;
    for (int f = 0; f < 5; f++)
        if (fields[f] != 0) mask |= 1u << f;
    if (mask == 0x1f) {
        for (uint8_t f : fields) o->u8(f);
        return;
    }
    // Bit 7 tells a flag byte from a plain cell's first byte, a note of at most 97. Note and
    // volume alone give 0x80 | 1 | 4 = 0x85, then two bytes.
    o->u8(0x80 | mask);
    for (int f = 0; f < 5; f++)
        if (mask & (1u << f)) o->u8(fields[f]);
}

void writeEnvelope(Out* o, const XmEnvelope& e) {
    for (int i = 0; i < XM_MAX_ENVELOPE_POINTS; i++) {
        o->u16(e.x[i]);
        o->u16(e.y[i]);
    }
}

}  // namespace

std::vector<unsigned char> writeXm(const XmModule& m) {
    Out o;
    o.text("Extended Module: ", 17);
    o.text(m.name, 20);
    o.u8(0x1a);
    o.text(m.trackerName, 20);
    o.u16(0x0104);
    // Counts from this field itself: 4 + 8 x 2 + 256 order bytes.
    o.u32(276);
    o.u16((unsigned)m.orders.size());
    o.u16(m.restartPosition);
    o.u16(m.channelCount);
    o.u16((unsigned)m.patterns.size());
    o.u16((unsigned)m.instruments.size());
    o.u16(m.linearFrequencies ? 1 : 0);
    o.u16(m.defaultSpeed);
    o.u16(m.defaultBpm);
    for (size_t i = 0; i < 256; i++) o.u8(i < m.orders.size() ? m.orders[i] : 0);

    for (const XmPattern& p : m.patterns) {
        o.u32(9);
        o.u8(0);
        o.u16(p.rowCount);
        size_t sizeAt = o.bytes.size();
        o.u16(0);
        size_t start = o.bytes.size();
        bool empty = true;
        for (const XmCell& c : p.cells)
            if (c.note || c.instrument || c.volume || c.effect || c.parameter) empty = false;
        if (!empty)
            for (const XmCell& c : p.cells) packCell(&o, c);
        // At most 256 x 32 x 5 = 40960 bytes, which fits 16 bits; an all-empty pattern keeps 0.
        o.patch16(sizeAt, (unsigned)(o.bytes.size() - start));
    }

    for (const XmInstrument& in : m.instruments) {
        bool hasSamples = !in.samples.empty();
        o.u32(hasSamples ? 263 : 29);
        o.text(in.name, 22);
        o.u8(0);
        o.u16((unsigned)in.samples.size());
        if (!hasSamples) continue;
        o.u32(40);
        for (uint8_t s : in.sampleForNote) o.u8(s);
        writeEnvelope(&o, in.volumeEnvelope);
        writeEnvelope(&o, in.panningEnvelope);
        o.u8(in.volumeEnvelope.pointCount);
        o.u8(in.panningEnvelope.pointCount);
        for (const XmEnvelope* e : {&in.volumeEnvelope, &in.panningEnvelope}) {
            o.u8(e->sustainPoint);
            o.u8(e->loopStart);
            o.u8(e->loopEnd);
        }
        o.u8(in.volumeEnvelope.flags);
        o.u8(in.panningEnvelope.flags);
        o.u8(in.vibratoType);
        o.u8(in.vibratoSweep);
        o.u8(in.vibratoDepth);
        o.u8(in.vibratoRate);
        o.u16(in.fadeout);
        o.text("", 22);
        // All of an instrument's sample headers come before the first sample's data.
        for (const XmSample& s : in.samples) {
            uint32_t frameBytes = s.sixteenBit ? 2 : 1;
            o.u32((uint32_t)s.pcm.size() * frameBytes);
            o.u32(s.loopStart * frameBytes);
            o.u32(s.loopLength * frameBytes);
            o.u8(s.volume);
            o.u8((uint8_t)(int8_t)s.finetune);
            // A loop of zero length is written as no loop, whatever its type.
            o.u8((s.loopLength > 0 ? s.loopType : 0) | (s.sixteenBit ? 0x10 : 0));
            o.u8(s.panning);
            o.u8((uint8_t)(int8_t)s.relativeNote);
            o.u8(0);
            o.text(s.name, 22);
        }
        for (const XmSample& s : in.samples) {
            int16_t previous = 0;
            for (int16_t v : s.pcm) {
                // Differences wrap: in 8 bits, -128 to 127 is 255, stored as 0xff, and adding it
                // back modulo 256 gives 127.
                uint16_t delta = (uint16_t)(v - previous);
                previous = v;
                if (s.sixteenBit) o.u16(delta);
                else o.u8(delta & 0xff);
            }
        }
    }
    return o.bytes;
}
