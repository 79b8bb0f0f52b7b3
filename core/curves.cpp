/*
 * Evaluates Hermite curves through stored points and iterates a step function into an array, with
 * SplinePath feeding neighbouring points to a HermiteSegment.
 */
#include "core/curves.h"

#include <cmath>

void HermiteSegment::set(const Vec3& s, const Vec3& st, const Vec3& et, const Vec3& e) {
    start = s;
    startTangent = st;
    endTangent = et;
    end = e;
}

Vec3 HermiteSegment::evaluate(float u) const {
    float u2 = u * u;
    float u3 = u2 * u;
    float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    float h10 = u3 - 2.0f * u2 + u;
    float h01 = -2.0f * u3 + 3.0f * u2;
    float h11 = u3 - u2;
    return start * h00 + startTangent * h10 + end * h01 + endTangent * h11;
}

SplinePath::~SplinePath() {
    points.deleteAll();
}

void SplinePath::addPoint(const Vec3& v) {
    count++;
    points.add(new Vec3(v));
}

// With four points, t = 0.5 gives f = 1.5, so i = 1 and u = 0.5: midway along the segment from
// point 1 to 2, point 3 setting the end tangent. Past the tail, next() stays put and the last
// point repeats.
Vec3 SplinePath::evaluate(float t) {
    int n = count - 1;
    float f = (float)n * t;
    int i = (int)std::floor((double)f);
    points.seek(i);
    Vec3 p0 = *(Vec3*)points.current();
    points.next();
    Vec3 p1 = *(Vec3*)points.current();
    points.next();
    Vec3 p2 = *(Vec3*)points.current();
    HermiteSegment seg;
    seg.set(p0, p1 - p0, p2 - p1, p1);
    float u = (float)n * t - (float)i;
    return seg.evaluate(u);
}

void traceTrajectory(Vec3* out, int count, Vec3 (*step)(const Vec3& state), float scale) {
    Vec3 state(0.03f, 0.08f, 0.01f);
    for (int k = 0; k < count; k++) {
        state = step(state);
        // Only the stored copy is scaled, so scale never feeds into the next step.
        out[k] = state * scale;
    }
}
