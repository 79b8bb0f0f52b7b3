/*
 * Saving and restoring walk the same sequence, both random streams and then the scene rows, so a
 * change of order in one must be matched in the other.
 */
#include "show/checkpoint.h"

#include "core/crandom.h"
#include "core/random.h"
#include "show/show.h"

void saveShowState(StateBytes& state) {
    state.bytes.clear();
    state.put(randomState);
    state.put(cRandState());
    for (const Scene& s : sceneTable) {
        if (s.saveState != nullptr) s.saveState(state);
    }
}

bool restoreShowState(const StateBytes& state) {
    StateReader in(state);
    uint32_t frandState = 0;
    CRandState cRand = {};
    if (!in.get(frandState) || !in.get(cRand)) return false;
    setRandomSeed(frandState);
    setCRandState(cRand);
    for (const Scene& s : sceneTable) {
        if (s.restoreState != nullptr && !s.restoreState(in)) return false;
    }
    // Leftover bytes mean the state holds more than these rows read, so it is refused.
    return in.left == 0;
}
