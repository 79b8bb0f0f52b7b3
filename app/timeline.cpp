#include "app/timeline.h"

#include <cmath>

#include "core/math.h"

const SceneWindow timeline[sceneCount] = {
    {0, 38000},       // 1 credits
    {37000, 66000},   // 2 tumbling solids
    {66000, 94000},   // 3 halftone Newton fractal
    {93000, 106000},  // 4 Lorenz attractor
    {105000, 120000}, // 5 Roessler chords
    {119000, 132000}, // 6 diffusion-limited aggregate
    {132000, 145000}, // 7 wavy rings
    {145000, 159000}, // 8 spiral filaments
    {159000, 172000}, // 9 streaks over a plane
    {171000, 199000}, // 10 branching trees
    {198500, 225000}, // 11 point fractals
    {225000, 244000}, // 12 streaks in a cube
};

bool isInWindow(int t, const SceneWindow& w) {
    return w.startMs <= t && t <= w.endMs;
}

float windowProgress(int t, const SceneWindow& w) {
    if (t <= w.startMs) return 0.0f;
    if (t >= w.endMs) return 1.0f;
    return (float)(t - w.startMs) / (float)(w.endMs - w.startMs);
}

float linearStep(float x, float a, float b) {
    if (x <= a) return 0.0f;
    if (x >= b) return 1.0f;
    return (x - a) / (b - a);
}

float sineEnvelope(float x, float a, float b, float gain) {
    if (x <= a || x >= b) return 0.0f;
    float v = (float)std::sin((double)(PI_F * (x - a) / (b - a))) * gain;
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}
