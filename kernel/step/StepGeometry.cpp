/*
 * Turns curve and surface parameters into points and points back into parameters. Planes, quadrics
 * and tori invert in closed form, while B-splines, revolutions and extrusions start from an
 * estimate that Gauss–Newton steps refine. Surface normals and the derivatives used in refinement
 * are finite differences of point(), so a new kind of surface gets both from its point formula.
 * The spline code indexes its knots unchecked: it needs n + p + 1 ascending knots and a degree
 * below the number of control points. An offset surface leaves the inverse to its base, and
 * kernelSurface finally maps a surface to the kernel's own kind.
 */
#include "kernel/step/StepGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace TolvaKernel {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
// Below this length an x direction counts as lying along the axis.
constexpr double parallelLength = 1e-12;
// Half-steps of the finite differences of the normal, the Newton and the Gauss–Newton steps.
constexpr double normalStep = 1e-6;
constexpr double surfaceStep = 1e-7;
constexpr int maxNewtonSteps = 20;
// A second derivative or determinant this small is not divided by; the refinement returns the
// parameters it has reached.
constexpr double flatDerivative = 1e-30;
constexpr double surfaceConverged = 1e-13;
constexpr double curveConverged = 1e-14;
// Below this squared distance from the axis a cone or sphere point has no angle of its own.
constexpr double onAxis = 1e-18;
// Control rows closer than this close a B-spline surface in u.
constexpr double closedRows = 1e-7;
// Flatter cones are cylinders.
constexpr double flatCone = 1e-12;

// The unit direction at angle u in the frame's xy plane: f.x at 0, f.y at a quarter turn.
Vec3 around(const Frame3& f, double u) { return f.x * std::cos(u) + f.y * std::sin(u); }

// Rotation of v about the unit axis a by angle u (right-handed), as the unit quaternion
// (cos(u/2), sin(u/2)·a) applied to v.
Vec3 rotate(const Vec3& v, const Vec3& a, double u) {
    const double w = std::cos(u / 2);
    const Vec3 q = a * std::sin(u / 2);
    // Expands the quaternion product into two cross products, without a matrix. For v = x, a = z
    // and half a turn, w = 0, q = z and t = 2y, which gives x + z × 2y = -x.
    const Vec3 t = cross(q, v) * 2;
    return v + t * w + cross(q, t);
}

// Whole turns that bring `value` next to `target`.
} // namespace

Vec3 Frame3::defaultX(const Vec3& z) {
    // The helper axis must stand well away from z, or the cross product would be too short to
    // normalise. For z = (0, 0, 1) the result is (0, 1, 0), not the global x axis.
    const Vec3 a = std::fabs(z.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    return normalize(cross(z, a));
}

// The result lies within half a period of the target. With value -3, target 3.2 and period 2π, the
// quotient 0.987 rounds to 1 and the result is about 3.283.
double nextTo(double value, double target, double period) {
    return value + period * std::round((target - value) / period);
}

Frame3 Frame3::make(const Vec3& origin, const Vec3& axis, const Vec3& xApprox) {
    Frame3 f;
    f.o = origin;
    f.z = normalize(axis);
    // Taking away the part along the axis leaves x perpendicular to z. If almost nothing remains,
    // the default x steps in; y is then of unit length without normalising.
    const Vec3 x = xApprox - f.z * dot(xApprox, f.z);
    f.x = length(x) >= parallelLength ? normalize(x) : Frame3::defaultX(f.z);
    f.y = cross(f.z, f.x);
    return f;
}

// Knots {0, 0.5, 1} with multiplicities {3, 1, 3} become {0, 0, 0, 0.5, 1, 1, 1}. A negative
// multiplicity adds nothing.
std::vector<double> expandKnots(const std::vector<double>& knots, const std::vector<int>& multiplicities) {
    std::vector<double> out;
    for (std::size_t i = 0; i < knots.size() && i < multiplicities.size(); ++i)
        out.insert(out.end(), std::size_t(std::max(multiplicities[i], 0)), knots[i]);
    return out;
}

int knotSpan(int p, int n, const std::vector<double>& U, double t) {
    // Spans are half open, so the end of the domain would belong to none; it is given to the last
    // span, n - 1.
    if (t >= U[std::size_t(n)]) return n - 1;
    if (t <= U[std::size_t(p)] || n - p < 2) return p;
    int lo = p, hi = n;
    // Throughout the loop U[lo] <= t < U[hi], so a repeated knot resolves to its last copy. For p
    // = 2, n = 4, knots {0, 0, 0, 0.5, 1, 1, 1} and t = 0.7, mid = 3 moves lo to 3, the span from
    // 0.5 to 1.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (U[std::size_t(mid)] <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

std::vector<double> basisFunctions(int i, int p, const std::vector<double>& U, double t) {
    std::vector<double> N(std::size_t(p) + 1, 0.0), left(std::size_t(p) + 1, 0.0), right(std::size_t(p) + 1, 0.0);
    N[0] = 1;
    // Cox–de Boor recursion in place: pass j turns the functions of degree j - 1 into those of
    // degree j, with `saved` carrying the share that belongs to the next entry. For p = 1, knots
    // {0, 0, 1, 1}, i = 1 and t = 0.25 the result is {0.75, 0.25}.
    for (int j = 1; j <= p; ++j) {
        left[std::size_t(j)] = t - U[std::size_t(i + 1 - j)];
        right[std::size_t(j)] = U[std::size_t(i + j)] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[std::size_t(r + 1)] + left[std::size_t(j - r)];
            // Repeated knots can make the denominator zero; the recursion counts such a quotient
            // as 0.
            const double temp = denominator == 0 ? 0 : N[std::size_t(r)] / denominator;
            N[std::size_t(r)] = saved + right[std::size_t(r + 1)] * temp;
            saved = left[std::size_t(j - r)] * temp;
        }
        N[std::size_t(j)] = saved;
    }
    return N;
}

Vec3 BSpline1::point(double t) const {
    const int p = degree, n = int(points.size());
    // Parameters outside the domain give the end points, so the finite differences may step past
    // an end.
    t = std::clamp(t, knots[std::size_t(p)], knots[std::size_t(n)]);
    const int i = knotSpan(p, n, knots, t);
    const std::vector<double> N = basisFunctions(i, p, knots, t);
    Vec3 sum;
    double weight = 0;
    for (int k = 0; k <= p; ++k) {
        // At most the control points i - p to i have influence in span i; N[k] belongs to the k-th
        // of them.
        const auto at = std::size_t(i - p + k);
        const double c = N[std::size_t(k)] * (weights ? (*weights)[at] : 1.0);
        sum += points[at] * c;
        weight += c;
    }
    // For a rational curve this divides by the summed weights; without weights the sum is 1 up to
    // rounding.
    return weight != 0 ? sum / weight : sum;
}

Vec3 BSpline2::point(double u, double v) const {
    const int n = nu(), m = nv();
    u = std::clamp(u, ku[std::size_t(du)], ku[std::size_t(n)]);
    v = std::clamp(v, kv[std::size_t(dv)], kv[std::size_t(m)]);
    // The surface is a tensor product: one basis per direction, and their products weight a block
    // of (du + 1) × (dv + 1) control points.
    const int iu = knotSpan(du, n, ku, u), iv = knotSpan(dv, m, kv, v);
    const std::vector<double> Nu = basisFunctions(iu, du, ku, u), Nv = basisFunctions(iv, dv, kv, v);
    Vec3 sum;
    double weight = 0;
    for (int k = 0; k <= du; ++k)
        for (int l = 0; l <= dv; ++l) {
            const auto r = std::size_t(iu - du + k), c = std::size_t(iv - dv + l);
            const double w = Nu[std::size_t(k)] * Nv[std::size_t(l)] * (weights ? (*weights)[r][c] : 1.0);
            sum += points[r][c] * w;
            weight += w;
        }
    return weight != 0 ? sum / weight : sum;
}

Vec2 BSpline2::nearestGridParameters(const Vec3& p) const {
    const int n = nu(), m = nv();
    const double u0 = ku[std::size_t(du)], u1 = ku[std::size_t(n)];
    const double v0 = kv[std::size_t(dv)], v1 = kv[std::size_t(m)];
    // Four steps per control row or column, and at least eight. A 5 × 4 net is sampled at 21 × 17
    // = 357 points, so a hint that avoids this search saves much work.
    const int NU = n == 1 ? 8 : 4 * n, NV = 4 * std::max(m, 2);
    Vec2 best{u0, v0};
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= NU; ++i)
        for (int j = 0; j <= NV; ++j) {
            const Vec2 uv{u0 + (u1 - u0) * i / NU, v0 + (v1 - v0) * j / NV};
            const double d = lengthSquared(point(uv.x, uv.y) - p);
            if (d < bestDistance) bestDistance = d, best = uv;
        }
    return best;
}

Vec3 Curve3::point(double t) const {
    if (const auto* l = std::get_if<Line>(&value)) return l->o + l->d * t;
    if (const auto* c = std::get_if<Circle>(&value)) return c->f.o + around(c->f, t) * c->r;
    if (const auto* e = std::get_if<Ellipse>(&value))
        return e->f.o + e->f.x * (e->a * std::cos(t)) + e->f.y * (e->b * std::sin(t));
    if (const auto* b = std::get_if<BSpline>(&value)) return b->spline.point(t);
    const auto& P = get<Polyline>().points;
    if (P.empty()) return {};
    if (P.size() == 1) return P[0];
    const double m = double(P.size());
    // The segment index is held to the existing segments but t is not, so values outside extend
    // the first or last segment. With three points, t = 2 is the last vertex and t = 2.5 lies half
    // a segment beyond it.
    const double i = std::min(std::max(std::floor(t), 0.0), m - 2);
    const auto k = std::size_t(i);
    return P[k] + (P[k + 1] - P[k]) * (t - i);
}

double Curve3::parameter(const Vec3& p) const {
    if (const auto* l = std::get_if<Line>(&value)) return dot(p - l->o, l->d) / dot(l->d, l->d);
    if (const auto* c = std::get_if<Circle>(&value)) {
        const Vec3 q = c->f.local(p);
        return std::atan2(q.y, q.x);
    }
    if (const auto* e = std::get_if<Ellipse>(&value)) {
        const Vec3 q = e->f.local(p);
        // Scaling by the semi-axes turns the ellipse into a unit circle, which gives the same
        // parameter that point() takes. It is exact for points on the ellipse.
        return std::atan2(q.y / e->b, q.x / e->a);
    }
    if (const auto* b = std::get_if<BSpline>(&value)) {
        const BSpline1& s = b->spline;
        const int n = int(s.points.size());
        const double t0 = s.knots[std::size_t(s.degree)], t1 = s.knots[std::size_t(n)];
        // Newton steps find just a local minimum, so the samples must be dense enough to start
        // near the right one.
        const int N = 8 * std::max(n, 2);
        double best = t0, bestDistance = std::numeric_limits<double>::infinity();
        for (int k = 0; k <= N; ++k) {
            const double t = t0 + (t1 - t0) * k / N;
            const double d = lengthSquared(s.point(t) - p);
            if (d < bestDistance) bestDistance = d, best = t;
        }
        return refineParameter(best, p, t0, t1);
    }
    const auto& P = get<Polyline>().points;
    if (P.size() < 2) return 0;
    constexpr double tinySegment = 1e-30;
    double best = 0, bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < P.size(); ++i) {
        const Vec3 d = P[i + 1] - P[i];
        double len2 = lengthSquared(d);
        // Coinciding vertices give d = 0; the floor keeps the division finite, s becomes 0 and the
        // distance is measured to the vertex.
        if (len2 <= tinySegment) len2 = tinySegment;
        const double s = std::clamp(dot(p - P[i], d) / len2, 0.0, 1.0);
        const double dist = lengthSquared(p - (P[i] + d * s));
        if (dist < bestDistance) bestDistance = dist, best = double(i) + s;
    }
    return best;
}

double Curve3::refineParameter(double t, const Vec3& p, double t0, double t1) const {
    const double h = std::max((t1 - t0) * 1e-7, 1e-9);
    // The tolerance grows with ranges above 1: a range of 100 converges at 1e-12.
    const double tolerance = std::fabs(t1 - t0) >= 1 ? curveConverged * std::fabs(t1 - t0) : curveConverged;
    for (int k = 0; k < maxNewtonSteps; ++k) {
        const Vec3 c = point(t), before = point(t - h), after = point(t + h);
        const Vec3 d1 = (after - before) / (2 * h);
        const Vec3 d2 = (after - c * 2 + before) / (h * h);
        // The squared distance is least where (c - p) · d1 = 0. f1 is that expression and f2 its
        // derivative, so f1 / f2 is the Newton step.
        const double f1 = dot(c - p, d1), f2 = dot(d1, d1) + dot(c - p, d2);
        if (std::fabs(f2) <= flatDerivative) return t;
        const double step = f1 / f2;
        t = std::clamp(t - step, t0, t1);
        // The step is tested as it was before clamping, so a search pressed against an end of the
        // range can run on to the step limit.
        if (std::fabs(step) < tolerance) break;
    }
    return t;
}

Surface3 Surface3::offset(const Surface3& base, double distance) {
    // Parallel surfaces share their normals, so offsets add up and evaluation stays one level deep.
    if (const auto* o = std::get_if<Offset>(&base.value)) return {Offset{o->base, o->distance + distance}};
    // The base is copied, so the offset does not depend on the lifetime of the argument.
    return {Offset{std::make_shared<const Surface3>(base), distance}};
}

Vec3 Surface3::point(double u, double v) const {
    if (const auto* s = std::get_if<Plane>(&value)) return s->f.o + s->f.x * u + s->f.y * v;
    if (const auto* s = std::get_if<Cylinder>(&value)) return s->f.o + around(s->f, u) * s->r + s->f.z * v;
    // v is the height along the axis, not the slant length, and the radius changes by tan(angle)
    // per unit of it.
    if (const auto* s = std::get_if<Cone>(&value))
        return s->f.o + around(s->f, u) * (s->r + v * std::tan(s->angle)) + s->f.z * v;
    if (const auto* s = std::get_if<Sphere>(&value))
        return s->f.o + around(s->f, u) * (s->r * std::cos(v)) + s->f.z * (s->r * std::sin(v));
    if (const auto* s = std::get_if<Torus>(&value))
        return s->f.o + around(s->f, u) * (s->major + s->minor * std::cos(v)) + s->f.z * (s->minor * std::sin(v));
    if (const auto* s = std::get_if<BSpline>(&value)) return s->spline.point(u, v);
    if (const auto* s = std::get_if<Revolution>(&value))
        return s->origin + rotate(s->curve.point(v) - s->origin, s->axis, u);
    if (const auto* s = std::get_if<Extrusion>(&value)) return s->curve.point(u) + s->d * v;
    const auto& o = get<Offset>();
    const Vec3 p = o.base->point(u, v);
    const auto n = o.base->normal(u, v);
    // Where the base has no normal the point stays on the base.
    return n ? p + *n * o.distance : p;
}

std::optional<Vec3> Surface3::normal(double u, double v) const {
    constexpr double degenerate = 1e-20;
    // The differences are not divided by the step, since just their direction counts. Unit
    // derivatives give a cross product of about 4e-12, far above the degenerate limit.
    const Vec3 a = point(u + normalStep, v) - point(u - normalStep, v);
    const Vec3 b = point(u, v + normalStep) - point(u, v - normalStep);
    const Vec3 n = cross(a, b);
    if (length(n) <= degenerate) return std::nullopt;
    return normalize(n);
}

// The hint serves three ends: it chooses the turn of an angle, stands in for an angle that is
// undefined on the axis, and replaces the grid search of a B-spline.
Vec2 Surface3::parameters(const Vec3& p, const std::optional<Vec2>& hint) const {
    Vec2 uv;
    bool angular = false, refine = false;
    if (const auto* s = std::get_if<Plane>(&value)) {
        const Vec3 l = s->f.local(p);
        return {l.x, l.y};
    } else if (const auto* s = std::get_if<Cylinder>(&value)) {
        const Vec3 l = s->f.local(p);
        uv = {std::atan2(l.y, l.x), l.z};
        angular = true;
    } else if (const auto* s = std::get_if<Cone>(&value)) {
        const Vec3 l = s->f.local(p);
        const bool axis = l.x * l.x + l.y * l.y < onAxis;
        // Past the apex the radius is negative and a point lies half a turn from its angle.
        const double sign = s->r + l.z * std::tan(s->angle) < 0 ? -1.0 : 1.0;
        // With r = 1, a semi-angle of 45° and height -3 the radius is -2, so u = 0 lies at x = -2;
        // the sign turns that point back to u = 0.
        uv = {axis ? (hint ? hint->x : 0.0) : std::atan2(sign * l.y, sign * l.x), l.z};
        angular = true;
    } else if (const auto* s = std::get_if<Sphere>(&value)) {
        const Vec3 l = s->f.local(p);
        const bool pole = l.x * l.x + l.y * l.y < s->r * s->r * onAxis;
        // Rounding can push l.z / r slightly past 1, where asin would give NaN.
        uv = {pole ? (hint ? hint->x : 0.0) : std::atan2(l.y, l.x), std::asin(std::clamp(l.z / s->r, -1.0, 1.0))};
        angular = true;
    } else if (const auto* s = std::get_if<Torus>(&value)) {
        const Vec3 l = s->f.local(p);
        // Where the tube passes the axis (a minor radius above the major one) a point may lie on
        // the far side, half a turn from its angle.
        const double rho = std::sqrt(l.x * l.x + l.y * l.y);
        // Compares how well the point fits the tube circle on its own side and the one across the
        // axis. With major 1, minor 3 and the point (-2, 0, 0), the far circle fits exactly and
        // gives u = 0, v = π.
        const bool far = std::fabs(std::hypot(rho + s->major, l.z) - s->minor) <
                         std::fabs(std::hypot(rho - s->major, l.z) - s->minor);
        uv = far ? Vec2{std::atan2(-l.y, -l.x), std::atan2(l.z, -rho - s->major)}
                 : Vec2{std::atan2(l.y, l.x), std::atan2(l.z, rho - s->major)};
        angular = true;
        // A torus is periodic in v as well; u is handled with the other angles below.
        if (hint) uv.y = nextTo(uv.y, hint->y, twoPi);
    } else if (const auto* s = std::get_if<BSpline>(&value)) {
        uv = hint ? *hint : s->spline.nearestGridParameters(p);
        refine = true;
    } else if (const auto* s = std::get_if<Revolution>(&value)) {
        // Estimates the turn as the angle about the axis from the nearest profile point to p.
        // Turning p back by it brings p near the profile, where the curve inverse gives v.
        const Vec3 c = s->curve.point(s->curve.parameter(p)) - s->origin, q = p - s->origin;
        const Vec3 cp = c - s->axis * dot(c, s->axis), qp = q - s->axis * dot(q, s->axis);
        const double phi = length(cp) > parallelLength && length(qp) > parallelLength
                               ? std::atan2(dot(s->axis, cross(cp, qp)), dot(cp, qp))
                               : 0.0;
        uv = {phi, s->curve.parameter(s->origin + rotate(q, s->axis, -phi))};
        angular = refine = true;
    } else if (const auto* s = std::get_if<Extrusion>(&value)) {
        const double t = s->curve.parameter(p);
        uv = {t, dot(p - s->curve.point(t), s->d) / dot(s->d, s->d)};
        refine = true;
    } else {
        // Moving along the normal leaves u and v unchanged, so the base can answer; it applies the
        // hint too.
        return get<Offset>().base->parameters(p, hint);
    }
    // Must come before refinement, which then starts and stays in the hinted turn.
    if (angular && hint) uv.x = nextTo(uv.x, hint->x, twoPi);
    return refine ? refineParameters(uv, p) : uv;
}

Vec2 Surface3::refineParameters(Vec2 uv, const Vec3& p) const {
    const auto* spline = std::get_if<BSpline>(&value);
    for (int k = 0; k < maxNewtonSteps; ++k) {
        const Vec3 su = (point(uv.x + surfaceStep, uv.y) - point(uv.x - surfaceStep, uv.y)) / (2 * surfaceStep);
        const Vec3 sv = (point(uv.x, uv.y + surfaceStep) - point(uv.x, uv.y - surfaceStep)) / (2 * surfaceStep);
        const double a = dot(su, su), b = dot(su, sv), c = dot(sv, sv), det = a * c - b * b;
        if (std::fabs(det) <= flatDerivative) return uv;
        const Vec3 r = p - point(uv.x, uv.y);
        // Solves the 2 × 2 normal equations for the step that best removes the remaining distance
        // r.
        const double du = (c * dot(r, su) - b * dot(r, sv)) / det, dv = (a * dot(r, sv) - b * dot(r, su)) / det;
        uv += Vec2{du, dv};
        // A B-spline is held to its domain, because point() stands still beyond it.
        if (spline) {
            const BSpline2& s = spline->spline;
            uv.x = std::clamp(uv.x, s.ku[std::size_t(s.du)], s.ku[std::size_t(s.nu())]);
            uv.y = std::clamp(uv.y, s.kv[std::size_t(s.dv)], s.kv[std::size_t(s.nv())]);
        }
        if (std::sqrt(du * du + dv * dv) < surfaceConverged) break;
    }
    return uv;
}

std::optional<double> Surface3::closedUPeriod() const {
    const auto* s = std::get_if<BSpline>(&value);
    if (!s || s->spline.points.empty()) return std::nullopt;
    const auto& first = s->spline.points.front();
    const auto& last = s->spline.points.back();
    for (std::size_t i = 0; i < first.size() && i < last.size(); ++i)
        if (distance(first[i], last[i]) >= closedRows) return std::nullopt;
    // The period is the length of the usable domain, not of the whole knot vector.
    return s->spline.ku[std::size_t(s->spline.nu())] - s->spline.ku[std::size_t(s->spline.du)];
}

std::pair<Surface, bool> Surface3::kernelSurface(bool sameSense) const {
    if (const auto* s = std::get_if<Plane>(&value))
        return {Surface::plane({s->f.o, normalize(sameSense ? s->f.z : -s->f.z), normalize(s->f.x)}), false};
    if (const auto* s = std::get_if<Cylinder>(&value)) return {Surface::cylinder(s->f.o, s->f.z, s->r), !sameSense};
    if (const auto* s = std::get_if<Cone>(&value)) {
        const double t = std::tan(s->angle);
        if (std::fabs(t) <= flatCone) return {Surface::cylinder(s->f.o, s->f.z, s->r), !sameSense};
        // The height of the apex, where r + k · tan(angle) = 0. Radius 2 at 45° gives k = -2 and
        // keeps the axis; at -45° k = 2 and the axis turns round. At k = 0 the sign of the slope
        // decides.
        const double k = -s->r / t;
        // The axis points from the apex into the cone, where the radius grows.
        const Vec3 axis = k < 0 ? s->f.z : k > 0 ? -s->f.z : (t > 0 ? s->f.z : -s->f.z);
        return {Surface::cone(s->f.o + s->f.z * k, axis, std::fabs(s->angle)), !sameSense};
    }
    if (const auto* s = std::get_if<Sphere>(&value)) return {Surface::sphere(s->f.o, s->r), !sameSense};
    if (const auto* s = std::get_if<Torus>(&value))
        return {Surface::torus(s->f.o, s->f.z, s->major, s->minor), !sameSense};
    // The remaining kinds have no analytic carrier here and become mesh surfaces, with the flag
    // false whatever the sense.
    return {Surface::mesh(), false};
}

} // namespace TolvaKernel
