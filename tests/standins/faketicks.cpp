/*
 * Replaces SDL's tick counter with a value tests set themselves.
 */
#include "tests/standins/faketicks.h"

#include <SDL.h>

namespace {
Uint32 ticks = 0;
}

void faketicks::set(uint32_t ms) {
    ticks = ms;
}

extern "C" Uint32 SDL_GetTicks(void) {
    return ticks;
}
