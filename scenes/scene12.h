// Scene 12's flow field through the cube and its parts; declared here for the
// tests.
#pragma once

#include "core/math.h"

Vec3 cloudRadial(Vec3 P, float p);
Vec3 cloudSwirl(Vec3 P, float p);
Vec3 cloudWaves(Vec3 P, float p);
Vec3 cloudField(Vec3 P, float p);
float cloudFlowWeight(float p);
float cloudSwirlWeight(float p);
