// Scene 9's flow field over the plane y = 0 and its parts; declared here for the
// tests. Then the scene's saved state.
#pragma once

#include "core/math.h"
#include "core/particle.h"

Vec3 sheetRadial(Vec3 P, float p);
Vec3 sheetSwirl(Vec3 P, float p);
Vec3 sheetWaves(Vec3 P, float p);
Vec3 sheetField(Vec3 P, float p);
float sheetRadialWeight(float p);
float sheetSwirlWeight(float p);

// The scene's state from frame to frame (see StreakState), saved after a frame and
// restored in another process, which then continues the scene exactly.
void scene9SaveState(StreakState& state);
void scene9RestoreState(const StreakState& state);
