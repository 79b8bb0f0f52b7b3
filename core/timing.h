// Scene windows in integer milliseconds, and the time-shaping functions every scene
// derives its sub-phases and fades from.
#pragma once

struct SceneWindow {
    int startMs;  // first millisecond the scene draws
    int endMs;    // last millisecond the scene draws (inclusive)
};

bool isInWindow(int t, const SceneWindow& w);
// 0 at or before the start, 1 at or after the end, else the float quotient.
float windowProgress(int t, const SceneWindow& w);

// 0 for x <= a, else 1 for x >= b, else (x - a) / (b - a).
float linearStep(float x, float a, float b);
// sin(PI_F * (x - a) / (b - a)) * gain clamped to [0, 1] on the open interval (a, b),
// 0 outside it. Gain g > 1 gives a plateau: a fade over asin(1/g)/pi of each end.
float sineEnvelope(float x, float a, float b, float gain);
