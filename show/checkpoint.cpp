#include "show/checkpoint.h"

#include "core/random.h"

void saveShowState(ShowState& state) {
    state.frandState = randomState;
    state.cRand = cRandState();
    scene9SaveState(state.scene9);
    scene12SaveState(state.scene12);
}

void restoreShowState(const ShowState& state) {
    setRandomSeed(state.frandState);
    setCRandState(state.cRand);
    scene9RestoreState(state.scene9);
    scene12RestoreState(state.scene12);
}
