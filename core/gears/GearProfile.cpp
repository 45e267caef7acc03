/*
 * Computes involute gear outlines as closed lists of points, and the distance and angle at which
 * two gears mesh. An outline is built about the origin with tooth 0 centred on the positive x
 * axis; meshPhase() relies on that, and placed() turns and shifts the points afterwards. overlap()
 * tests two finished outlines against each other.
 */
#include "core/gears/GearProfile.h"

#include "kernel/core/Basics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore::GearProfile {

namespace {

constexpr double pi = std::numbers::pi;
// Gaps below this are no gap: a root inside the base circle, a tip that is not pointed.
constexpr double radiusEpsilon = 1e-9;
// Outline points closer than this are one point.
constexpr double duplicatePoint = 1e-7;
// Edges of overlapping outlines: parallel below this cross product, crossings within this of an end
// are touches.
constexpr double parallelCross = 1e-14;
constexpr double endMargin = 1e-9;

double radians(double degrees) { return degrees * pi / 180; }

Vec2 polar(double radius, double angle) { return {radius * std::cos(angle), radius * std::sin(angle)}; }

double involute(double x) { return std::tan(x) - x; }

} // namespace

Dimensions dimensions(int teeth, double module, double pressureAngle) {
    const double pitch = module * teeth / 2;
    return {pitch, pitch + module, pitch - 1.25 * module, pitch * std::cos(radians(pressureAngle))};
}

double tipRadius(int teeth, double module) { return module * teeth / 2 + module; }

double centreDistance(int teeth1, int teeth2, double module, double backlash) {
    return backlash + module * (teeth1 + teeth2) / 2;
}

// Runs counter-clockwise, tooth by tooth: up one flank, over the tip, down the other and along the
// root. With 4 flank steps a tooth gives up to 2 * 4 + 7 = 15 points.
std::vector<Vec2> outline(int teeth, double module, double pressureAngle, double thinning, int flankSteps) {
    const int z = std::max(teeth, 3);
    const int n = std::max(flankSteps, 1);
    const double alpha = radians(pressureAngle);
    const double r = module * z / 2, rb = r * std::cos(alpha), rf = r - 1.25 * module, ra = r + module;
    // An involute does not exist inside its base circle, so the flank starts at the larger of root
    // and base. At 20 degrees the root lies inside up to 41 teeth, and a radial line joins it to
    // the flank.
    const double rs = std::max(rf, rb);
    const auto rollAngle = [&](double rho) { return rho > rb ? std::acos(std::min(rb / rho, 1.0)) : 0.0; };
    // Half the tooth's angle at a radius. At the pitch radius the involute terms cancel and leave
    // pi / (2 * z), 4.5 degrees for 20 teeth, less the thinning as arc length.
    const auto halfAngle = [&](double rho) {
        return pi / (2 * z) + involute(alpha) - involute(rollAngle(rho)) - thinning / r;
    };
    const double psiS = halfAngle(rs);
    double w = halfAngle(ra);
    if (w <= 0) w = 0;
    const bool radialRoot = rf < rs - radiusEpsilon;
    const double gap = 2 * pi / z - 2 * psiS;
    const auto flankRadius = [&](int k) { return rs + (ra - rs) * k / n; };

    std::vector<Vec2> raw;
    for (int i = 0; i < z; ++i) {
        const double b = 2 * pi * i / z;
        if (radialRoot) raw.push_back(polar(rf, b - psiS));
        for (int k = 0; k <= n; ++k)
            raw.push_back(polar(flankRadius(k), k == n ? b - w : b - halfAngle(flankRadius(k))));
        if (w > radiusEpsilon) raw.push_back(polar(ra, b));
        for (int k = n; k >= 0; --k)
            raw.push_back(polar(flankRadius(k), k == n ? b + w : b + halfAngle(flankRadius(k))));
        if (radialRoot) raw.push_back(polar(rf, b + psiS));
        raw.push_back(polar(rf, b + psiS + gap / 3));
        raw.push_back(polar(rf, b + psiS + 2 * gap / 3));
    }
    // Drops neighbours that coincide, such as both flank ends at a pointed tip. The last point is
    // also held against the first, because the outline closes on itself.
    std::vector<Vec2> kept;
    for (const Vec2& p : raw)
        if (kept.empty() || TolvaKernel::distance(p, kept.back()) > duplicatePoint) kept.push_back(p);
    if (kept.size() > 1 && TolvaKernel::distance(kept.back(), kept.front()) <= duplicatePoint) kept.pop_back();
    return kept;
}

std::vector<Vec2> placed(const std::vector<Vec2>& points, Vec2 offset, double angle) {
    const double c = std::cos(radians(angle)), s = std::sin(radians(angle));
    std::vector<Vec2> moved;
    moved.reserve(points.size());
    // Turns about the origin before shifting; the other order would swing the gear round the
    // origin.
    for (const Vec2& p : points) moved.push_back(Vec2{p.x * c - p.y * s, p.x * s + p.y * c} + offset);
    return moved;
}

std::vector<TolvaKernel::Segment> segments(const std::vector<Vec2>& points) {
    std::vector<TolvaKernel::Segment> result;
    if (points.size() < 3) return result;
    for (size_t i = 0; i < points.size(); ++i)
        result.push_back(TolvaKernel::Segment::line(points[i], points[(i + 1) % points.size()]));
    return result;
}

// Faces a gap of the driven gear towards the driver: back along the centre line, half a pitch on,
// less the driver's tooth offset scaled by the tooth counts. 20 teeth at phase 0 driving 40 at
// angle 0 give 184.5, reduced by the pitch of 9 to 4.5.
double meshPhase(int driverTeeth, double driverPhase, int drivenTeeth, double centreAngle) {
    const double n2 = drivenTeeth > 1 ? drivenTeeth : 1, n1 = driverTeeth >= 2 ? driverTeeth : 1;
    const double e = centreAngle + 180 + 180 / n2 - (driverPhase - centreAngle) * n1 / n2;
    // Reduced into [0, pitch) exactly; e - pitch * floor(e / pitch) can land a rounding below 0.
    const double pitch = 360 / n2;
    double phase = std::fmod(e, pitch);
    if (phase < 0) phase += pitch;
    // Adding the pitch to a tiny negative remainder can round to the pitch itself, which is the
    // same position as 0.
    return phase >= pitch ? 0 : phase;
}

bool overlap(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    if (a.size() <= 2 || b.size() <= 2) return false;
    const auto circle = [](const std::vector<Vec2>& points) {
        Vec2 centre{0, 0};
        for (const Vec2& p : points) centre += p;
        centre = centre / double(points.size());
        double radius = 0;
        for (const Vec2& p : points) radius = std::max(radius, TolvaKernel::distance(p, centre));
        return std::pair{centre, radius};
    };
    const auto [ca, ra] = circle(a);
    const auto [cb, rb] = circle(b);
    if (ra + rb < TolvaKernel::distance(ca, cb)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Vec2 p = a[i], q = a[(i + 1) % a.size()], d = q - p;
        // An edge that starts farther off than its length plus the circle's radius cannot reach b.
        if (rb + TolvaKernel::length(d) < TolvaKernel::distance(p, cb)) continue;
        for (size_t j = 0; j < b.size(); ++j) {
            const Vec2 r = b[j], e = b[(j + 1) % b.size()] - r, w = r - p;
            const double denom = TolvaKernel::cross(d, e);
            if (std::abs(denom) < parallelCross) continue;
            // Solves p + t * d = r + u * e; only a crossing within both edges counts, so touches
            // at an end are passed over.
            const double t = TolvaKernel::cross(w, e) / denom, u = TolvaKernel::cross(w, d) / denom;
            if (t > endMargin && t < 1 - endMargin && u > endMargin && u < 1 - endMargin) return true;
        }
    }
    // Without crossing edges one outline can still lie wholly inside the other; one point of each
    // settles that.
    return inside(b, a.front()) || inside(a, b.front());
}

bool inside(const std::vector<Vec2>& polygon, Vec2 point) { return TolvaKernel::containsEvenOdd(polygon, point); }

} // namespace TolvaCore::GearProfile
