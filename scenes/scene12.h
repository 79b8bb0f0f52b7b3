// Scene 12's flow field through the cube and its parts; declared here for the
// tests. Then the scene's saved state.
#pragma once

#include "core/math.h"
#include "core/particle.h"

Vec3 cloudRadial(Vec3 P, float p);
Vec3 cloudSwirl(Vec3 P, float p);
Vec3 cloudWaves(Vec3 P, float p);
Vec3 cloudField(Vec3 P, float p);
float cloudFlowWeight(float p);
float cloudSwirlWeight(float p);

// The scene's state from frame to frame (see StreakState), saved after a frame and
// restored in another process, which then continues the scene exactly.
void scene12SaveState(StreakState& state);
void scene12RestoreState(const StreakState& state);
