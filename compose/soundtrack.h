// The soundtrack: twelve sections, one for each scene start, in D minor at 90 beats a
// minute (four rows a beat).
#pragma once

#include "music/xmreader.h"
#include "player/player.h"
#include "show/show.h"

// A tick lasts 2.5 / SOUNDTRACK_BPM s = 1/30 s and a row five of them, 1/6 s. The show's
// module player mixes at audioRate (22050 Hz) and counts a tick in whole samples (rate * 125 /
// (bpm * 50), rounded down), so the tick must be a whole number of samples there or the
// song drifts against the pictures: 735 samples at 75 BPM (at speed 6 and 90 BPM it
// would be 612.5, played as 612, the song running 0.08 % fast).
constexpr int SOUNDTRACK_SPEED = 5;      // ticks per row
constexpr int SOUNDTRACK_BPM = 75;
static_assert(audioRate * 125 % (SOUNDTRACK_BPM * 50) == 0,
              "a tick is a whole number of samples at the show's mixing rate");
constexpr int TICKS_PER_SECOND = SOUNDTRACK_BPM * 2 / 5;
constexpr int ROWS_PER_SECOND = 6;
static_assert(TICKS_PER_SECOND == SOUNDTRACK_SPEED * ROWS_PER_SECOND, "a row lasts 1/6 s");
constexpr int ROWS_PER_BAR = 16;         // four beats of four rows
constexpr int SOUNDTRACK_CHANNELS = 12;
constexpr int SECTION_COUNT = sceneCount;

// First row of each section: the row of its scene's start (every scene starts on a whole
// row, see the test), and, last, the end of the song a second after the show's end.
constexpr int sectionStartRow(int section) {
    int ms = section < SECTION_COUNT ? sceneTable[section].window.startMs : showEndMs + 1000;
    return ms * ROWS_PER_SECOND / 1000;
}
constexpr int SECTION_START_ROWS[SECTION_COUNT + 1] = {
    sectionStartRow(0), sectionStartRow(1), sectionStartRow(2),  sectionStartRow(3),  sectionStartRow(4),
    sectionStartRow(5), sectionStartRow(6), sectionStartRow(7),  sectionStartRow(8),  sectionStartRow(9),
    sectionStartRow(10), sectionStartRow(11), sectionStartRow(12)};
static_assert(SECTION_START_ROWS[10] == 1191 && SECTION_START_ROWS[12] == 1476, "198.5 s and 246 s");

XmModule composeSoundtrack();
