// Everything the show carries from one frame to the next, as a value: the two random
// streams (frand and the C library's generator), the particle populations of scenes 9
// and 12 and the progress of their previous frames. Scene 11 keeps nothing of its own;
// what it remembers is in the random stream.
//
// Saved after a frame and restored in another process, it lets that process draw the
// following frames exactly as one process drawing every frame in order would. Only the
// scenes that remember earlier frames change it, so replaying those scenes alone
// (renderRememberingScenes) gives the state at any later frame.
#pragma once

#include <cstdint>

#include "core/crandom.h"
#include "scenes/scene09.h"
#include "scenes/scene12.h"

struct ShowState {
    uint32_t frandState = 0;
    CRandState cRand = {};
    StreakState scene9;
    StreakState scene12;
};

void saveShowState(ShowState& state);
void restoreShowState(const ShowState& state);
