#include "compose/soundtrack.h"

#include <algorithm>
#include <map>

#include "compose/synth.h"

namespace {

// CH_BELL also strikes the crash: both are single strokes left to ring.
enum Channel { CH_KICK, CH_SNARE, CH_CLAP, CH_HAT, CH_BASS, CH_PAD, CH_ARP = CH_PAD + 3,
               CH_ECHO, CH_LEAD, CH_BELL };
static_assert(CH_BELL + 1 == SOUNDTRACK_CHANNELS, "one channel per part");

// Pitch classes (C = 0) of a chord, root first.
struct Chord {
    int root;
    int tones[3];
};
const Chord Dm{2, {2, 5, 9}}, Bb{10, {10, 2, 5}}, Gm{7, {7, 10, 2}}, A{9, {9, 1, 4}},
    C{0, {0, 4, 7}};
using Progression = std::vector<Chord>;
const Progression fall{Dm, Bb, Gm, A};    // i VI iv V
const Progression descent{Dm, C, Bb, A};  // i VII VI V
const Progression turn{Bb, Gm, Dm, A};    // VI iv i V

// XM note number: C-0 is 1, C-4 (middle C) is 49.
int noteOf(int pitchClass, int octave) { return octave * 12 + pitchClass + 1; }

// The lowest note of a pitch class at or above a note.
int atOrAbove(int pitchClass, int lowest) {
    return lowest + ((pitchClass + 1 - lowest) % 12 + 12) % 12;
}

struct Section {
    int start, end;  // rows
    Progression chords;
    // Chord of a song row: one bar each, counted from the section start.
    const Chord& chordAt(int row) const {
        return chords[(size_t)((row - start) / ROWS_PER_BAR) % chords.size()];
    }
    int bar(int n) const { return start + n * ROWS_PER_BAR; }
};

struct Score {
    std::vector<XmCell> cells;
    int rows;

    explicit Score(int rowCount) : cells((size_t)rowCount * SOUNDTRACK_CHANNELS), rows(rowCount) {}
    XmCell& at(int channel, int row) { return cells[(size_t)row * SOUNDTRACK_CHANNELS + channel]; }
    // volume 0-64 goes into the volume column.
    void note(int channel, int row, int note, Voice voice, int volume) {
        if (row < 0 || row >= rows) return;
        at(channel, row) = XmCell{(uint8_t)note, voice, (uint8_t)(0x10 + volume), 0, 0};
    }
    void keyOff(int channel, int row) {
        if (row >= 0 && row < rows && at(channel, row).note == 0) at(channel, row) = XmCell{XM_KEY_OFF, 0, 0, 0, 0};
    }
    // Volume 0 at once (beside a key-off already there): a note stopped dead where a
    // key-off alone would let it fade.
    void silence(int channel, int row) {
        if (row < 0 || row >= rows) return;
        XmCell& c = at(channel, row);
        if (c.note == 0 || c.note == XM_KEY_OFF) c.volume = 0x10;
    }
};

// Accent of a step character: 'x' full, 'o' 60 %, '-' 35 %, anything else no note.
int accent(char c, int volume) {
    if (c == 'x') return volume;
    if (c == 'o') return volume * 6 / 10;
    if (c == '-') return volume * 35 / 100;
    return -1;
}

// A drum part from a repeating step string, one character a row.
void drums(Score* s, const Section& sec, int channel, Voice voice, int from, int to,
           const char* steps, int volume) {
    int length = (int)std::char_traits<char>::length(steps);
    for (int row = from; row < to; row++) {
        int v = accent(steps[(row - sec.start) % length], volume);
        if (v >= 0) s->note(channel, row, noteOf(0, 4), voice, v);
    }
}

// A rising roll: every row, or every second row in the first half.
void roll(Score* s, int from, int to, int lowVolume, int highVolume, int channel = CH_SNARE,
          Voice voice = SNARE) {
    for (int row = from; row < to; row++) {
        if (row - from < (to - from) / 2 && (row - from) % 2) continue;
        int v = lowVolume + (highVolume - lowVolume) * (row - from) / (to - from);
        s->note(channel, row, noteOf(0, 4), voice, v);
    }
}

// Toms (the kick played higher) falling through D minor: eighths, then sixteenths
// over the last four rows.
void toms(Score* s, int from, int to, int volume) {
    static const int falling[] = {noteOf(2, 5), noteOf(0, 5), noteOf(9, 4), noteOf(7, 4),
                                  noteOf(5, 4), noteOf(4, 4), noteOf(2, 4), noteOf(0, 4)};
    int k = 0;
    for (int row = from; row < to; row++) {
        if (to - row > 4 && (row - from) % 2) continue;
        int v = volume * (6 + 4 * (row - from) / (to - from)) / 10;
        s->note(CH_KICK, row, falling[std::min(k++, 7)], KICK, v);
    }
}

// A crash on a section's first beat.
void crash(Score* s, int row, int volume) { s->note(CH_BELL, row, noteOf(0, 4), CRASH, volume); }

// A bass line over the chords: 'R' root (A-1 to G#2), 'r' root an octave up, 'f' fifth,
// 'm' third, '|' key off, anything else holds.
void bassLine(Score* s, const Section& sec, int from, int to, const char* steps, int volume) {
    int length = (int)std::char_traits<char>::length(steps);
    for (int row = from; row < to; row++) {
        const Chord& chord = sec.chordAt(row);
        int root = atOrAbove(chord.root, noteOf(9, 1));
        char c = steps[(row - sec.start) % length];
        int n = c == 'R' ? root : c == 'r' ? root + 12 : c == 'f' ? root + 7
              : c == 'm' ? atOrAbove(chord.tones[1], root) : 0;
        if (n) s->note(CH_BASS, row, n, BASS, volume);
        if (c == '|') s->keyOff(CH_BASS, row);
    }
    s->keyOff(CH_BASS, to);
}

// Pad chords voiced between G-3 and F#4, a new chord every bar; released at the end.
void pads(Score* s, const Section& sec, int from, int to, int volume) {
    for (int row = from; row < to; row++) {
        if (row != from && (row - sec.start) % ROWS_PER_BAR != 0) continue;
        const Chord& chord = sec.chordAt(row);
        for (int k = 0; k < 3; k++)
            s->note(CH_PAD + k, row, atOrAbove(chord.tones[k], noteOf(7, 3)), PAD, volume);
    }
    for (int k = 0; k < 3; k++) s->keyOff(CH_PAD + k, to);
}

// Chord tones upwards from D-4: digit k is the k-th of them. An echo channel repeats
// each note three rows later at a third of the volume.
void arpeggio(Score* s, const Section& sec, int from, int to, const char* steps, int volume,
              bool echo) {
    int length = (int)std::char_traits<char>::length(steps);
    for (int row = from; row < to; row++) {
        char c = steps[(row - sec.start) % length];
        if (c < '0' || c > '9') continue;
        const Chord& chord = sec.chordAt(row);
        int tones[10];
        int n = noteOf(2, 4);
        for (int k = 0; k < 10; k++) {
            int best = 1000;
            for (int t : chord.tones) best = std::min(best, atOrAbove(t, n));
            tones[k] = best;
            n = best + 1;
        }
        s->note(CH_ARP, row, tones[c - '0'], ARP, volume);
        if (echo && row + 3 < to) s->note(CH_ECHO, row + 3, tones[c - '0'], ARP, volume / 3);
    }
}

struct MelodyNote {
    int row;     // from the melody's start
    const char* name;  // "D5", "C#5", "Bb4"
    int length;  // rows
};

int parseNote(const char* name) {
    static const int classes[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int pc = classes[name[0] - 'A'];
    int i = 1;
    if (name[i] == '#') pc++, i++;
    else if (name[i] == 'b') pc--, i++;
    return noteOf((pc + 12) % 12, name[i] - '0');
}

void melody(Score* s, int channel, Voice voice, int start, int end,
            std::initializer_list<MelodyNote> notes, int volume) {
    for (const MelodyNote& m : notes)
        if (start + m.row + m.length < end) s->keyOff(channel, start + m.row + m.length);
    for (const MelodyNote& m : notes)
        if (start + m.row < end) s->note(channel, start + m.row, parseNote(m.name), voice, volume);
    s->keyOff(channel, end);
}

const char* const FOUR = "x...x...x...x...";
const char* const BACKBEAT = "....x.......x...";
const char* const OFFBEAT = "..x...x...x...x.";
const char* const SIXTEENTHS = "xoxoxoxoxoxoxoxo";
const char* const SWING_HATS = "x.o.x.o.x.o.xoo.";
const char* const EIGHTHS_BASS = "R.R.r.R.R.R.r.f.";
const char* const WALK_ARP = "0.2.1.3.2.4.3.1.";

// Each section changes what plays on its first row.
void compose(Score* s, const std::vector<Section>& sections) {
    // 0-37 s, the credits: a pad alone, then bells, the arpeggio, hats, bass and kick
    // one after another, and a snare roll into the first full groove.
    const Section& credits = sections[0];
    pads(s, credits, credits.start, credits.end, 30);
    for (int b = 0; b < 14; b++) {
        const Chord& chord = credits.chordAt(credits.bar(b));
        s->note(CH_BELL, credits.bar(b), atOrAbove(chord.tones[0], noteOf(2, 5)), BELL, 34);
        if (b >= 2) s->note(CH_BELL, credits.bar(b) + 8, atOrAbove(chord.tones[2], noteOf(2, 5)), BELL, 24);
    }
    arpeggio(s, credits, credits.bar(4), credits.bar(8), "0...2...1...3...", 22, true);
    // The last two seconds hold back to the pad and a fill on the toms.
    const int hold = credits.end - 12;
    arpeggio(s, credits, credits.bar(8), hold, WALK_ARP, 26, true);
    drums(s, credits, CH_HAT, HAT, credits.bar(6), credits.bar(8), "....x.......x...", 18);
    drums(s, credits, CH_HAT, HAT, credits.bar(8), hold, OFFBEAT, 24);
    bassLine(s, credits, credits.bar(8), hold, "R...........|...", 40);
    drums(s, credits, CH_KICK, KICK, credits.bar(12), hold, FOUR, 40);
    toms(s, hold, credits.end, 46);

    // 37-66 s: the groove, kick, snare, hats and an eighth-note bass, from a crash; a
    // snare roll through its last bar.
    const Section& groove = sections[1];
    crash(s, groove.start, 44);
    drums(s, groove, CH_KICK, KICK, groove.start, groove.end, FOUR, 58);
    drums(s, groove, CH_SNARE, SNARE, groove.start, groove.end, BACKBEAT, 46);
    drums(s, groove, CH_CLAP, CLAP, groove.start, groove.start + 1, "x", 40);
    drums(s, groove, CH_HAT, HAT, groove.start, groove.end, SWING_HATS, 30);
    bassLine(s, groove, groove.start, groove.end, EIGHTHS_BASS, 46);
    pads(s, groove, groove.start, groove.end, 24);
    arpeggio(s, groove, groove.start, groove.end, WALK_ARP, 22, true);
    roll(s, groove.end - ROWS_PER_BAR, groove.end, 20, 50);

    // 66-93 s: the drums drop out; the first melody over the pad, a long bass from the
    // second bar; hats and a clap come back halfway.
    const Section& melodyOne = sections[2];
    pads(s, melodyOne, melodyOne.start, melodyOne.end, 26);
    bassLine(s, melodyOne, melodyOne.bar(1), melodyOne.end, "R.......r...f...", 30);
    s->note(CH_BELL, melodyOne.start, noteOf(2, 5), BELL, 30);
    melody(s, CH_LEAD, LEAD, melodyOne.start, melodyOne.end,
           {{0, "A4", 8}, {8, "F4", 4}, {12, "E4", 4}, {16, "E4", 8}, {24, "G4", 8},
            {32, "F4", 12}, {44, "D4", 4}, {48, "E4", 16}, {64, "D5", 8}, {72, "C5", 4},
            {76, "A4", 4}, {80, "G4", 8}, {88, "E4", 8}, {96, "F4", 6}, {102, "G4", 2},
            {104, "A4", 8}, {112, "C#5", 8}, {120, "E5", 8}, {128, "D5", 16}},
           36);
    drums(s, melodyOne, CH_HAT, HAT, melodyOne.bar(4), melodyOne.bar(8), OFFBEAT, 18);
    drums(s, melodyOne, CH_CLAP, CLAP, melodyOne.bar(4), melodyOne.bar(8), "........x.......", 30);

    // 93-105 s: a crash, kick and sixteenth hats return under a running arpeggio and a
    // pulsing bass; the drums and the bass stop for the last two seconds.
    const Section& lorenz = sections[3];
    const int lorenzBreak = lorenz.end - 2 * ROWS_PER_SECOND;
    crash(s, lorenz.start, 44);
    drums(s, lorenz, CH_CLAP, CLAP, lorenz.start, lorenz.start + 1, "x", 44);
    drums(s, lorenz, CH_KICK, KICK, lorenz.start, lorenzBreak, "x...x...x.x.....", 58);
    drums(s, lorenz, CH_HAT, HAT, lorenz.start, lorenzBreak, SIXTEENTHS, 26);
    arpeggio(s, lorenz, lorenz.start, lorenz.end, "0124210213432312", 26, true);
    bassLine(s, lorenz, lorenz.start, lorenzBreak, "R.R.R.R.R.R.R.R.", 42);
    pads(s, lorenz, lorenz.start, lorenz.end, 20);

    // 105-119 s: a crash, full drums with clap, a syncopated bass and the second melody;
    // the claps roll through the last bar.
    const Section& ride = sections[4];
    crash(s, ride.start, 44);
    drums(s, ride, CH_KICK, KICK, ride.start, ride.end, FOUR, 54);
    drums(s, ride, CH_SNARE, SNARE, ride.start, ride.end, BACKBEAT, 46);
    drums(s, ride, CH_CLAP, CLAP, ride.start, ride.end, BACKBEAT, 30);
    drums(s, ride, CH_HAT, HAT, ride.start, ride.end, OFFBEAT, 28);
    bassLine(s, ride, ride.start, ride.end, "R..r..R..f..R.r.", 46);
    pads(s, ride, ride.start, ride.end, 24);
    melody(s, CH_LEAD, LEAD, ride.start, ride.end,
           {{0, "D5", 4}, {4, "F5", 4}, {8, "D5", 8}, {16, "Bb4", 8}, {24, "D5", 4},
            {28, "C5", 4}, {32, "A4", 12}, {44, "F4", 4}, {48, "E4", 8}, {56, "C#5", 8},
            {64, "D5", 16}, {80, "Bb4", 4}},
           46);
    roll(s, ride.end - ROWS_PER_BAR, ride.end, 16, 44, CH_CLAP, CLAP);

    // 119-132 s: a breakdown, pad and bells with a few plucks and ticks.
    const Section& growth = sections[5];
    pads(s, growth, growth.start, growth.end, 34);
    for (int b = 0; b < 5; b++) {
        const Chord& chord = growth.chordAt(growth.bar(b));
        s->note(CH_BELL, growth.bar(b), atOrAbove(chord.tones[b % 3], noteOf(2, 5)), BELL, 36);
    }
    arpeggio(s, growth, growth.start, growth.end, "0.......2.......", 20, true);
    drums(s, growth, CH_HAT, HAT, growth.start + 8, growth.end, "........x.......", 14);

    // 132-145 s: everything in again from a crash; a snare roll through the last bar.
    const Section& rings = sections[6];
    crash(s, rings.start, 48);
    drums(s, rings, CH_KICK, KICK, rings.start, rings.end, FOUR, 54);
    drums(s, rings, CH_SNARE, SNARE, rings.start, rings.end, BACKBEAT, 46);
    drums(s, rings, CH_CLAP, CLAP, rings.start, rings.end, "x...........x...", 28);
    drums(s, rings, CH_HAT, HAT, rings.start, rings.end, SWING_HATS, 28);
    bassLine(s, rings, rings.start, rings.end, EIGHTHS_BASS, 46);
    pads(s, rings, rings.start, rings.end, 24);
    arpeggio(s, rings, rings.start, rings.end, WALK_ARP, 26, true);
    roll(s, rings.end - ROWS_PER_BAR, rings.end, 20, 50);

    // 145-159 s: fog, no drums: pad, a low melody and a long bass from the second bar.
    const Section& fog = sections[7];
    pads(s, fog, fog.start, fog.end, 26);
    bassLine(s, fog, fog.bar(1), fog.end, "R...............", 30);
    s->note(CH_BELL, fog.start, noteOf(9, 5), BELL, 34);
    melody(s, CH_LEAD, LEAD, fog.start, fog.end,
           {{0, "F4", 16}, {16, "E4", 16}, {32, "D4", 8}, {40, "F4", 8}, {48, "E4", 16},
            {64, "A4", 16}},
           32);

    // 159-171 s: a crash, drums and a sixteenth-note bass, the pad stopped dead; only
    // the hats run through the last bar, a break before the climax.
    const Section& streaks = sections[8];
    const int streaksBreak = streaks.end - 10;
    crash(s, streaks.start, 44);
    drums(s, streaks, CH_KICK, KICK, streaks.start, streaksBreak, FOUR, 58);
    drums(s, streaks, CH_CLAP, CLAP, streaks.start, streaksBreak, BACKBEAT, 44);
    drums(s, streaks, CH_HAT, HAT, streaks.start, streaks.end, SIXTEENTHS, 30);
    bassLine(s, streaks, streaks.start, streaksBreak, "RrRrRrRfRrRrRrRm", 44);
    for (int k = 0; k < 3; k++) s->silence(CH_PAD + k, streaks.start);

    // 171-198.5 s: the climax from a crash, everything and the third melody; a snare
    // roll through the last bar.
    const Section& trees = sections[9];
    crash(s, trees.start, 52);
    drums(s, trees, CH_KICK, KICK, trees.start, trees.end, FOUR, 56);
    drums(s, trees, CH_SNARE, SNARE, trees.start, trees.end, BACKBEAT, 46);
    drums(s, trees, CH_CLAP, CLAP, trees.start, trees.end, BACKBEAT, 26);
    drums(s, trees, CH_HAT, HAT, trees.start, trees.end, SWING_HATS, 28);
    bassLine(s, trees, trees.start, trees.end, EIGHTHS_BASS, 46);
    pads(s, trees, trees.start, trees.end, 26);
    arpeggio(s, trees, trees.start, trees.end, WALK_ARP, 20, true);
    melody(s, CH_LEAD, LEAD, trees.start, trees.end,
           {{0, "D5", 6}, {6, "E5", 2}, {8, "F5", 8}, {16, "D5", 8}, {24, "F5", 4},
            {28, "G5", 4}, {32, "A5", 8}, {40, "G5", 4}, {44, "F5", 4}, {48, "E5", 12},
            {60, "C#5", 4}, {64, "D5", 8}, {72, "A4", 8}, {80, "G4", 4}, {84, "C5", 4},
            {88, "E5", 8}, {96, "F5", 8}, {104, "D5", 8}, {112, "E5", 16}, {128, "A5", 8},
            {136, "F5", 8}, {144, "D5", 16}},
           46);
    roll(s, trees.end - ROWS_PER_BAR, trees.end, 20, 50);

    // 198.5-225 s: a breakdown that builds back: pad and arpeggio, then hats and bass,
    // then the kick, and a fill on the toms for the last two seconds.
    const Section& fractals = sections[10];
    pads(s, fractals, fractals.start, fractals.end, 34);
    s->note(CH_BELL, fractals.start, noteOf(2, 5), BELL, 40);
    arpeggio(s, fractals, fractals.start, fractals.end, WALK_ARP, 24, true);
    const int fractalsFill = fractals.end - 2 * ROWS_PER_SECOND;
    drums(s, fractals, CH_HAT, HAT, fractals.bar(4), fractalsFill, OFFBEAT, 20);
    bassLine(s, fractals, fractals.bar(4), fractalsFill, "R...........|...", 38);
    drums(s, fractals, CH_KICK, KICK, fractals.bar(7), fractalsFill, FOUR, 44);
    toms(s, fractalsFill, fractals.end, 50);

    // 225-246 s: the last groove, from a crash, with the second melody; then from 238 s
    // one Dm chord that is released at 242 s and dies away before the song starts again
    // with its lone pad.
    const Section& finale = sections[11];
    int outro = finale.start + 78;
    crash(s, finale.start, 48);
    drums(s, finale, CH_KICK, KICK, finale.start, outro, FOUR, 54);
    drums(s, finale, CH_SNARE, SNARE, finale.start, outro, BACKBEAT, 46);
    drums(s, finale, CH_CLAP, CLAP, finale.start, outro, BACKBEAT, 30);
    drums(s, finale, CH_HAT, HAT, finale.start, outro, SWING_HATS, 28);
    bassLine(s, finale, finale.start, outro, EIGHTHS_BASS, 46);
    pads(s, finale, finale.start, outro, 24);
    melody(s, CH_LEAD, LEAD, finale.start, outro,
           {{0, "D5", 4}, {4, "F5", 4}, {8, "D5", 8}, {16, "Bb4", 8}, {24, "D5", 4},
            {28, "C5", 4}, {32, "A4", 12}, {44, "F4", 4}, {48, "E4", 8}, {56, "C#5", 8},
            {64, "D5", 12}},
           44);
    s->note(CH_KICK, outro, noteOf(0, 4), KICK, 44);
    s->note(CH_BELL, outro, noteOf(2, 5), BELL, 36);
    s->note(CH_BASS, outro, noteOf(2, 2), BASS, 40);
    s->keyOff(CH_BASS, outro + 12);
    const int release = outro + 24;
    for (int k = 0; k < 3; k++) {
        s->note(CH_PAD + k, outro, atOrAbove(Dm.tones[k], noteOf(7, 3)), PAD, 30);
        s->keyOff(CH_PAD + k, release);
    }
    Section lastChord{outro, release, {Dm}};
    arpeggio(s, lastChord, outro, release, "0...1...2...3...", 18, true);
}

}  // namespace

XmModule composeSoundtrack() {
    std::vector<Section> sections;
    const Progression chords[SECTION_COUNT] = {
        fall, fall, descent, fall, turn, descent, fall, descent, turn,
        {Dm, Bb, Gm, A, Dm, C, Bb, A, Dm, Bb, A}, descent, fall};
    for (int i = 0; i < SECTION_COUNT; i++)
        sections.push_back(Section{SECTION_START_ROWS[i], SECTION_START_ROWS[i + 1], chords[i]});

    Score score(SECTION_START_ROWS[SECTION_COUNT]);
    compose(&score, sections);

    XmModule m;
    m.name = "Velmorashine";
    m.trackerName = "velmora makemusic";
    m.channelCount = SOUNDTRACK_CHANNELS;
    m.restartPosition = 0;
    m.linearFrequencies = true;
    m.defaultSpeed = SOUNDTRACK_SPEED;
    m.defaultBpm = SOUNDTRACK_BPM;
    m.instruments = buildInstruments();

    // Cut each section into bars from its first row (the last one shorter); identical
    // bars share one pattern through the order table.
    std::map<std::vector<uint8_t>, int> known;
    for (const Section& sec : sections) {
        for (int row = sec.start; row < sec.end; row += ROWS_PER_BAR) {
            XmPattern p;
            p.rowCount = std::min(ROWS_PER_BAR, sec.end - row);
            auto first = score.cells.begin() + (ptrdiff_t)row * SOUNDTRACK_CHANNELS;
            p.cells.assign(first, first + (ptrdiff_t)p.rowCount * SOUNDTRACK_CHANNELS);
            std::vector<uint8_t> key;
            key.push_back((uint8_t)p.rowCount);
            for (const XmCell& c : p.cells)
                key.insert(key.end(), {c.note, c.instrument, c.volume, c.effect, c.parameter});
            auto found = known.find(key);
            if (found == known.end()) {
                found = known.emplace(key, (int)m.patterns.size()).first;
                m.patterns.push_back(std::move(p));
            }
            m.orders.push_back((uint8_t)found->second);
        }
    }
    return m;
}
