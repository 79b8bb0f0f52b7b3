// The soundtrack: twelve sections, one for each scene start, in D minor at 90 BPM.
#pragma once

#include "app/xmreader.h"

constexpr int SOUNDTRACK_SPEED = 6;      // ticks per row
constexpr int SOUNDTRACK_BPM = 90;       // a tick lasts 2.5 / 90 s, so a row is 1/6 s
constexpr int ROWS_PER_SECOND = 6;
constexpr int ROWS_PER_BAR = 16;         // four beats of four rows
constexpr int SOUNDTRACK_CHANNELS = 12;
constexpr int SECTION_COUNT = 12;

// First row of each section (the show's scene starts at 0, 37, 66, 93, 105, 119, 132,
// 145, 159, 171, 198.5 and 225 s) and, last, the end of the song at 246 s.
constexpr int SECTION_START_ROWS[SECTION_COUNT + 1] = {0,   222, 396,  558,  630,  714, 792,
                                                       870, 954, 1026, 1191, 1350, 1476};

XmModule composeSoundtrack();
