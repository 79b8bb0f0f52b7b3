// Small drawing idioms several scenes share.
#pragma once

#include "core/math.h"

// Translucent ink over the page: texturing off, then the blend function (GL_SRC_ALPHA,
// GL_ONE_MINUS_SRC_ALPHA) and blending on.
void useInk();

// Rotates the modelview by whole turns: 360 * turns.x degrees about X, then .y about Y,
// then .z about Z.
void rotateByTurns(const Vec3& turns);

// A shell of dots: 2-pixel black points at 0.5 * alpha, one for each of the count
// points, as GL_POINTS.
void drawDotShell(const Vec3* points, int count, float alpha);
