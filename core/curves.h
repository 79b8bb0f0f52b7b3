// Cubic Hermite segments and paths through control points, and trajectories traced by
// explicit Euler steps.
//
// The tangent rule is the show's own: a segment's start tangent is its own chord and
// its end tangent the chord of the following segment (no averaging, no halving); on the
// last segment the end tangent is zero, so t >= 1 gives the last point. t < 0 is not
// clamped: it evaluates the first segment's cubic.
#pragma once

#include "core/list.h"
#include "core/math.h"

struct HermiteSegment {
    Vec3 start, startTangent, endTangent, end;

    void set(const Vec3& s, const Vec3& st, const Vec3& et, const Vec3& e);
    Vec3 evaluate(float u) const;
};

// Owns its list of heap-allocated Vec3 control points. evaluate() moves the list's
// cursor, so do not call it while walking the same path's points.
class SplinePath {
public:
    SplinePath() = default;
    ~SplinePath();
    SplinePath(const SplinePath&) = delete;
    SplinePath& operator=(const SplinePath&) = delete;

    void addPoint(const Vec3& v);
    Vec3 evaluate(float t);

    int count = 0;
    PtrList points;
};

// The points of a trajectory from (0.03, 0.08, 0.01): out[k] is scale times the state
// after k + 1 steps (the start itself is not stored). step returns the next state.
void traceTrajectory(Vec3* out, int count, Vec3 (*step)(const Vec3& state), float scale);
