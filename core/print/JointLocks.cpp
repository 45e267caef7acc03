// The two lock shapes of joint splits and the check of their settings.
#include "core/print/JointSplitInternal.h"

#include "core/sketch/SegmentSampling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore::JointSplit {

namespace {
/// Share of the lock size that the corners where the tab leaves the cut line may round off.
constexpr double mostRounding = 0.2;
/// Radii and angles this small are not rounded.
constexpr double tinyRounding = 1e-6;
/// Steps per full turn when a lock's arcs become points.
constexpr int outlineSteps = 96;
constexpr double repeatTolerance = 1e-7;
/// Least overhang of the head that keeps a tab from sliding out, mm.
constexpr double leastHold = 0.5;
/// Lines a neck must be wide, and the clearance below which parts may need sanding, mm.
constexpr double neckLines = 3, tightClearance = 0.05;

bool isDovetail(Lock lock) { return lock == Lock::dovetail; }
} // namespace

double depth(Lock lock, double size) { return (isDovetail(lock) ? 0.6 : 1.2) * size; }
double neck(Lock lock, double size) { return (isDovetail(lock) ? 0.6 : 0.55) * size; }
double undercut(Lock lock, double size) { return (isDovetail(lock) ? 0.2 : 0.225) * size; }

Rounded roundCorner(Vec2 p, Vec2 a, Vec2 b, double radius) {
    const Vec2 u = normalize(a - p), v = normalize(b - p);
    const double theta = std::acos(std::clamp(dot(u, v), -1.0, 1.0));
    if (!(radius > tinyRounding) || theta <= tinyRounding || theta >= std::numbers::pi - tinyRounding)
        return {{}, p, p, 0};
    const double t = radius / std::tan(theta / 2);
    const Vec2 start = p + u * t, end = p + v * t;
    const Vec2 centre = p + normalize(u + v) * (radius / std::sin(theta / 2));
    return {{Segment::arc(centre, start, end, cross(start - centre, end - centre) > 0)}, start, end, t};
}

std::vector<Vec2> withoutRepeats(const std::vector<Vec2>& points, double tolerance) {
    std::vector<Vec2> kept;
    for (const Vec2& p : points)
        if (kept.empty() || distance(p, kept.back()) > tolerance) kept.push_back(p);
    return kept;
}

LockShape shape(Lock lock, double size, double cornerRound) {
    if (lock == Lock::none) return {};
    const double k = std::min(mostRounding * size, std::max(0.0, cornerRound));
    const double s = size;
    LockShape result;
    auto& segments = result.segments;
    const auto append = [&](const std::vector<Segment>& more) {
        segments.insert(segments.end(), more.begin(), more.end());
    };
    if (isDovetail(lock)) {
        const double w = 0.3 * s, h = 0.5 * s, d = 0.6 * s;
        const auto left = roundCorner({-w, 0}, {-w - s, 0}, {-h, d}, k);
        const auto right = roundCorner({w, 0}, {h, d}, {s + w, 0}, k);
        append(left.arcs);
        segments.push_back(Segment::line(left.end, {-h, d}));
        segments.push_back(Segment::line({-h, d}, {h, d}));
        segments.push_back(Segment::line({h, d}, right.start));
        append(right.arcs);
        result.halfSpan = w + left.setback;
        return result;
    }
    // A neck opening into a round head whose top is at the tab's depth.
    const double n = neck(lock, s), r = 0.5 * s, headY = 0.7 * s;
    const double neckTop = headY - std::sqrt(r * r - n * n / 4);
    const auto left = roundCorner({-n / 2, 0}, {-n / 2 - s, 0}, {-n / 2, neckTop}, k);
    const auto right = roundCorner({n / 2, 0}, {n / 2, neckTop}, {s + n / 2, 0}, k);
    append(left.arcs);
    segments.push_back(Segment::line(left.end, {-n / 2, neckTop}));
    segments.push_back(Segment::arc({0, headY}, {-n / 2, neckTop}, {n / 2, neckTop}, false));
    segments.push_back(Segment::line({n / 2, neckTop}, right.start));
    append(right.arcs);
    result.halfSpan = n / 2 + left.setback;
    return result;
}

std::vector<Vec2> sampledOutline(const std::vector<Segment>& segments) {
    std::vector<Vec2> points;
    for (const auto& segment : segments) {
        const auto more = sampled(segment, outlineSteps);
        points.insert(points.end(), more.begin(), more.end());
    }
    return withoutRepeats(points, repeatTolerance);
}

LockOutline outline(Lock lock, double size, double cornerRound) {
    const auto tab = shape(lock, size, cornerRound);
    return {sampledOutline(tab.segments), tab.halfSpan};
}

Check check(const JointSplitSettings& settings, double nozzle) {
    if (settings.lock == Lock::none) return {};
    const double s = settings.size;
    // A negative clearance removes nothing, so it holds no better than none; a size or clearance
    // that is not a number holds nothing.
    const double c = std::max(settings.clearance, 0.0);
    if (!std::isfinite(s) || !(undercut(settings.lock, s) - c >= leastHold))
        return {"Clearance is too large for this lock size: the tab would slide out. Make the lock bigger or the "
                "clearance smaller.",
                {}};
    Check result;
    if (neck(settings.lock, s) - 2 * c < neckLines * nozzle)
        result.warnings.push_back("The neck is thinner than three lines and may break.");
    if (settings.clearance < tightClearance)
        result.warnings.push_back("With so little clearance the parts may not fit without sanding.");
    return result;
}

} // namespace TolvaCore::JointSplit
