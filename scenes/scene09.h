// Scene 9's flow field over the plane y = 0 and its parts; declared here for the
// tests.
#pragma once

#include "core/math.h"

Vec3 sheetRadial(Vec3 P, float p);
Vec3 sheetSwirl(Vec3 P, float p);
Vec3 sheetWaves(Vec3 P, float p);
Vec3 sheetField(Vec3 P, float p);
float sheetRadialWeight(float p);
float sheetSwirlWeight(float p);
