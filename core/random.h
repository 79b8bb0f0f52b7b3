// The show's one seeded generator and the sphere points built on it.
//
// Every scene draws from the single global state randomState (93186752 at program
// start), so each picture depends on how many values every earlier initialiser and
// frame drew: a draw whose value is thrown away still counts.
#pragma once

#include <cstdint>

#include "core/math.h"

extern uint32_t randomState;

// Advances randomState once and returns the new state / 4294967291.0 as a float in
// [0, 1]; the largest states round to exactly 1.0.
float frand();
void setRandomSeed(uint32_t seed);

// The point at polar angle theta (from +z) and azimuth phi (from +x towards +y).
Vec3 sphericalPoint(float radius, float theta, float phi);
// Two draws: the polar angle first (uniform, so points crowd at the poles), then the azimuth.
Vec3 randomOnSphere(float radius);
// count points randomOnSphere(radius), in order: two frand values each.
void fillSphereShell(Vec3* points, int count, float radius);
