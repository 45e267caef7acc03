/*
 * Fits a smooth curve through points by giving each span a tangent at both ends, worked out from
 * the span and its two neighbours, and writing it as a cubic Bezier. Repeats are removed first,
 * since the knot spacing divides by the gaps between points.
 */
#include "core/sketch/Spline.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore::Spline {

using TolvaKernel::Vec2;

namespace {

constexpr double samePoint = 1e-9;

// The square root of the distance is the centripetal spacing: a gap of 4 counts as 2. The lower
// bound keeps divisors above zero.
double knot(Vec2 a, Vec2 b) { return std::max(std::sqrt(distance(a, b)), 1e-6); }

} // namespace

std::vector<BezierPiece> beziers(const std::vector<Vec2>& input) {
    std::vector<Vec2> points;
    for (Vec2 p : input)
        if (points.empty() || distance(p, points.back()) > samePoint) points.push_back(p);
    if (points.size() < 2) return {};

    const bool closed = points.size() >= 4 && distance(points.front(), points.back()) < samePoint;
    // The wrap-around below already returns to the first point.
    if (closed) points.pop_back();
    const long n = static_cast<long>(points.size());

    // Neighbours past the ends: around the loop when closed, else reflected through the end.
    auto at = [&](long k) -> Vec2 {
        // The second modulo handles negatives: -1 of 4 becomes 3.
        if (closed) return points[static_cast<size_t>(((k % n) + n) % n)];
        if (k < 0) return points[0] * 2 - points[1];
        if (k >= n) return points[n - 1] * 2 - points[n - 2];
        return points[static_cast<size_t>(k)];
    };

    std::vector<BezierPiece> pieces;
    const long count = closed ? n : n - 1;
    pieces.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) {
        const Vec2 a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
        const double t01 = knot(a, b), t12 = knot(b, c), t23 = knot(c, d);
        // Tangents at b and c, scaled to this span; a third of each gives the Bezier handles.
        const Vec2 m1 = ((b - a) / t01 - (c - a) / (t01 + t12) + (c - b) / t12) * t12;
        const Vec2 m2 = ((c - b) / t12 - (d - b) / (t12 + t23) + (d - c) / t23) * t12;
        pieces.push_back({b, b + m1 / 3, c - m2 / 3, c});
    }
    return pieces;
}

} // namespace TolvaCore::Spline
