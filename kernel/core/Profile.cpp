/*
 * Turns lists of curve segments into flat regions. `profiles` chains each list into a closed run,
 * samples it into a polygon whose edges carry curve numbers and tags, turns that polygon
 * counter-clockwise and hands the whole set to `nestLoops`, which tells outer boundaries from
 * holes. Nesting reverses the holes, so it relies on counter-clockwise input; `transformed`
 * restores the orientation after a mirroring map. Points and edge information are parallel arrays:
 * a step that drops or reorders one must do the same to the other.
 */
#include "kernel/core/Profile.h"

#include "kernel/core/GeometryInternal.h"
#include "kernel/core/KernelError.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace TolvaKernel {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

Vec2 onCircle(Vec2 center, double radius, double angle) {
    return center + Vec2{std::cos(angle), std::sin(angle)} * radius;
}

} // namespace

SegmentSamples samplePoints(const Segment& segment, const Tolerance& tol) {
    SegmentSamples out;
    const auto count = [&](double radius, double sweep) {
        return arcSegmentCount(radius, sweep, tol.chord, tol.angle);
    };
    switch (segment.value.index()) {
    case 0:
        out.points = {segment.get<Segment::Line>().a};
        out.tag = CurveTag::line();
        break;
    case 1: {
        const auto& a = segment.get<Segment::Arc>();
        const double r = distance(a.from, a.center);
        const double a0 = std::atan2(a.from.y - a.center.y, a.from.x - a.center.x);
        // atan2 gives angles within one turn, so the end angle is shifted by full turns until it
        // lies ahead in the arc's own direction. Counter-clockwise from 90° to -90°, the end
        // becomes 270° and the sweep 180°.
        double a1 = std::atan2(a.to.y - a.center.y, a.to.x - a.center.x);
        // An arc never sweeps zero: equal ends make a full turn.
        if (a.ccw)
            while (a1 <= a0 + 1e-12) a1 += twoPi;
        else
            while (a1 >= a0 - 1e-12) a1 -= twoPi;
        const int n = count(r, a1 - a0);
        out.points.reserve(n);
        // The given start point is used as it stands, free of rounding from cos and sin. The end
        // is left out because the next segment's start supplies it.
        out.points.push_back(a.from);
        for (int k = 1; k < n; ++k) out.points.push_back(onCircle(a.center, r, a0 + (a1 - a0) * k / n));
        out.tag = CurveTag::arc(a.center, r);
        break;
    }
    case 2: {
        const auto& c = segment.get<Segment::Circle>();
        const int n = count(c.radius, twoPi);
        out.points.reserve(n);
        for (int i = 0; i < n; ++i) out.points.push_back(onCircle(c.center, c.radius, twoPi * i / n));
        out.tag = CurveTag::arc(c.center, c.radius);
        break;
    }
    case 3: {
        const auto& b = segment.get<Segment::Bezier>();
        // The second derivative of the cubic is at most 6d, so a chord over a parameter step of
        // 1/n strays from the curve by at most 6d / (8n²). Solving for n at the chord tolerance
        // gives the count: d = 12 and a tolerance of 0.01 give sqrt(72 / 0.08) = 30 pieces.
        const double d = std::max(length(b.p0 - b.p1 * 2 + b.p2), length(b.p1 - b.p2 * 2 + b.p3));
        const auto n = static_cast<int>(boundedInt(std::sqrt(6 * d / (8 * tol.chord)), 4, 1024, RoundingRule::up));
        out.points.reserve(n);
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / n, s = 1 - t;
            out.points.push_back(b.p0 * (s * s * s) + b.p1 * (3 * t * s * s) + b.p2 * (3 * t * t * s) +
                                 b.p3 * (t * t * t));
        }
        out.tag = CurveTag::free();
        break;
    }
    default: {
        const auto& e = segment.get<Segment::Ellipse>();
        const double major = length(e.major);
        // A major axis of zero length has no direction; the x axis stands in to avoid dividing by
        // zero.
        const Vec2 u = lengthSquared(e.major) > 0 ? e.major / major : Vec2{1, 0};
        const Vec2 perp{-u.y, u.x};
        const int n = count(std::max(major, e.minor), twoPi);
        out.points.reserve(n);
        for (int i = 0; i < n; ++i) {
            const double phi = twoPi * i / n;
            out.points.push_back(e.center + u * (major * std::cos(phi)) + perp * (e.minor * std::sin(phi)));
        }
        out.tag = CurveTag::free();
        break;
    }
    }
    return out;
}

std::optional<std::vector<Segment>> chainLoop(const std::vector<Segment>& segments, double eps) {
    if (segments.empty()) return std::nullopt;
    const auto closedAlone = [](const Segment& s) { return s.is<Segment::Circle>() || s.is<Segment::Ellipse>(); };
    if (segments.size() == 1) {
        // An arc whose ends coincide passes here too, and is sampled as a full turn.
        if (closedAlone(segments[0]) || distance(segments[0].end(), segments[0].start()) < eps) return segments;
        return std::nullopt;
    }
    // The first segment keeps its direction and sets that of the chain. Each round looks for a
    // start at the chain's open end before it tries an end to reverse: A→B, C→B, C→A becomes A→B,
    // B→C, C→A.
    std::vector<Segment> chain{segments[0]};
    std::vector<Segment> pending(segments.begin() + 1, segments.end());
    while (!pending.empty()) {
        const Vec2 e = chain.back().end();
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const Segment& s) { return distance(s.start(), e) < eps; });
        if (it != pending.end()) {
            chain.push_back(*it);
        } else {
            it = std::find_if(pending.begin(), pending.end(),
                              [&](const Segment& s) { return distance(s.end(), e) < eps; });
            if (it == pending.end()) return std::nullopt;
            chain.push_back(it->reversed());
        }
        pending.erase(it);
    }
    // Written as a negated `<` so that a NaN distance counts as open.
    if (!(distance(chain.back().end(), chain.front().start()) < eps)) return std::nullopt;
    return chain;
}

Loop Loop::fromChain(const std::vector<Segment>& chain, std::int64_t firstCurve, const Tolerance& tolerance) {
    Loop loop;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        SegmentSamples s = samplePoints(chain[i], tolerance);
        const EdgeInfo info{firstCurve + std::int64_t(i), s.tag};
        for (const Vec2& p : s.points) {
            // A near-duplicate position takes the later edge's information: the edge leaving it
            // belongs to the later curve.
            if (!loop.points.empty() && distance(p, loop.points.back()) < 1e-12) {
                loop.info.back() = info;
                continue;
            }
            loop.points.push_back(p);
            loop.info.push_back(info);
        }
    }
    // The last point has landed on the first. Its own edge has next to no length and goes with it;
    // the edge before it now wraps to point 0.
    if (loop.points.size() >= 2 && distance(loop.points.back(), loop.points.front()) < 1e-12) {
        loop.points.pop_back();
        loop.info.pop_back();
    }
    return loop;
}

Loop Loop::reversed() const {
    Loop r;
    const std::size_t n = points.size();
    r.points.reserve(n);
    r.info.reserve(info.size());
    // Point 0 stays first: a triangle 0, 1, 2 becomes 0, 2, 1. New edge 0 then runs from 0 to 2,
    // which was old edge 2, so plainly reversing the information keeps it matched.
    for (std::size_t k = 0; k < n; ++k) r.points.push_back(points[(n - k) % n]);
    r.info.assign(info.rbegin(), info.rend());
    return r;
}

double signedArea(const std::vector<Vec2>& points) {
    const std::size_t n = points.size();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += cross(points[i], points[(i + 1) % n]);
    return sum / 2;
}

double Loop::signedArea() const {
    double area = TolvaKernel::signedArea(points);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n && i < info.size(); ++i) {
        if (!info[i].tag.is<CurveTag::Arc>()) continue;
        const auto& arc = info[i].tag.get<CurveTag::Arc>();
        const Vec2 p = points[i], q = points[(i + 1) % n];
        const double l = distance(p, q), r = arc.radius;
        // Skips edges without length and chords longer than the diameter, for which no circular
        // segment exists.
        if (!(l > 0 && 2 * r >= l)) continue;
        // Half the angle the chord spans at the center, at most a quarter turn, so the smaller
        // circular segment is the one measured. A square inscribed in a circle of radius 1 has
        // area 2; each edge has h = π/4 and adds about 0.285, which brings the total to π.
        const double h = std::asin(std::min(l / (2 * r), 1.0));
        const double s = r * r / 2 * (2 * h - std::sin(2 * h));
        // With the center to the left of the edge, the arc bulges to the right, outside a
        // counter-clockwise loop, and adds area; otherwise it cuts area away.
        area += cross(q - p, arc.center - p) > 0 ? s : -s;
    }
    return area;
}

namespace {

// Even-odd test with a ray towards +x.
bool insidePolygon(Vec2 t, const std::vector<Vec2>& poly) {
    // Needs at least one point, which `nestLoops` ensures by skipping empty loops.
    bool inside = false;
    Vec2 prev = poly.back();
    for (const Vec2& cur : poly) {
        // A vertex exactly at the ray's height counts as not above it, so a boundary passing
        // through it is counted once. Horizontal edges fail the first test, which keeps the
        // division away from zero.
        if ((t.y < cur.y) != (t.y < prev.y) && t.x < cur.x + (t.y - cur.y) * (prev.x - cur.x) / (prev.y - cur.y))
            inside = !inside;
        prev = cur;
    }
    return inside;
}

} // namespace

std::vector<Profile> nestLoops(const std::vector<Loop>& loops, const Plane& plane) {
    const std::size_t n = loops.size();
    std::vector<double> area(n);
    std::vector<int> depth(n, 0);
    std::vector<std::optional<std::size_t>> parent(n);
    for (std::size_t i = 0; i < n; ++i) area[i] = std::fabs(loops[i].signedArea());
    for (std::size_t j = 0; j < n; ++j) {
        if (loops[j].points.empty()) continue;
        // One point stands for the whole loop, which holds as long as loops do not cross each
        // other.
        const Vec2 t = loops[j].points.front();
        for (std::size_t m = 0; m < n; ++m) {
            // A container must be strictly larger, so two identical loops do not contain each
            // other.
            if (m == j || loops[m].points.empty() || !(area[m] > area[j])) continue;
            if (!insidePolygon(t, loops[m].points)) continue;
            ++depth[j];
            // Depth counts every loop around this one, while the parent is the smallest of them,
            // the one directly outside.
            if (!parent[j] || area[m] < area[*parent[j]]) parent[j] = m;
        }
    }
    std::vector<Profile> result;
    for (std::size_t i = 0; i < n; ++i) {
        // Squares of area 100, 25 and 4 inside one another have depths 0, 1 and 2. They give two
        // profiles: 100 with 25 as its hole, and 4 on its own.
        if (depth[i] % 2 != 0) continue;
        Profile p{plane, {loops[i]}};
        for (std::size_t h = 0; h < n; ++h)
            if (parent[h] == i && depth[h] == depth[i] + 1) p.loops.push_back(loops[h].reversed());
        result.push_back(std::move(p));
    }
    return result;
}

std::vector<Profile> profiles(const Plane& plane, const std::vector<std::vector<Segment>>& loopSegments,
                              const Tolerance& tolerance) {
    if (loopSegments.empty()) throw KernelError(KernelError::Kind::input, "Profile has no loops");
    // Numbering runs on across loops, so no two curves share a number: after a loop of four lines
    // (0 to 3), a circle gets 4.
    std::int64_t curve = 0;
    std::vector<Loop> loops;
    loops.reserve(loopSegments.size());
    for (std::size_t k = 0; k < loopSegments.size(); ++k) {
        const auto notClosed = [&] {
            return KernelError(KernelError::Kind::input, "Loop " + std::to_string(k + 1) + " is not closed");
        };
        // Gaps below this tolerance vanish in sampling, since the last edge of each segment runs
        // straight to the start of the next.
        const auto chain = chainLoop(loopSegments[k], 1e-6);
        if (!chain) throw notClosed();
        Loop loop = Loop::fromChain(*chain, curve, tolerance);
        curve += std::int64_t(chain->size());
        const bool closedCurve =
            chain->size() == 1 && ((*chain)[0].is<Segment::Circle>() || (*chain)[0].is<Segment::Ellipse>());
        // Fewer than three points enclose nothing, as with a line and its way back, and are
        // reported as not closed.
        if (loop.points.size() < 3 && !closedCurve) throw notClosed();
        if (signedArea(loop.points) < 0) loop = loop.reversed();
        loops.push_back(std::move(loop));
    }
    return nestLoops(loops, plane);
}

Profile Profile::transformed(const Affine& affine) const {
    const Plane p = transformedPlane(plane, affine);

    const bool similar = affine.isSimilarity();
    const double scale = affine.scale();
    // Goes from old plane coordinates to 3D, through the map, then into the new plane's
    // coordinates.
    const auto map = [&](Vec2 q) { return p.local(affine.apply(plane.point(q))); };
    Profile out{p, {}};
    out.loops.reserve(loops.size());
    for (const Loop& loop : loops) {
        Loop m;
        m.points.reserve(loop.points.size());
        for (Vec2 q : loop.points) m.points.push_back(map(q));
        m.info = loop.info;
        for (EdgeInfo& e : m.info) {
            if (!e.tag.is<CurveTag::Arc>()) continue;
            const auto& arc = e.tag.get<CurveTag::Arc>();
            // Other maps can turn a circle into an ellipse, so the arc tag is given up; the curve
            // number stays, and the edges still belong together. The new tag is complete before
            // the assignment replaces the one `arc` refers to.
            e.tag = similar ? CurveTag::arc(map(arc.center), arc.radius * scale) : CurveTag::free();
        }
        out.loops.push_back(std::move(m));
    }
    // A mirroring map flips all loops alike, so the outer one decides and the holes stay opposed
    // to it.
    if (!out.loops.empty() && signedArea(out.loops[0].points) < 0)
        for (Loop& loop : out.loops) loop = loop.reversed();
    return out;
}

} // namespace TolvaKernel

std::size_t std::hash<TolvaKernel::EdgeInfo>::operator()(const TolvaKernel::EdgeInfo& e) const noexcept {
    using namespace TolvaKernel;
    std::size_t seed = std::hash<std::int64_t>{}(e.curve);
    // The kind is mixed in so that line and free edges of one curve number feed different values.
    hashCombine(seed, e.tag.value.index());
    if (e.tag.is<CurveTag::Arc>()) {
        const auto& a = e.tag.get<CurveTag::Arc>();
        hashCombine(seed, hashDouble(a.center.x));
        hashCombine(seed, hashDouble(a.center.y));
        hashCombine(seed, hashDouble(a.radius));
    }
    return seed;
}
