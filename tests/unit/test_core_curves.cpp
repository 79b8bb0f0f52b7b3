/*
 * Checks that one cubic segment meets its end points, then that a path built by adding points in
 * order joins such segments. Vectors are compared with exact float equality, so the inputs are
 * picked to give results that hold to the last bit. The path scales t by the number of points less
 * one: the whole part picks the segment and the fraction is its u.
 */
#include <gtest/gtest.h>

#include "core/curves.h"

namespace {

void expectVec(const Vec3& v, const Vec3& e) {
    EXPECT_EQ(v.x, e.x);
    EXPECT_EQ(v.y, e.y);
    EXPECT_EQ(v.z, e.z);
}

}  // namespace

TEST(HermiteSegment, EndsAreTheEndPointsWhateverTheTangents) {
    const Vec3 start(1, -2, 3), end(-4, 5, 0.5f);
    // The tangent weights must be exactly zero at t = 0 and t = 1, so even -1e3 leaves no trace in
    // the ends.
    const Vec3 tangents[][2] = {{{0, 0, 0}, {0, 0, 0}}, {{10, 0, -3}, {0, 7, 1}}, {{-1e3f, 2, 2}, {5, 5, 5}}};
    for (const auto& t : tangents) {
        HermiteSegment seg;
        seg.set(start, t[0], t[1], end);
        expectVec(seg.evaluate(0.0f), start);
        expectVec(seg.evaluate(1.0f), end);
    }
    // A segment that was never set gives the origin; at 0.5 no weight is zero, so a stray value
    // would show.
    HermiteSegment zero;
    expectVec(zero.evaluate(0.5f), Vec3());
}

TEST(SplinePath, StraightPathThroughThreePoints) {
    SplinePath path;
    path.addPoint(Vec3(0, 0, 0));
    path.addPoint(Vec3(1, 0, 0));
    path.addPoint(Vec3(2, 0, 0));
    EXPECT_EQ(path.count, 3);
    EXPECT_EQ(path.points.count(), 3);
    struct Case { float t, x; };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.25f, 0.5f},    // both tangents (1,0,0)
        {0.5f, 1.0f},
        {0.75f, 1.625f},  // end tangent zero: the last segment arrives flat
        {1.0f, 2.0f},
        {2.0f, 2.0f},     // past the end the cursor stays on the last point
        {-0.25f, 0.5f},   // floor(-0.5) = -1: the head segment at u = 0.5, not clamped
        {-1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        expectVec(path.evaluate(c.t), Vec3(c.x, 0, 0));
    }
}

TEST(SplinePath, TangentsAreTheOwnAndTheFollowingChord) {
    SplinePath path;
    path.addPoint(Vec3(0, 0, 0));
    path.addPoint(Vec3(1, 0, 0));
    path.addPoint(Vec3(1, 2, 0));
    path.addPoint(Vec3(5, 2, 1));
    // Segment 1 at u = 0.5: start (1,0,0), start tangent (0,2,0), end tangent (4,0,1),
    // end (1,2,0); weights 1/2, 1/8, 1/2, -1/8.
    expectVec(path.evaluate(0.5f), Vec3(0.5f, 1.25f, -0.125f));
    for (int k = 0; k < 4; k++) {
        path.points.seek(k);
        // Copied out first, because evaluate works through the same list and its cursor.
        Vec3 point = *static_cast<Vec3*>(path.points.current());
        expectVec(path.evaluate((float)k / 3.0f), point);
    }
}

TEST(SplinePath, OnePointIsEverywhere) {
    SplinePath path;
    path.addPoint(Vec3(3, -1, 2));
    for (float t : {0.0f, 0.5f, 1.0f, -2.0f, 7.0f}) {
        SCOPED_TRACE(t);
        expectVec(path.evaluate(t), Vec3(3, -1, 2));
    }
}
