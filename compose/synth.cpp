#include "compose/synth.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The sample rate an XM sample plays at for note C-4 with relative note 0.
constexpr int32_t BASE_RATE = 8363;

// Per-frame phase step of a frequency given in millihertz.
uint32_t phaseStep(int64_t milliHz, int32_t rate) {
    return (uint32_t)((milliHz << 32) / ((int64_t)rate * 1000));
}

// 2^(-n / halfLife) in Q16 for frame n.
int32_t decay(int64_t n, int64_t halfLife) { return exp2NegQ16((n << 16) / halfLife); }

// One-pole low-pass coefficient 1 - exp(-2 pi fc / fs) in Q16
// (exp(-x) = 2^(-x / ln 2), 2 pi / ln 2 = 9.0647 = 594074 / 65536).
int32_t onePole(int64_t cutoffHz, int32_t rate) {
    return 65536 - exp2NegQ16(cutoffHz * 594074 / rate);
}

struct LowPass {
    int32_t a;
    int64_t y = 0;
    int32_t step(int32_t x) {
        y += ((int64_t)x - y) * a >> 16;
        return (int32_t)y;
    }
};

// Soft saturation of a Q15 value driven up to 1.5: x - 4 x^3 / 27, flat at the ends.
int32_t saturate(int64_t x) {
    const int64_t limit = 49152;  // 1.5 in Q15
    if (x > limit) x = limit;
    if (x < -limit) x = -limit;
    return (int32_t)(x - 4 * x * x / 32768 * x / 32768 / 27);
}

// Scales a rendered signal to a peak of 30000 (16-bit) or 124 (8-bit), rounding to
// nearest, and stores it as frames.
XmSample makeSample(const char* name, const std::vector<int32_t>& signal, bool sixteenBit,
                    int relativeNote) {
    int64_t peak = 1;
    for (int32_t v : signal) peak = std::max<int64_t>(peak, std::llabs(v));
    int64_t target = sixteenBit ? 30000 : 124;
    XmSample s;
    s.name = name;
    s.sixteenBit = sixteenBit;
    s.relativeNote = relativeNote;
    s.pcm.resize(signal.size());
    for (size_t i = 0; i < signal.size(); i++) {
        int64_t v = signal[i] * target;
        s.pcm[i] = (int16_t)((v + (v >= 0 ? peak / 2 : -peak / 2)) / peak);
    }
    return s;
}

XmInstrument instrument(const char* name, XmSample sample) {
    XmInstrument in;
    in.name = name;
    in.samples.push_back(std::move(sample));
    return in;
}

void loop(XmSample* s, uint32_t start, uint32_t length) {
    s->loopType = XM_LOOP_FORWARD;
    s->loopStart = start;
    s->loopLength = length;
}

// Points as (tick, value) pairs; a tick lasts 1/30 s (33 ms).
XmEnvelope envelope(std::initializer_list<std::pair<int, int>> points, int sustainPoint = -1) {
    XmEnvelope e;
    for (auto [x, y] : points) {
        e.x[e.pointCount] = (uint16_t)x;
        e.y[e.pointCount] = (uint16_t)y;
        e.pointCount++;
    }
    e.flags = XM_ENVELOPE_ON;
    if (sustainPoint >= 0) {
        e.flags |= XM_ENVELOPE_SUSTAIN;
        e.sustainPoint = sustainPoint;
    }
    return e;
}

// A sine sweeping down from 176 to 46 Hz under a fast decay; 8363 Hz at C-4.
XmInstrument kick() {
    const int32_t rate = BASE_RATE;
    std::vector<int32_t> out(rate * 42 / 100);
    uint32_t phase = 0;
    for (size_t n = 0; n < out.size(); n++) {
        int64_t milliHz = 46000 + (int64_t)130000 * decay(n, rate * 18 / 1000) / 65536;
        phase += phaseStep(milliHz, rate);
        int64_t amp = decay(n, rate * 80 / 1000);
        if (n < 12) amp = amp * (int64_t)n / 12;  // 1.4 ms attack: no click from a jump
        out[n] = saturate((int64_t)sineQ15(phase) * amp * 3 / 2 >> 16);
    }
    return instrument("kick", makeSample("kick", out, true, 0));
}

// A two-tone drum body under band-passed noise; 16726 Hz at C-4.
XmInstrument snare() {
    const int32_t rate = BASE_RATE * 2;
    std::vector<int32_t> out(rate / 4);
    Noise noise{0x5eed1234u};
    LowPass low{onePole(6000, rate)}, high{onePole(900, rate)};
    uint32_t p1 = 0, p2 = 0;
    for (size_t n = 0; n < out.size(); n++) {
        p1 += phaseStep(182000, rate);
        p2 += phaseStep(331000, rate);
        int64_t body = ((int64_t)sineQ15(p1) * decay(n, rate * 28 / 1000) +
                        (int64_t)sineQ15(p2) * decay(n, rate * 16 / 1000) / 2) >> 16;
        int32_t x = low.step(noise.nextQ15());
        int64_t hiss = (int64_t)(x - high.step(x)) * decay(n, rate * 45 / 1000) >> 16;
        out[n] = (int32_t)(body * 3 / 4 + hiss * 5 / 4);
    }
    return instrument("snare", makeSample("snare", out, false, 12));
}

// High-passed noise over six detuned square waves; 33452 Hz at C-4.
XmInstrument hat() {
    const int32_t rate = BASE_RATE * 4;
    std::vector<int32_t> out(rate * 9 / 100);
    Noise noise{0x0badcafeu};
    const int64_t partials[6] = {205300, 304400, 369600, 522700, 540000, 800000};
    uint32_t phases[6] = {};
    LowPass h1{onePole(7000, rate)}, h2{onePole(5000, rate)};
    for (size_t n = 0; n < out.size(); n++) {
        int32_t metal = 0;
        for (int k = 0; k < 6; k++) {
            phases[k] += phaseStep(partials[k] * 8, rate);  // three octaves up
            metal += (phases[k] >> 31) ? 2500 : -2500;
        }
        int32_t x = noise.nextQ15() / 2 + metal;
        x -= h1.step(x);
        x -= h2.step(x);
        out[n] = (int32_t)((int64_t)x * decay(n, rate * 11 / 1000) >> 16);
    }
    return instrument("hat", makeSample("hat", out, false, 24));
}

// Four fast noise bursts and a tail, band-passed around 1.5 kHz; 16726 Hz at C-4.
XmInstrument clap() {
    const int32_t rate = BASE_RATE * 2;
    std::vector<int32_t> out(rate / 5);
    Noise noise{0xc1a90001u};
    LowPass low{onePole(2600, rate)}, high{onePole(900, rate)};
    const int64_t burst = rate * 9 / 1000;
    for (size_t n = 0; n < out.size(); n++) {
        int64_t t = (int64_t)n;
        int64_t amp = t < 3 * burst ? decay(t % burst, rate * 3 / 1000)
                                    : decay(t - 3 * burst, rate * 40 / 1000);
        int32_t x = low.step(noise.nextQ15());
        out[n] = (int32_t)((int64_t)(x - high.step(x)) * amp >> 16);
    }
    return instrument("clap", makeSample("clap", out, false, 12));
}

// One cycle of a harmonic spectrum: amplitude[h] in Q16 for harmonics 1..count.
int32_t harmonicSum(uint32_t phase, const int32_t* amplitude, int count) {
    int64_t sum = 0;
    for (int h = 1; h <= count; h++)
        if (amplitude[h]) sum += (int64_t)sineQ15(phase * (uint32_t)h) * amplitude[h];
    return (int32_t)(sum >> 16);
}

// A saw plus a sub fundamental whose low-pass closes over its first 20 cycles; the 21st
// cycle loops. 128 frames a cycle, so it sounds at the written note.
XmInstrument bass() {
    const int period = 128, cycles = 21;
    std::vector<int32_t> out(period * cycles);
    for (int c = 0; c < cycles; c++) {
        // Cutoff harmonic in Q8: 3.5 + 24 * 2^(-c / 4).
        int64_t cutoff = 896 + (int64_t)24 * 256 * exp2NegQ16((int64_t)c << 14) / 65536;
        int64_t c4 = cutoff * cutoff * cutoff * cutoff >> 16;
        int32_t amp[49] = {};
        for (int h = 1; h <= 48; h++) {
            int64_t h4 = (int64_t)h * h * h * h << 16;
            amp[h] = (int32_t)(65536 / h * c4 / (c4 + h4));
        }
        amp[1] += 40000;
        for (int n = 0; n < period; n++)
            out[c * period + n] = harmonicSum((uint32_t)n << 25, amp, 48);
    }
    XmSample s = makeSample("bass", out, true, 24);
    loop(&s, period * (cycles - 1), period);
    XmInstrument in = instrument("bass", std::move(s));
    in.volumeEnvelope = envelope({{0, 64}, {3, 54}, {20, 42}, {25, 0}}, 2);
    in.fadeout = 1229;
    return in;
}

// Three soft saws detuned by -13.5, 0 and +13.5 cents (127, 128 and 129 cycles in a
// 4096-frame loop, so the loop is seamless) and a quieter saw an octave up; 32 frames a
// cycle.
XmInstrument pad() {
    const int length = 4096;
    const int cycles[4] = {127, 128, 129, 256};
    const uint32_t offsets[4] = {0, 0x55555555u, 0xaaaaaaaau, 0x40000000u};
    int32_t amp[16] = {};
    for (int h = 1; h <= 15; h++) amp[h] = 65536 / h * 36 / (36 + h * h);
    int32_t upper[16] = {};
    for (int h = 1; h <= 7; h++) upper[h] = amp[h] / 3;
    std::vector<int32_t> out(length);
    for (int n = 0; n < length; n++) {
        int32_t v = 0;
        for (int o = 0; o < 4; o++) {
            uint32_t phase = (uint32_t)(((uint64_t)cycles[o] * n << 32) / length) + offsets[o];
            v += o < 3 ? harmonicSum(phase, amp, 15) : harmonicSum(phase, upper, 7);
        }
        out[n] = v;
    }
    XmSample s = makeSample("pad", out, true, 0);
    loop(&s, 0, length);
    XmInstrument in = instrument("pad", std::move(s));
    in.volumeEnvelope = envelope({{0, 0}, {15, 56}, {50, 48}, {142, 0}}, 2);
    in.fadeout = 307;
    return in;
}

// A hollow square-like pluck whose brightness falls over 24 cycles; the 25th loops.
XmInstrument arp() {
    const int period = 32, cycles = 25;
    std::vector<int32_t> out(period * cycles);
    for (int c = 0; c < cycles; c++) {
        int64_t cutoff = 3 * 256 + (int64_t)12 * 256 * exp2NegQ16((int64_t)c << 13) / 65536;
        int64_t c2 = cutoff * cutoff >> 8;
        int32_t amp[16] = {};
        for (int h = 1; h <= 15; h++) {
            int64_t base = h % 2 ? 65536 / h : 65536 * 3 / 10 / h;
            amp[h] = (int32_t)(base * c2 / (c2 + ((int64_t)h * h << 8)));
        }
        for (int n = 0; n < period; n++)
            out[c * period + n] = harmonicSum((uint32_t)n << 27, amp, 15);
    }
    XmSample s = makeSample("arp", out, true, 0);
    loop(&s, period * (cycles - 1), period);
    XmInstrument in = instrument("arp", std::move(s));
    in.volumeEnvelope = envelope({{0, 64}, {3, 44}, {12, 20}, {40, 6}, {75, 0}});
    return in;
}

// One cycle of a fixed spectrum (amplitudes in percent), 64 frames a cycle.
XmSample singleCycle(const char* name, std::initializer_list<int> percent) {
    int32_t amp[32] = {};
    int h = 1;
    for (int p : percent) amp[h++] = 65536 * p / 100;
    std::vector<int32_t> out(64);
    for (int n = 0; n < 64; n++) out[n] = harmonicSum((uint32_t)n << 26, amp, 31);
    XmSample s = makeSample(name, out, true, 12);
    loop(&s, 0, 64);
    return s;
}

// A soft reed: strong odd harmonics over a little of each even one.
XmInstrument lead() {
    XmInstrument in = instrument("lead", singleCycle("lead", {100, 30, 34, 10, 16, 4, 8, 0, 3}));
    in.volumeEnvelope = envelope({{0, 0}, {3, 56}, {10, 44}, {33, 0}}, 2);
    in.fadeout = 614;
    return in;
}

// A glassy tone with a long ringing decay.
XmInstrument bell() {
    XmInstrument in = instrument("bell", singleCycle("bell", {100, 50, 0, 35, 0, 15, 0, 10}));
    in.volumeEnvelope = envelope({{0, 64}, {5, 40}, {33, 18}, {117, 6}, {217, 0}});
    return in;
}

// A crash cymbal: a bright burst, then a wash of high-passed noise and metallic squares
// whose last 2560 frames loop under a volume envelope that lets it ring 2.7 s. The
// loop's end is crossfaded into its start so it repeats without a click; 16726 Hz at C-4.
XmInstrument crash() {
    const int32_t rate = BASE_RATE * 2;
    const int head = 512, body = 2560, fade = 512;
    std::vector<int32_t> wash(head + body);
    Noise noise{0xc0a5b00bu};
    const int64_t partials[4] = {312700, 421300, 587900, 803100};
    uint32_t phases[4] = {};
    LowPass h1{onePole(3000, rate)}, h2{onePole(2200, rate)};
    for (size_t n = 0; n < wash.size(); n++) {
        int32_t metal = 0;
        for (int k = 0; k < 4; k++) {
            phases[k] += phaseStep(partials[k] * 4, rate);
            metal += (phases[k] >> 31) ? 2000 : -2000;
        }
        int32_t x = noise.nextQ15() / 2 + metal;
        x -= h1.step(x);
        x -= h2.step(x);
        wash[n] = x;
    }
    std::vector<int32_t> out(head + body);
    for (int n = 0; n < head + body; n++) {
        int32_t x = wash[(size_t)n];
        if (n >= head + body - fade) {  // into what leads up to the loop's start
            int64_t w = head + body - n;
            x = (int32_t)(((int64_t)x * w + (int64_t)wash[(size_t)(n - body)] * (fade - w)) / fade);
        }
        if (n < head) x = (int32_t)((int64_t)x * (65536 + 2 * decay(n, rate * 6 / 1000)) >> 16);
        out[(size_t)n] = x;
    }
    XmSample s = makeSample("crash", out, false, 12);
    loop(&s, head, body);
    XmInstrument in = instrument("crash", std::move(s));
    in.volumeEnvelope = envelope({{0, 64}, {2, 50}, {12, 30}, {45, 10}, {80, 0}});
    return in;
}

}  // namespace

// Quarter-wave polynomial: the Taylor series of sin(pi t / 2) to t^9 in Q30
// (error below 4e-6), mirrored into the other quarters.
int32_t sineQ15(uint32_t phase) {
    uint32_t quarter = phase >> 30;
    int64_t t = (phase >> 14) & 0xffff;
    if (quarter & 1) t = 65536 - t;
    t <<= 14;  // Q30, 0..1
    int64_t t2 = t * t >> 30;
    int64_t r = 172272;
    r = -5026995 + (r * t2 >> 30);
    r = 85569306 + (r * t2 >> 30);
    r = -693598668 + (r * t2 >> 30);
    r = 1686629713 + (r * t2 >> 30);
    r = r * t >> 30;
    int32_t v = (int32_t)((r * 32767 + (1 << 29)) >> 30);
    return quarter & 2 ? -v : v;
}

// 2^(-x) = 2^(-integer part) * 2^(-fraction), the fraction by its Taylor series to f^5.
int32_t exp2NegQ16(int64_t xQ16) {
    int64_t whole = xQ16 >> 16;
    if (whole >= 31) return 0;
    int64_t f = (xQ16 & 0xffff) << 14;  // Q30
    int64_t r = -1431680;
    r = 10327387 + (r * f >> 30);
    r = -59597083 + (r * f >> 30);
    r = 257941248 + (r * f >> 30);
    r = -744261118 + (r * f >> 30);
    r = 1073741824 + (r * f >> 30);
    return (int32_t)((r >> 14) >> whole);
}

std::vector<XmInstrument> buildInstruments() {
    std::vector<XmInstrument> all = {kick(), snare(), hat(), clap(), bass(),
                                     pad(), arp(), lead(), bell(), crash()};
    // A little width: percussion and the arpeggio a touch to either side.
    const int panning[VOICE_COUNT] = {128, 124, 156, 144, 128, 128, 100, 120, 150, 164};
    for (int v = 0; v < VOICE_COUNT; v++) all[v].samples[0].panning = panning[v];
    return all;
}
