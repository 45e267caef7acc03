/*
 * Converts a segment to points by visiting its variant and handing each kind to a matching
 * sampler. Arcs take a share of `count` in proportion to their sweep, while circles and ellipses
 * share `turn`, which walks the full angle and asks a callback for the position. Beziers ignore
 * `count` and go through `bezierPoints` with 16 steps.
 */
#include "core/sketch/SegmentSampling.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace TolvaCore {

using TolvaKernel::Segment;
using TolvaKernel::Vec2;

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// n + 1 points of a closed curve from angle 0, counter-clockwise; the last equals the first.
template <class Point>
std::vector<Vec2> turn(int count, Point point) {
    const int n = std::max(count, 1);
    std::vector<Vec2> points;
    points.reserve(static_cast<size_t>(n) + 1);
    // The last step passes angle 0 instead of 2π, whose rounded sine is not zero, so the closing
    // point is bit for bit the first one.
    for (int i = 0; i <= n; ++i) points.push_back(point(i == n ? 0.0 : twoPi * i / n));
    return points;
}

} // namespace

std::vector<Vec2> arcPoints(Vec2 center, Vec2 from, Vec2 to, bool ccw, int count) {
    const double start = std::atan2(from.y - center.y, from.x - center.x);
    double sweep = std::atan2(to.y - center.y, to.x - center.x) - start;
    // The difference of two `atan2` results can have either sign, so it is moved into the wanted
    // direction: 170 to -170 degrees gives -340, which becomes 20 when counter-clockwise.
    if (ccw && sweep <= 0) sweep += twoPi;
    if (!ccw && sweep >= 0) sweep -= twoPi;
    const double wanted = std::floor(std::abs(sweep) / twoPi * std::max(count, 1));
    // Non-finite coordinates give no meaningful count; such an arc keeps the minimum.
    const int steps = std::isfinite(wanted) ? std::max(static_cast<int>(wanted), 2) : 2;
    const double r = distance(from, center);
    std::vector<Vec2> points;
    points.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = start + sweep * i / steps;
        points.push_back(center + Vec2{std::cos(a), std::sin(a)} * r);
    }
    return points;
}

std::vector<Vec2> bezierPoints(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int steps) {
    std::vector<Vec2> points;
    points.reserve(static_cast<size_t>(steps) + 1);
    // `steps` must be at least 1, since 0 would divide zero by zero.
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, s = 1 - t;
        points.push_back(p0 * (s * s * s) + p1 * (3 * t * s * s) + p2 * (3 * t * t * s) + p3 * (t * t * t));
    }
    return points;
}

std::vector<Vec2> sampled(const Segment& segment, int count) {
    return std::visit(
        [&](const auto& s) -> std::vector<Vec2> {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Segment::Line>) {
                return {s.a, s.b};
            } else if constexpr (std::is_same_v<T, Segment::Arc>) {
                return arcPoints(s.center, s.from, s.to, s.ccw, count);
            } else if constexpr (std::is_same_v<T, Segment::Circle>) {
                return turn(count, [&](double a) { return s.center + Vec2{std::cos(a), std::sin(a)} * s.radius; });
            } else if constexpr (std::is_same_v<T, Segment::Bezier>) {
                return bezierPoints(s.p0, s.p1, s.p2, s.p3, 16);
            } else {
                // `w` is a unit vector square to the major axis; the floor of 1e-12 keeps a zero
                // axis from dividing by zero.
                const Vec2 w = Vec2{-s.major.y, s.major.x} / std::max(length(s.major), 1e-12);
                return turn(count,
                            [&](double a) { return s.center + s.major * std::cos(a) + w * (s.minor * std::sin(a)); });
            }
        },
        segment.value);
}

} // namespace TolvaCore
