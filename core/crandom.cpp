#include "core/crandom.h"

namespace {

// Computed by the compiler, so the state is right before any code runs.
constexpr CRandState freshState = cRandSeeded(1);
CRandState state = freshState;

}  // namespace

bool CRandState::operator==(const CRandState& o) const {
    for (int i = 0; i < 31; i++)
        if (table[i] != o.table[i]) return false;
    return front == o.front && rear == o.rear;
}

void cSrand(unsigned seed) {
    state = cRandSeeded(seed);
}

int cRand() {
    return cRandNext(&state);
}

CRandState cRandState() {
    return state;
}

void setCRandState(const CRandState& s) {
    state = s;
}
