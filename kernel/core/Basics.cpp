/*
 * Turns doubles into bounded integers and answers small geometric questions for the rest of the
 * kernel. The functions keep no changing state and can be called in any order. Segment counts go
 * through the clamping conversion, so an extreme ratio ends at a bound, whereas grid cells throw,
 * since a clamped cell would put distant points together.
 */
#include "kernel/core/Basics.h"

#include "kernel/core/KernelError.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaKernel {

const Tolerance& Tolerance::standard() {
    static const Tolerance value{0.01, 0.2};
    return value;
}

std::int64_t boundedInt(double x, std::int64_t lower, std::int64_t upper, RoundingRule rule) {
    double r = x;
    switch (rule) {
    case RoundingRule::toNearestOrAwayFromZero: r = std::round(x); break;
    case RoundingRule::toNearestOrEven: r = std::nearbyint(x); break; // default mode: ties to even
    case RoundingRule::up: r = std::ceil(x); break;
    case RoundingRule::down: r = std::floor(x); break;
    case RoundingRule::towardZero: r = std::trunc(x); break;
    case RoundingRule::awayFromZero: r = x < 0 ? std::floor(x) : std::ceil(x); break;
    }
    // The bounds are tested before the cast, because converting a double that does not fit the
    // integer type is undefined.
    if (std::isnan(r) || r <= static_cast<double>(lower)) return lower;
    if (r >= static_cast<double>(upper)) return upper;
    return static_cast<std::int64_t>(r);
}

int arcSegmentCount(double radius, double sweep, double chord, double angle) {
    const double s = std::fabs(sweep);
    // Written as negated comparisons so that a NaN radius or sweep also ends here, with one
    // segment.
    if (!(radius > 1e-12) || !(s > 1e-12)) return 1;
    double step;
    if (chord < radius) {
        // A segment turning through `step` strays radius · (1 - cos(step / 2)) from its arc,
        // solved here for `step`: radius 10 and chord 0.01 give about 0.0894.
        const double chordStep = 2 * std::acos(std::max(1 - chord / radius, -1.0));
        step = std::isnan(chordStep) ? angle : std::fmin(angle, chordStep);
    } else {
        step = std::fmin(angle, std::numbers::pi / 2);
    }
    // fmin skips a NaN operand, so a NaN angle must be caught on its own.
    if (std::isnan(angle) || std::isnan(step)) step = 0.001;
    step = std::max(step, 0.001);
    auto n = boundedInt(s / step, 1, 4096, RoundingRule::up);
    // Rounds a full turn up to a multiple of 4: 71 segments become 72, and 4 or fewer become 8.
    if (std::fabs(s - 2 * std::numbers::pi) < 1e-9) n = n + 3 < 8 ? 8 : ((n + 3) / 4) * 4;
    return static_cast<int>(std::clamp<std::int64_t>(n, 1, 4096));
}

Vec3 perpendicularDirection(const Vec3& n) {
    // The helper axis must not be nearly parallel to `n`, or the cross product would shrink
    // towards zero.
    const Vec3 h = std::fabs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    return normalize(cross(n, h));
}

std::size_t CellKeyHash::operator()(const CellKey& k) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(k.x);
    hashCombine(seed, std::hash<std::int64_t>{}(k.y));
    hashCombine(seed, std::hash<std::int64_t>{}(k.z));
    return seed;
}

CellKey cellKey(const Vec3& p, double size) {
    std::int64_t out[3];
    for (int i = 0; i < 3; ++i) {
        const double q = std::floor(p[i] / size);
        // 2^63 is exactly representable; anything at or beyond it (or NaN) has no 64-bit cell.
        if (!(q >= -9223372036854775808.0 && q < 9223372036854775808.0))
            throw KernelError(KernelError::Kind::input, "A point lies too far out for the model's tolerance.");
        out[i] = static_cast<std::int64_t>(q);
    }
    return {out[0], out[1], out[2]};
}

Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = b - a, ac = c - a;
    const Vec3 ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    // Corners are tried first, then edges, then the inside. `vc`, `vb` and `va` are the unscaled
    // weights of c, b and a; one that is not positive puts p beyond the edge opposite that corner.
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double t = 1 / (va + vb + vc);
    return a + ab * (vb * t) + ac * (vc * t);
}

bool containsEvenOdd(const std::vector<Vec2>& polygon, Vec2 p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        // The first test also guards the division: a horizontal edge has both ends on one side and
        // fails it.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

} // namespace TolvaKernel
