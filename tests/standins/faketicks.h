// A settable SDL_GetTicks for tests that run the clock without SDL.
#pragma once

#include <cstdint>

namespace faketicks {
void set(uint32_t ms);
}
