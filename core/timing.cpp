/*
 * Turns a time or a progress value into a fraction or a fade by clamping outside an interval.
 */
#include "core/timing.h"

#include <cmath>

#include "core/math.h"

bool isInWindow(int t, const SceneWindow& w) {
    return w.startMs <= t && t <= w.endMs;
}

float windowProgress(int t, const SceneWindow& w) {
    if (t <= w.startMs) return 0.0f;
    if (t >= w.endMs) return 1.0f;
    // Past both tests t lies strictly between the ends, so the divisor is at least 1.
    return (float)(t - w.startMs) / (float)(w.endMs - w.startMs);
}

float linearStep(float x, float a, float b) {
    if (x <= a) return 0.0f;
    if (x >= b) return 1.0f;
    return (x - a) / (b - a);
}

float sineEnvelope(float x, float a, float b, float gain) {
    if (x <= a || x >= b) return 0.0f;
    // With gain 3 over 0 to 1, x = 0.05 gives about 0.47 and x = 0.5 is clamped to 1.
    float v = fsin(PI_F * (x - a) / (b - a)) * gain;
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}
