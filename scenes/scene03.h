// Scene 3's Newton-like steps, one for each quarter of its window; declared here for the
// tests, used only by its render.
#pragma once

#include "core/math.h"

Complex newtonStep1(Complex z, float s);
Complex newtonStep2(Complex z, float s);
Complex newtonStep3(Complex z, float s);
Complex newtonStep4(Complex z, float s);
