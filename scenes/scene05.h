// Scene 5's cross-fade between its two cameras; declared here so the tests can try the
// camera blends no progress produces (exactly 0.001 and 0.999).
#pragma once

#include "core/math.h"

void drawRosslerBlend(const Vec3& backer, const Vec3& rider, float p, float fade, float m);
