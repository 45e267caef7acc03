/*
 * Turns loose curves into the bounded regions they enclose. Curves become straight edges between
 * numbered, welded vertices; the edges are cut where they meet, dangling pieces are peeled off,
 * and the rest is walked as half-edges into loops that are nested as outlines and holes. One
 * vertex table serves sampling and cutting, and from then on pieces meet by sharing a vertex
 * number, not by comparing coordinates. Cutting must come before peeling, since a loose end shows
 * only once its edge is split at the last crossing. Coordinates must be bounded before welding,
 * because cells are cast to 64-bit integers.
 */
#include "kernel/modelling/Arrangement.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/PlanarFace.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>
#include <unordered_set>

namespace TolvaKernel {

namespace Arrangement {

namespace {

constexpr double weldTolerance = 1e-6;
constexpr double crossTolerance = 1e-7;
// A fraction of an edge's length, not a distance: on an edge 1000 long it spans 1e-6.
constexpr double endParameter = 1e-9;

struct Edge {
    uint32_t from, to;
    EdgeInfo info;
};

// Signed area, positive for counter-clockwise points: the square (0,0), (1,0), (1,1), (0,1) sums
// to 2 and gives 1. The face walk relies on the sign to tell faces from outsides.
double shoelace(const std::vector<Vec2>& pts) {
    double sum = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vec2 p = pts[i], q = pts[(i + 1) % pts.size()];
        sum += p.x * q.y - q.x * p.y;
    }
    return sum / 2;
}

/// Even-odd crossing test along +x.
bool encloses(const std::vector<Vec2>& pts, Vec2 t) {
    bool inside = false;
    size_t prev = pts.size() - 1;
    for (size_t i = 0; i < pts.size(); prev = i++) {
        const Vec2 cur = pts[i], pre = pts[prev];
        // A vertex level with t counts as below it, so a ray through a vertex where the outline
        // passes upward flips once, not twice. Horizontal edges fail the first test, which also
        // keeps the division from meeting a zero height.
        if ((t.y < cur.y) != (t.y < pre.y) && t.x < cur.x + (t.y - cur.y) * (pre.x - cur.x) / (pre.y - cur.y))
            inside = !inside;
    }
    return inside;
}

struct Split {
    double parameter;
    uint32_t vertex;
};

/// Every curve as straight edges between welded vertices, in curve order.
std::vector<Edge> sampledEdges(const std::vector<Segment>& curves, const Tolerance& tolerance, Vertices& vertices) {
    std::vector<Edge> edges;
    for (size_t i = 0; i < curves.size(); ++i) {
        const auto [samples, tag] = samplePoints(curves[i], tolerance);
        std::vector<uint32_t> chain;
        chain.reserve(samples.size() + 1);
        for (const Vec2 p : samples) chain.push_back(vertices.vertexIndex(p));
        if (chain.empty()) continue;
        // Closed curves end on the number of their first sample, so they close exactly whatever
        // the rounding. Other curves end at their own end point.
        chain.push_back((curves[i].is<Segment::Circle>() || curves[i].is<Segment::Ellipse>())
                            ? chain.front()
                            : vertices.vertexIndex(curves[i].end()));
        // Neighbouring samples that welded to one vertex would make an edge of no length, so they
        // are skipped; a curve smaller than the weld distance may leave no edges at all.
        for (size_t k = 0; k + 1 < chain.size(); ++k)
            if (chain[k] != chain[k + 1]) edges.push_back({chain[k], chain[k + 1], EdgeInfo{int64_t(i), tag}});
    }
    return edges;
}

/// Split points of every edge where other edges cross or touch it (a sweep over left ends).
std::vector<std::vector<Split>> crossings(const std::vector<Edge>& edges, Vertices& vertices) {
    // The reference stays valid while hits add vertices; positions are copied before use.
    const std::vector<Vec2>& points = vertices.points();
    std::vector<double> left(edges.size());
    for (size_t e = 0; e < edges.size(); ++e) left[e] = std::min(points[edges[e].from].x, points[edges[e].to].x);
    std::vector<size_t> order(edges.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left[a] < left[b]; });

    std::vector<std::vector<Split>> splits(edges.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Edge& p = edges[order[i]];
        const Vec2 pa = points[p.from], pb = points[p.to];
        const double right = std::max(pa.x, pb.x);
        const double yMin = std::min(pa.y, pb.y), yMax = std::max(pa.y, pb.y);
        for (size_t j = i + 1; j < order.size(); ++j) {
            // Edges come in order of their left ends, so once one starts beyond p's right end the
            // later ones do too, and the inner loop can stop.
            if (left[order[j]] > right + crossTolerance) break;
            const Edge& q = edges[order[j]];
            const Vec2 qa = points[q.from], qb = points[q.to];
            if (std::max(qa.y, qb.y) < yMin - crossTolerance || std::min(qa.y, qb.y) > yMax + crossTolerance) continue;
            for (const Hit& hit : hits(pa, pb, qa, qb, crossTolerance)) {
                uint32_t vertex;
                // A hit at an end reuses that end's vertex, so touching edges share a number
                // instead of gaining a near twin. Where q starts on the middle of p, t = 0.5 and u
                // = 0: the vertex is q.from, p is split there and q is not.
                if (hit.t <= endParameter)
                    vertex = p.from;
                else if (hit.t >= 1 - endParameter)
                    vertex = p.to;
                else if (hit.u <= endParameter)
                    vertex = q.from;
                else if (hit.u >= 1 - endParameter)
                    vertex = q.to;
                else
                    vertex = vertices.vertexIndex(hit.point);
                // Hits at an edge's own ends need no cut, as the edge already stops there.
                if (hit.t > endParameter && hit.t < 1 - endParameter) splits[order[i]].push_back({hit.t, vertex});
                if (hit.u > endParameter && hit.u < 1 - endParameter) splits[order[j]].push_back({hit.u, vertex});
            }
        }
    }
    return splits;
}

/// The edges cut at their split points; a piece already made by an earlier edge is dropped.
std::vector<Edge> splitEdges(const std::vector<Edge>& edges, std::vector<std::vector<Split>>& splits) {
    std::vector<Edge> pieces;
    std::unordered_set<uint64_t> made;
    for (size_t e = 0; e < edges.size(); ++e) {
        auto& list = splits[e];
        // The sweep finds splits in the order of the other edges, not along this one. Splits (0.7,
        // vertex 5) and (0.3, vertex 4) on edge 0 to 1 must give the chain 0, 4, 5, 1.
        std::stable_sort(list.begin(), list.end(),
                         [](const Split& a, const Split& b) { return a.parameter < b.parameter; });
        // Several edges through one spot leave the same vertex repeatedly; neighbours in the chain
        // must differ, or a piece would join a vertex to itself. The key ignores direction, so
        // overlapping strokes drawn opposite ways still leave one piece, with the first one's
        // info.
        std::vector<uint32_t> chain{edges[e].from};
        for (const Split& s : list)
            if (s.vertex != chain.back()) chain.push_back(s.vertex);
        if (edges[e].to != chain.back()) chain.push_back(edges[e].to);
        for (size_t k = 0; k + 1 < chain.size(); ++k)
            if (made.insert(undirectedEdgeKey(chain[k], chain[k + 1])).second)
                pieces.push_back({chain[k], chain[k + 1], edges[e].info});
    }
    return pieces;
}

/// Which edges survive when dangling strokes are peeled off (the 2-core of the graph).
std::vector<bool> closingEdges(const std::vector<Edge>& edges, size_t vertexCount) {
    // Peels from the loose ends inward. A square with a two-edge tail loses the outer tail edge,
    // then the inner one; the corner drops from degree 3 to 2 and peeling stops. A bridge between
    // two closed shapes survives, as neither of its ends is loose.
    std::vector<std::vector<uint32_t>> incident(vertexCount);
    for (size_t e = 0; e < edges.size(); ++e) {
        incident[edges[e].from].push_back(uint32_t(e));
        incident[edges[e].to].push_back(uint32_t(e));
    }
    std::vector<size_t> degree(vertexCount);
    std::vector<uint32_t> pending;
    for (size_t v = 0; v < vertexCount; ++v) {
        degree[v] = incident[v].size();
        if (degree[v] == 1) pending.push_back(uint32_t(v));
    }
    std::vector<bool> live(edges.size(), true);
    while (!pending.empty()) {
        const uint32_t v = pending.back();
        pending.pop_back();
        // A queued vertex may have lost its last edge since: both ends of a lone stroke are
        // queued, and removing the stroke from one end leaves the other at 0.
        if (degree[v] != 1) continue;
        for (const uint32_t e : incident[v]) {
            if (!live[e]) continue;
            live[e] = false;
            for (const uint32_t end : {edges[e].from, edges[e].to})
                if (--degree[end] == 1) pending.push_back(end);
            break;
        }
    }
    return live;
}

// The component is the root vertex of the connected pieces, kept so that an outside is not taken
// as a hole of its own shape.
struct Walked {
    Loop loop;
    size_t component;
    double area;
};

} // namespace

std::vector<Hit> hits(Vec2 a, Vec2 b, Vec2 c, Vec2 d, double tolerance) {
    const Vec2 e = b - a, g = d - c;
    const double ee = lengthSquared(e), gg = lengthSquared(g);
    // Written so that NaN lengths are refused along with zero ones, before anything is divided by
    // them.
    if (!(ee > 0) || !(gg > 0)) return {};
    const double le = std::sqrt(ee), lg = std::sqrt(gg);
    const double m = e.x * g.y - e.y * g.x;
    // The tolerance is a distance, so it is divided by each length to become slack in that piece's
    // parameter.
    const double v = tolerance / le, slackU = tolerance / lg;
    const Vec2 w = c - a;
    // m is the product of the lengths and the sine of the angle between them, so this tests the
    // angle alone, whatever the lengths. Pieces (0,0) to (2,0) and (1,-1) to (1,1) have m = 4 and
    // meet at t = u = 0.5.
    if (std::fabs(m) > tolerance * le * lg) {
        const double t = (w.x * g.y - g.x * w.y) / m;
        const double u = (e.y * w.x - e.x * w.y) / m;
        if (t < -v || t > 1 + v || u < -slackU || u > 1 + slackU) return {};
        const double tc = std::clamp(t, 0.0, 1.0);
        return {Hit{tc, std::clamp(u, 0.0, 1.0), a + e * tc}};
    }
    // Parallel pieces can meet only if c lies within tolerance of the first piece's line.
    if (std::fabs(e.y * w.x - e.x * w.y) / le > tolerance) return {};
    std::vector<Hit> found;
    const auto onFirst = [&](Vec2 p, double u) {
        const double s = dot(e, p - a) / ee;
        if (s > -v && s < 1 + v) found.push_back({std::clamp(s, 0.0, 1.0), u, p});
    };
    const auto onSecond = [&](Vec2 p, double t) {
        const double s = dot(g, p - c) / gg;
        if (s > -slackU && s < 1 + slackU) found.push_back({t, std::clamp(s, 0.0, 1.0), p});
    };
    // An overlap is bounded by ends of the pieces, so the four ends are projected onto the
    // opposite piece. For 0 to 4 and 2 to 6 on one line, c gives t = 0.5, u = 0 and b gives t = 1,
    // u = 0.5. Shared ends may be reported twice.
    onFirst(c, 0);
    onFirst(d, 1);
    onSecond(a, 0);
    onSecond(b, 1);
    return found;
}

uint32_t Vertices::vertexIndex(Vec2 p) {
    // A cell is as wide as the weld distance, so a vertex within reach of p lies in p's cell or
    // one of its eight neighbours. Rounding down, not towards zero, keeps the cells around 0 the
    // same width as the others.
    const int64_t cx = int64_t(std::floor(p.x / weldTolerance)), cy = int64_t(std::floor(p.y / weldTolerance));
    for (int64_t i = -1; i <= 1; ++i)
        for (int64_t j = -1; j <= 1; ++j) {
            const auto it = cells_.find({cx + i, cy + j});
            if (it == cells_.end()) continue;
            for (const uint32_t v : it->second)
                if (distance(points_[v], p) <= weldTolerance) return v;
        }
    const uint32_t index = uint32_t(points_.size());
    points_.push_back(p);
    cells_[{cx, cy}].push_back(index);
    return index;
}

std::vector<Profile> regions(const Plane& plane, const std::vector<Segment>& curves, double chord, double angle) {
    Vertices vertices;
    const std::vector<Edge> sampled = sampledEdges(curves, Tolerance{chord, angle}, vertices);
    auto splits = crossings(sampled, vertices);
    const std::vector<Edge> pieces = splitEdges(sampled, splits);
    const std::vector<Vec2>& pts = vertices.points();
    const std::vector<bool> live = closingEdges(pieces, pts.size());

    // Half-edges 2k (start to end) and 2k + 1 (back) of the k-th live piece.
    struct Half {
        uint32_t from, to;
        EdgeInfo info;
    };
    std::vector<Half> halves;
    SmallestRootSets<size_t> components(pts.size());
    for (size_t e = 0; e < pieces.size(); ++e) {
        if (!live[e]) continue;
        halves.push_back({pieces[e].from, pieces[e].to, pieces[e].info});
        halves.push_back({pieces[e].to, pieces[e].from, pieces[e].info});
        // Connected pieces share a root, which later separates a shape's own faces from those of
        // shapes around it.
        components.unite(pieces[e].from, pieces[e].to);
    }
    std::vector<std::vector<uint32_t>> outgoing(pts.size());
    for (size_t h = 0; h < halves.size(); ++h) outgoing[halves[h].from].push_back(uint32_t(h));
    std::vector<size_t> position(halves.size());
    std::vector<double> direction(halves.size());
    for (size_t h = 0; h < halves.size(); ++h) {
        const Vec2 d = pts[halves[h].to] - pts[halves[h].from];
        direction[h] = std::atan2(d.y, d.x);
    }
    for (auto& list : outgoing) {
        // Sorted counter-clockwise by direction, with each half-edge's place kept so that the walk
        // can step to its neighbour directly.
        std::stable_sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) { return direction[a] < direction[b]; });
        for (size_t i = 0; i < list.size(); ++i) position[list[i]] = i;
    }

    // Walk every face: bounded faces come out counter-clockwise, outsides clockwise.
    std::vector<Walked> faces, outsides;
    std::vector<bool> visited(halves.size(), false);
    for (size_t h0 = 0; h0 < halves.size(); ++h0) {
        if (visited[h0]) continue;
        Loop loop;
        size_t h = h0;
        do {
            visited[h] = true;
            loop.points.push_back(pts[halves[h].from]);
            loop.info.push_back(halves[h].info);
            const auto& around = outgoing[halves[h].to];
            const size_t k = around.size();
            // h ^ 1 is the same piece walked back, and the entry before it is the next one
            // clockwise, which keeps the face on the left. Arriving eastward where edges leave at
            // 0, 90 and 180 degrees, the way back is entry 2 and the walk takes entry 1, a left
            // turn. Adding k - 1 instead of subtracting 1 keeps entry 0 from wrapping below zero.
            h = around[(position[h ^ 1] + k - 1) % k];
        } while (h != h0);
        const double area = shoelace(loop.points);
        const size_t component = components.find(halves[h0].from);
        // Loops with almost no area become neither a face nor a hole.
        if (area > 1e-10)
            faces.push_back({std::move(loop), component, area});
        else if (area < -1e-10)
            outsides.push_back({std::move(loop), component, area});
    }

    // An outside of one component is a hole of the smallest face of another that holds it.
    std::vector<std::vector<const Loop*>> holes(faces.size());
    for (const Walked& outside : outsides) {
        // One point can stand for the whole loop, since shapes that touch or cross were joined
        // into one component.
        const Vec2 probe = outside.loop.points.front();
        int64_t best = -1;
        for (size_t f = 0; f < faces.size(); ++f) {
            if (faces[f].component == outside.component || !encloses(faces[f].loop.points, probe)) continue;
            // The smallest face around the probe is the innermost: with nested squares of areas
            // 100, 36 and 4, the outside of the last goes to the 36, not the 100.
            if (best < 0 || faces[f].area < faces[size_t(best)].area) best = int64_t(f);
        }
        if (best >= 0) holes[size_t(best)].push_back(&outside.loop);
    }

    std::vector<Profile> profiles;
    for (size_t f = 0; f < faces.size(); ++f) {
        Profile profile{plane, {faces[f].loop}};
        for (const Loop* hole : holes[f]) profile.loops.push_back(*hole);
        // Holes run clockwise and count as negative, so an outline of 100 with a hole of 36 leaves
        // 64. A region its holes fill almost wholly is dropped.
        double area = 0;
        for (const Loop& loop : profile.loops) area += loop.signedArea();
        if (area > 1e-8) profiles.push_back(std::move(profile));
    }
    return profiles;
}

} // namespace Arrangement

void checkCurves(const std::vector<Segment>& curves, double limit) {
    // Comparisons with NaN are false and infinity is not below the limit, so these tests refuse
    // both without a separate check.
    const auto point = [limit](Vec2 p) { return std::fabs(p.x) < limit && std::fabs(p.y) < limit; };
    const auto size = [limit](double d) { return std::fabs(d) < limit; };
    for (const Segment& segment : curves) {
        const bool usable = std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, Segment::Line>)
                    return point(c.a) && point(c.b);
                else if constexpr (std::is_same_v<T, Segment::Arc>)
                    return point(c.center) && point(c.from) && point(c.to);
                else if constexpr (std::is_same_v<T, Segment::Circle>)
                    return point(c.center) && size(c.radius);
                else if constexpr (std::is_same_v<T, Segment::Bezier>)
                    return point(c.p0) && point(c.p1) && point(c.p2) && point(c.p3);
                else
                    return point(c.center) && point(c.major) && size(c.minor);
            },
            segment.value);
        if (!usable)
            throw KernelError(KernelError::Kind::input, "A curve has a point or size that is not finite or too large");
    }
}

namespace Kernel {
// At the limit, 1e12 / 1e-6 gives cell 1e18, within the 9.2e18 or so a signed 64-bit integer
// holds. The check therefore has to come before the arrangement.
std::vector<ShapeRef> regions(const Plane& plane, const std::vector<Segment>& curves) {
    // The 1e-6 welding cells of far-out points would not fit 64-bit integers.
    checkCurves(curves, 1e12);
    const Tolerance tolerance = Kernel::tolerance();
    std::vector<ShapeRef> shapes;
    for (Profile& profile : Arrangement::regions(plane, curves, tolerance.chord, tolerance.angle))
        shapes.push_back(Shape::make(faceBody({std::move(profile)})));
    return shapes;
}
} // namespace Kernel

} // namespace TolvaKernel
