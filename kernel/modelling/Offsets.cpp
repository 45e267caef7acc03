/*
 * Offsets planar curves and turns the result into nested profiles. The segments are first joined
 * into one chain, and a closed chain is made counterclockwise so that the sign of the distance has
 * a fixed meaning. Each segment is then moved sideways and the gaps at corners are filled, which
 * can leave loops that cross themselves. These loops are sampled and sent through a polygon union,
 * and the edges that come back are matched against the offset segments to recover which line or
 * arc they lie on. Throughout, a positive shift s goes to the left of the direction of travel.
 */
#include "kernel/modelling/Offsets.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/PlanarFace.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace TolvaKernel {
namespace {

Vec2 leftNormal(Vec2 t) { return {-t.y, t.x}; }

// Gives one line fewer than there are points, and none for fewer than two. A closed outline
// therefore needs its first point repeated at the end.
std::vector<Segment> linesThrough(const std::vector<Vec2>& points) {
    std::vector<Segment> lines;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) lines.push_back(Segment::line(points[i], points[i + 1]));
    return lines;
}

// Béziers and ellipses are offset as fine polylines so their offsets stay within the union's
// resolution.
std::vector<Vec2> fineSamples(const Segment& segment) { return samplePoints(segment, Tolerance{0.002, 0.05}).points; }

bool isClosedCurve(const Segment& s) { return s.is<Segment::Circle>() || s.is<Segment::Ellipse>(); }

// The edge information of one union path, matched against the offset segments it came from.
Loop offsetLoop(const std::vector<Vec2>& points, const std::vector<Segment>& segments) {
    Loop loop;
    loop.points = points;
    // Each run of unmatched edges shares one number, counting from 1,000,001.
    std::int64_t nextFree = 1000000;
    bool inRun = false;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 b = points[i], c = points[(i + 1) % n];
        const double len = distance(b, c);
        std::optional<EdgeInfo> info;
        // The first matching segment wins. Its index k becomes the edge's number, so edges cut
        // from the same line or arc share one number.
        for (std::size_t k = 0; k < segments.size() && !info; ++k) {
            const Segment& s = segments[k];
            if (s.is<Segment::Circle>() || s.is<Segment::Arc>()) {
                const Vec2 center =
                    s.is<Segment::Circle>() ? s.get<Segment::Circle>().center : s.get<Segment::Arc>().center;
                const double r = s.is<Segment::Circle>() ? s.get<Segment::Circle>().radius
                                                         : distance(s.get<Segment::Arc>().from, center);
                // Both ends must lie on the circle, and the length limit keeps out long chords
                // that merely cross it. With r = 2 an edge of length 3 or more is not taken as
                // part of the arc.
                if (std::fabs(distance(b, center) - r) <= 1e-5 && std::fabs(distance(c, center) - r) <= 1e-5 &&
                    len < 1.5 * r)
                    info = EdgeInfo{std::int64_t(k), CurveTag::arc(center, r)};
            } else if (s.is<Segment::Line>()) {
                const auto& l = s.get<Segment::Line>();
                const double ell = distance(l.a, l.b);
                // Skips lines too short to give a direction, which would otherwise be divided by
                // almost zero.
                if (!(ell > 1e-12)) continue;
                const Vec2 u = (l.b - l.a) / ell, nrm = leftNormal(u);
                const auto near = [&](Vec2 p) {
                    // t runs from 0 at l.a to 1 at l.b, so the slack of 1e-5 in length is divided
                    // by ell: a line of length 10 allows 1e-6 beyond either end.
                    const double t = dot(p - l.a, l.b - l.a) / (ell * ell);
                    return std::fabs(dot(p - l.a, nrm)) <= 1e-5 && t >= -1e-5 / ell && t <= 1 + 1e-5 / ell;
                };
                if (near(b) && near(c)) info = EdgeInfo{std::int64_t(k), CurveTag::line()};
            }
        }
        if (!info && !inRun) ++nextFree;
        inRun = !info;
        loop.info.push_back(info ? *info : EdgeInfo{nextFree, CurveTag::free()});
    }
    return loop;
}

} // namespace

// Grows a chain from the first segment, whose direction the result keeps, turning others over
// where needed. From (0,0)-(1,0) and (2,0)-(1,0) the second fits by its end, so it is appended
// reversed as (1,0)-(2,0). Gives nothing for an empty list or when some segment touches neither
// end of the chain.
std::optional<SegmentChain> chainSegments(const std::vector<Segment>& segments, double t) {
    if (segments.empty()) return std::nullopt;
    if (segments.size() == 1) {
        const Segment& s = segments[0];
        return SegmentChain{segments, isClosedCurve(s) || distance(s.start(), s.end()) < t};
    }
    std::vector<Segment> chain{segments[0]};
    std::vector<Segment> rest(segments.begin() + 1, segments.end());
    while (!rest.empty()) {
        // Copies of the current ends, taken anew each round because placing a segment moves one of
        // them.
        const Vec2 e = chain.back().end(), s = chain.front().start();
        bool placed = false;
        // Each way of joining is tried on all remaining segments before the next: append as is,
        // append reversed, prepend as is, prepend reversed. Extending the end thus has priority
        // over extending the start.
        for (int test = 0; test < 4 && !placed; ++test)
            for (std::size_t k = 0; k < rest.size() && !placed; ++k) {
                const Segment& r = rest[k];
                switch (test) {
                case 0:
                    placed = distance(r.start(), e) < t;
                    if (placed) chain.push_back(r);
                    break;
                case 1:
                    placed = distance(r.end(), e) < t;
                    if (placed) chain.push_back(r.reversed());
                    break;
                case 2:
                    placed = distance(r.end(), s) < t;
                    if (placed) chain.insert(chain.begin(), r);
                    break;
                default:
                    placed = distance(r.start(), s) < t;
                    if (placed) chain.insert(chain.begin(), r.reversed());
                    break;
                }
                // r refers into rest, so the erase has to wait until the segment has been copied
                // into the chain. The loops stop right after it.
                if (placed) rest.erase(rest.begin() + std::ptrdiff_t(k));
            }
        if (!placed) return std::nullopt;
    }
    const bool closed = distance(chain.back().end(), chain.front().start()) < t;
    return SegmentChain{std::move(chain), closed};
}

// Unit direction of travel at the start or end of a segment; offsetChain compares two of these to
// see which way a corner turns. The cases follow the order of the alternatives in the segment's
// variant.
Vec2 tangent(const Segment& segment, bool atEnd) {
    switch (segment.value.index()) {
    case 0: {
        const auto& l = segment.get<Segment::Line>();
        return normalize(l.b - l.a);
    }
    case 1: {
        const auto& a = segment.get<Segment::Arc>();
        // The tangent is the radius direction turned a quarter: at (1,0) about the origin it is
        // (0,1) counterclockwise and (0,-1) clockwise.
        const Vec2 u = normalize((atEnd ? a.to : a.from) - a.center);
        return a.ccw ? Vec2{-u.y, u.x} : Vec2{u.y, -u.x};
    }
    // The direction of a counterclockwise circle at its rightmost point, whatever atEnd says.
    case 2: return {0, 1};
    case 3: {
        const auto& b = segment.get<Segment::Bezier>();
        // A control point lying on its end point gives no direction, so the next control point is
        // used instead.
        if (!atEnd) return normalize(distance(b.p1, b.p0) <= 1e-12 ? b.p2 - b.p0 : b.p1 - b.p0);
        return normalize(distance(b.p2, b.p3) <= 1e-12 ? b.p3 - b.p1 : b.p3 - b.p2);
    }
    default: return leftNormal(normalize(segment.get<Segment::Ellipse>().major));
    }
}

// Both the order and each segment are turned round, so that neighbours still meet end to start.
std::vector<Segment> reversedChain(const std::vector<Segment>& chain) {
    std::vector<Segment> out;
    out.reserve(chain.size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out.push_back(it->reversed());
    return out;
}

std::vector<Segment> offsetSegment(const Segment& segment, double s) {
    switch (segment.value.index()) {
    case 0: {
        const auto& l = segment.get<Segment::Line>();
        // For a line from (0,0) to (10,0) and s = 2 the normal is (0,1), so the line moves up to y
        // = 2.
        const Vec2 shift = leftNormal(normalize(l.b - l.a)) * s;
        return {Segment::line(l.a + shift, l.b + shift)};
    }
    case 1: {
        const auto& a = segment.get<Segment::Arc>();
        const double r = distance(a.from, a.center);
        // The centre lies to the left of a counterclockwise arc, so a positive s shrinks it, and
        // to the right of a clockwise one. With r = 5 and s = 2 the radii are 3 and 7.
        const double radius = a.ccw ? r - s : r + s;
        // The arc has shrunk past its centre. A line between the two shifted ends replaces it, so
        // the neighbouring pieces still find end points to join to. With r = 1 and s = 3 the end
        // (1,0) lands at (-2,0).
        if (radius <= 1e-9)
            return {Segment::line(a.from + leftNormal(tangent(segment, false)) * s,
                                  a.to + leftNormal(tangent(segment, true)) * s)};
        const auto moved = [&](Vec2 p) { return a.center + normalize(p - a.center) * radius; };
        return {Segment::arc(a.center, moved(a.from), moved(a.to), a.ccw)};
    }
    case 2: {
        const auto& c = segment.get<Segment::Circle>();
        // Circles count as counterclockwise, so a positive s shrinks them. A radius of 5 with s =
        // 6 leaves nothing, and offsetChain has to cope with the empty list.
        if (c.radius - s > 1e-9) return {Segment::circle(c.center, c.radius - s)};
        return {};
    }
    case 3: {
        std::vector<Vec2> points = fineSamples(segment);
        points.push_back(segment.get<Segment::Bezier>().p3);
        // Goes back into offsetChain with lines only, so the recursion ends one level down and the
        // bends between samples are joined like any other corner.
        return offsetChain(linesThrough(points), false, s);
    }
    default: {
        std::vector<Vec2> points = fineSamples(segment);
        if (points.empty()) return {};
        // Repeats the first sample so that linesThrough also makes the closing edge.
        points.push_back(points.front());
        return offsetChain(linesThrough(points), true, s);
    }
    }
}

std::vector<Segment> offsetChain(const std::vector<Segment>& chain, bool closed, double s) {
    std::vector<std::vector<Segment>> pieces;
    pieces.reserve(chain.size());
    for (const Segment& segment : chain) pieces.push_back(offsetSegment(segment, s));
    const bool single = chain.size() == 1 && isClosedCurve(chain[0]);
    std::vector<Segment> out;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        out.insert(out.end(), pieces[i].begin(), pieces[i].end());
        // A full circle or ellipse closes on itself, and the last segment of an open chain has no
        // successor to join.
        if (single || (!closed && i + 1 == chain.size())) continue;
        const std::size_t next = (i + 1) % chain.size();
        // A vanished circle has no end points, and reading the front or back of its empty list
        // would be undefined.
        if (pieces[i].empty() || pieces[next].empty()) continue;
        const Vec2 v = pieces[i].back().end(), w = pieces[next].front().start();
        if (distance(v, w) < 1e-9) continue;
        const Vec2 c = chain[i].end();
        const Vec2 t1 = tangent(chain[i], true), t2 = tangent(chain[next], false);
        const double k = cross(t1, t2);
        // The sign of k tells a left turn from a right turn. When the shift goes to the outer side
        // the pieces part and an arc about the corner fills the gap. At (10,0), turning from (1,0)
        // to (0,1) with s = -1, k is 1 and the arc runs counterclockwise from (10,-1) to (11,0).
        if (s * k < 0) {
            out.push_back(Segment::arc(c, v, w, k > 0));
        } else {
            // On the inner side the pieces overlap instead. Passing through the original corner
            // keeps the outline connected, and the union later resolves the crossings.
            out.push_back(Segment::line(v, c));
            out.push_back(Segment::line(c, w));
        }
    }
    return out;
}

std::vector<Profile> offsetCurves(const Plane& plane, const std::vector<Segment>& segments, double d, bool band,
                                  const Tolerance& tolerance) {
    if (std::isnan(d) || std::isinf(d)) throw inputError("The offset distance must be a finite number.");
    if (segments.empty() || !(std::fabs(d) > 1e-9)) throw inputError("Nothing to offset");
    std::optional<SegmentChain> chained = chainSegments(segments, 1e-6);
    if (!chained) throw inputError("The curves must join end to end in one chain.");
    if (!band && !chained->closed)
        throw inputError("Only a closed chain can grow or shrink; use a band for open curves");
    std::vector<Segment> chain = std::move(chained->segments);
    const bool closed = chained->closed;
    // Counterclockwise travel has the inside on its left. The signs passed to offsetChain below
    // depend on this.
    if (closed && signedArea(Loop::fromChain(chain, 0, tolerance).points) < 0) chain = reversedChain(chain);

    std::vector<std::vector<Segment>> loops;
    if (closed && !band) {
        // The minus sign sends a positive d to the right, which is outwards, so positive distances
        // grow the shape and negative ones shrink it.
        loops.push_back(offsetChain(chain, true, -d));
    } else if (closed) {
        loops.push_back(offsetChain(chain, true, -std::fabs(d)));
        // The inner side is reversed to run against the outer one and bound a hole. A circle of
        // radius 5 with d = 2 gives an outer radius of 7 and an inner one of 3.
        loops.push_back(reversedChain(offsetChain(chain, true, std::fabs(d))));
    } else {
        std::vector<Segment> left = offsetChain(chain, false, std::fabs(d));
        std::vector<Segment> right = offsetChain(chain, false, -std::fabs(d));
        if (left.empty() || right.empty())
            throw KernelError(KernelError::Kind::kernel, "The curves could not be offset.");
        // Runs out along the left side, round the end, back along the right side and round the
        // start. For a chain along the x axis that is clockwise, hence both caps are clockwise
        // arcs and the finished loop is reversed.
        std::vector<Segment> loop = left;
        loop.push_back(Segment::arc(chain.back().end(), left.back().end(), right.back().end(), false));
        const std::vector<Segment> back = reversedChain(right);
        loop.insert(loop.end(), back.begin(), back.end());
        loop.push_back(Segment::arc(chain.front().start(), right.front().start(), left.front().start(), false));
        loops.push_back(reversedChain(loop));
    }

    std::vector<Segment> flat;
    std::vector<double> xy;
    // Loop l owns the points from offsets[l] up to offsets[l + 1], so the list starts with 0 and
    // ends one entry longer than the loops.
    std::vector<std::uint32_t> offsets{0};
    for (std::size_t l = 0; l < loops.size(); ++l) {
        // A circle reversed as the inner side of a band must still bound a hole.
        const bool clockwiseCircle = l == 1 && loops[l].size() == 1 && loops[l][0].is<Segment::Circle>();
        std::vector<Vec2> loopPoints;
        for (const Segment& s : loops[l]) {
            if (s.is<Segment::Arc>() && distance(s.get<Segment::Arc>().from, s.get<Segment::Arc>().to) <= 1e-12)
                continue;
            // Keeps the exact segment beside its samples. offsetLoop numbers edges by position in
            // this list, so arcs dropped above take no number.
            flat.push_back(s);
            const std::vector<Vec2> points = samplePoints(s, tolerance).points;
            loopPoints.insert(loopPoints.end(), points.begin(), points.end());
        }
        if (clockwiseCircle) std::reverse(loopPoints.begin(), loopPoints.end());
        for (Vec2 p : loopPoints) xy.insert(xy.end(), {p.x, p.y});
        offsets.push_back(std::uint32_t(xy.size() / 2));
    }

    geo::PathsPtr paths;
    char message[256] = {};
    const int status = geo_union(xy.data(), offsets.data(), std::uint32_t(loops.size()), 2, paths.receive(), message);
    if (status != 0 || !paths)
        throw KernelError(KernelError::Kind::kernel, std::string("The curves could not be offset: ") + message);

    std::vector<Loop> result;
    for (std::uint32_t p = 0; p < paths->pathCount; ++p) {
        const std::uint32_t begin = paths->offsets[p], end = paths->offsets[p + 1];
        // Two points or fewer enclose no area.
        if (end - begin <= 2) continue;
        std::vector<Vec2> points;
        for (std::uint32_t i = begin; i < end; ++i) points.push_back({paths->xy[2 * i], paths->xy[2 * i + 1]});
        // Turned before offsetLoop, since the edge information at i belongs to the edge from point
        // i to the next and would no longer fit after a reversal. Holes are turned as well, so the
        // winding no longer tells nestLoops which loops they are.
        if (signedArea(points) < 0) std::reverse(points.begin(), points.end());
        result.push_back(offsetLoop(points, flat));
    }
    if (result.empty()) throw KernelError(KernelError::Kind::kernel, "Nothing is left after this offset");
    return nestLoops(result, plane);
}

namespace Kernel {

ShapeRef offset(const Plane& plane, const std::vector<Segment>& segments, double distance, bool band) {
    return Shape::make(faceBody(offsetCurves(plane, segments, distance, band, tolerance())));
}

} // namespace Kernel
} // namespace TolvaKernel
