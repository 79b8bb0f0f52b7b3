// The soundtrack: twelve sections, one for each scene start, in D minor at 90 BPM.
#pragma once

#include "music/xmreader.h"
#include "show/show.h"

constexpr int SOUNDTRACK_SPEED = 6;      // ticks per row
constexpr int SOUNDTRACK_BPM = 90;       // a tick lasts 2.5 / 90 s, so a row is 1/6 s
constexpr int ROWS_PER_SECOND = 6;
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
