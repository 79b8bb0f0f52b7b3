/*
 * Steps a 32-bit generator and turns pairs of its values into points on a sphere. Every draw
 * advances the shared state, so the order of calls is part of the result.
 */
#include "core/random.h"

#include <cmath>

uint32_t randomState = 93186752u;  // 0x058DEAC0

float frand() {
    uint32_t s = randomState;
    // State 1 gives a = 1588635695 and b = 0, so frand returns about 0.3699. State 0 maps to
    // itself, so after a seed of 0 every draw is 0.
    uint32_t a = (s & 1u) * 1588635695u;   // 0x5EB0A82F
    uint32_t b = (s >> 1) * 1117695901u;   // 0x429EAF9D
    randomState = a - b;                   // all modulo 2^32
    return (float)((double)randomState / 4294967291.0);
}

void setRandomSeed(uint32_t seed) {
    randomState = seed;
}

Vec3 sphericalPoint(float radius, float theta, float phi) {
    double st = std::sin((double)theta);
    return Vec3((float)(st * std::cos((double)phi)) * radius,
                (float)(st * std::sin((double)phi)) * radius,
                fcos(theta) * radius);
}

Vec3 randomOnSphere(float radius) {
    // Separate statements keep the polar draw ahead of the azimuth draw.
    float a = frand();
    float b = frand();
    float theta = a * PI_F;
    float phi = (b + b) * PI_F;
    return sphericalPoint(radius, theta, phi);
}

void fillSphereShell(Vec3* points, int count, float radius) {
    for (int k = 0; k < count; k++) points[k] = randomOnSphere(radius);
}
