// The checks of a result: triangles lying on each other as layers, walls or sheets, and triangles
// crossing at the fresh points.
#include "kernel/geo/engine/CleanupInternal.h"

#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaKernel::geo {

// The tolerance of "in one plane" for layers: far above rounding, far below any real feature.
double layerTolerance(const TaggedMesh& m) {
    const Box all = boxOf(m);
    return all.empty() ? 0 : tolerance::cleanupDistance * length(all.hi - all.lo);
}

// Whether two triangles facing opposite ways lie exactly in one plane and overlap with area: a
// wall of no thickness.
bool wallInPlane(const TaggedMesh& m, const std::array<uint32_t, 3>& t, const std::array<uint32_t, 3>& u) {
    const Vec3 &a = m.points[t[0]], &b = m.points[t[1]], &c = m.points[t[2]];
    if (dot(normal(m, t), normal(m, u)) >= 0) return false;
    // A point plainly off t's plane answers before the exact signs of points nearly in it. A corner
    // of t lies in its plane: the exact sign, slow for such a point, is not asked (walls come from
    // neighbours, which share corners).
    auto corner = [&](uint32_t v) {
        const Vec3& p = m.points[v];
        return p == a || p == b || p == c;
    };
    for (uint32_t v : u)
        if (!corner(v) && det3ClearlyNonzero(a, b, a, c, a, m.points[v])) return false;
    for (uint32_t v : u)
        if (!corner(v) && det3(a, b, a, c, a, m.points[v]) != 0) return false;
    const std::pair<int, int> axes = projectionAxes(normal(m, t)); // captured below: no binding
    const int i = axes.first, j = axes.second;
    // Apart when a side of one has the other wholly on or beyond its line.
    auto separated = [&](const std::array<uint32_t, 3>& p, const std::array<uint32_t, 3>& q) {
        const int o = orient2d(m.points[p[0]], m.points[p[1]], m.points[p[2]], i, j);
        if (o == 0) return true; // no area
        for (int e = 0; e < 3; ++e)
            if (std::all_of(q.begin(), q.end(), [&](uint32_t v) {
                    return orient2d(m.points[p[e]], m.points[p[(e + 1) % 3]], m.points[v], i, j) * o <= 0;
                }))
                return true;
        return false;
    };
    return !separated(t, u) && !separated(u, t);
}

namespace {

// Twice the area of the part of triangle t (2D) on the inner side of each side of triangle c,
// and that part's perimeter.
std::pair<double, double> overlap2d(const std::array<Vec2, 3>& c, const std::array<Vec2, 3>& t) {
    std::vector<Vec2> poly(t.begin(), t.end()), kept;
    const double turn = cross(c[1] - c[0], c[2] - c[0]) > 0 ? 1 : -1;
    for (int k = 0; k < 3 && !poly.empty(); ++k) {
        const Vec2 a = c[k], b = c[(k + 1) % 3];
        kept.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
            const double dp = turn * cross(b - a, p - a), dq = turn * cross(b - a, q - a);
            if (dp >= 0) kept.push_back(p);
            if ((dp >= 0) != (dq >= 0)) kept.push_back(p + (q - p) * (dp / (dp - dq)));
        }
        poly.swap(kept);
    }
    double twice = 0, perimeter = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        twice += cross(poly[i] - poly[0], poly[(i + 1) % poly.size()] - poly[0]);
        perimeter += length(poly[(i + 1) % poly.size()] - poly[i]);
    }
    return {std::fabs(twice), perimeter};
}

} // namespace

// How triangles t and u lie on each other with area, in one plane up to `tol`: as layers (facing
// one way, or opposite ways exactly in one plane: a wall), as a sheet (facing opposite ways a
// rounding apart), or not at all.
Layering onEachOther(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& t,
                     const std::array<uint32_t, 3>& u) {
    // Within tol of the plane of p (normal np), every point of q.
    auto onPlane = [&](const std::array<uint32_t, 3>& p, const Vec3& np, const std::array<uint32_t, 3>& q) {
        const double l = length(np);
        return std::all_of(q.begin(), q.end(),
                           [&](uint32_t v) { return std::fabs(dot(m.points[v] - m.points[p[0]], np)) <= tol * l; });
    };
    const Vec3 n = normal(m, t), nu = normal(m, u);
    if (!(lengthSquared(n) > 0) || !(lengthSquared(nu) > 0)) return Layering::none;
    // In the plane of the larger triangle: rounding tilts a small one's plane, and far from it the
    // tilt outgrows tol.
    const bool tLarger = lengthSquared(n) >= lengthSquared(nu);
    if (tLarger ? !onPlane(t, n, u) : !onPlane(u, nu, t)) return Layering::none;
    const std::pair<int, int> axes = projectionAxes(tLarger ? n : nu); // captured below: no binding
    const int x = axes.first, y = axes.second;
    auto flat = [&](const std::array<uint32_t, 3>& w) {
        return std::array<Vec2, 3>{Vec2{m.points[w[0]][x], m.points[w[0]][y]},
                                   Vec2{m.points[w[1]][x], m.points[w[1]][y]},
                                   Vec2{m.points[w[2]][x], m.points[w[2]][y]}};
    };
    const std::array<Vec2, 3> ft = flat(t), fu = flat(u);
    // Apart when a side of one has the other wholly beyond it, up to tol: the usual case of
    // two triangles of one face, decided without clipping.
    auto beyond = [&](const std::array<Vec2, 3>& c, const std::array<Vec2, 3>& o) {
        const double turn = cross(c[1] - c[0], c[2] - c[0]) > 0 ? 1 : -1;
        for (int k = 0; k < 3; ++k) {
            const Vec2 a = c[k], e = c[(k + 1) % 3] - a;
            const double slack = tol * length(e);
            if (std::all_of(o.begin(), o.end(), [&](const Vec2& p) { return turn * cross(e, p - a) <= slack; }))
                return true;
        }
        return false;
    };
    if (beyond(ft, fu) || beyond(fu, ft)) return Layering::none;
    const auto [twice, perimeter] = overlap2d(ft, fu);
    if (!(perimeter > 0) || twice <= tol * perimeter) return Layering::none;
    return dot(n, nu) > 0 || wallInPlane(m, t, u) ? Layering::layers : Layering::sheets;
}

namespace {

// What crossingDepth reads of a triangle besides its corners, worked out once per triangle
// rather than once per pair: the pairs around a point of many triangles (a fan) are many.
struct CrossingShape {
    Vec3 n;              // unit normal, where it has a plane
    uint8_t longest = 0; // its longest side runs from corner `longest` on
    bool thin = false;   // too thin to have a plane
};

CrossingShape crossingShape(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& w) {
    const std::array<Vec3, 3> p{m.points[w[0]], m.points[w[1]], m.points[w[2]]};
    auto sideLength = [&](size_t k) { return length(p[(k + 1) % 3] - p[k]); };
    CrossingShape c;
    for (uint8_t k = 1; k < 3; ++k)
        if (sideLength(k) > sideLength(c.longest)) c.longest = k;
    const Vec3 n = normal(m, w);
    c.thin = !(length(n) > tol * sideLength(c.longest));
    if (!c.thin) c.n = normalize(n);
    return c;
}

// How deep triangles t and u cross: how far inside both the line where they meet runs. Zero for
// triangles that share a side, only touch up to tol, lie in one plane (layers are judged by
// onEachOther) or are both too thin to have a plane. One too thin to have a plane counts as its
// longest side, passing through the other as deep as it reaches on both sides and inside it: a
// closed shell of such triangles would otherwise cross the rest unseen.
double crossingDepth(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& t,
                     const std::array<uint32_t, 3>& u, const CrossingShape& ct, const CrossingShape& cu) {
    int shared = 0;
    for (uint32_t v : t) shared += int(v == u[0]) + int(v == u[1]) + int(v == u[2]);
    if (shared >= 2) return 0;
    struct Side {
        std::array<Vec3, 3> p;
        Vec3 n;             // unit normal
        double d[3];        // heights of the other triangle's points over this plane
        size_t longest = 0; // its longest side runs from corner `longest` on
    };
    auto inset = [](const Side& side, const Vec3& q) {
        double d = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < 3; ++k)
            d = std::min(d, dot(q - side.p[k], normalize(cross(side.n, side.p[(k + 1) % 3] - side.p[k]))));
        return d;
    };
    Side s[2];
    bool thin[2];
    for (int i = 0; i < 2; ++i) {
        const auto& w = i == 0 ? t : u;
        const CrossingShape& c = i == 0 ? ct : cu;
        s[i].p = {m.points[w[0]], m.points[w[1]], m.points[w[2]]};
        s[i].longest = c.longest, s[i].n = c.n, thin[i] = c.thin;
    }
    if (thin[0] && thin[1]) return 0;
    if (thin[0] || thin[1]) {
        const Side &segment = s[thin[0] ? 0 : 1], &face = s[thin[0] ? 1 : 0];
        const Vec3 a = segment.p[segment.longest], b = segment.p[(segment.longest + 1) % 3];
        const double da = dot(a - face.p[0], face.n), db = dot(b - face.p[0], face.n);
        const double through = std::min(std::max(da, db), -std::min(da, db));
        if (through <= tol) return 0;
        return std::min(through, inset(face, a + (b - a) * (da / (da - db))));
    }
    // Heights over one plane, then the other: most pairs (a fan's, in one plane) end at the first.
    auto straddles = [&](int i) {
        double* d = s[i].d;
        for (size_t k = 0; k < 3; ++k) d[k] = dot(s[1 - i].p[k] - s[i].p[0], s[i].n);
        return std::min(std::max({d[0], d[1], d[2]}), -std::min({d[0], d[1], d[2]})) > tol;
    };
    if (!straddles(0) || !straddles(1)) return 0;
    // Each triangle meets the other's plane along a segment, both on the line the planes share.
    const Vec3 along = normalize(cross(s[0].n, s[1].n));
    std::array<Vec3, 2> cut[2];
    for (int i = 0; i < 2; ++i) {
        const auto& p = s[i].p;
        const double* d = s[1 - i].d;
        int ends = 0;
        for (size_t k = 0; k < 3 && ends < 2; ++k) {
            const size_t j = (k + 1) % 3;
            if ((d[k] > 0) != (d[j] > 0)) cut[i][size_t(ends++)] = p[k] + (p[j] - p[k]) * (d[k] / (d[k] - d[j]));
        }
        if (ends < 2) return 0;
        if (dot(cut[i][1] - cut[i][0], along) < 0) std::swap(cut[i][0], cut[i][1]);
    }
    const double a0 = dot(cut[0][0], along), a1 = dot(cut[0][1], along), b0 = dot(cut[1][0], along),
                 b1 = dot(cut[1][1], along);
    const double lo = std::max(a0, b0), hi = std::min(a1, b1);
    if (hi - lo <= tol) return 0;
    auto at = [](const std::array<Vec3, 2>& c, double c0, double c1, double x) {
        return c[0] + (c[1] - c[0]) * ((x - c0) / (c1 - c0));
    };
    double depth = 0;
    for (int i = 0; i <= 8; ++i) {
        const double x = lo + (hi - lo) * i / 8;
        depth = std::max(depth, std::min(inset(s[0], at(cut[0], a0, a1, x)), inset(s[1], at(cut[1], b0, b1, x))));
    }
    return depth;
}

// The axes (bits 0 to 2) nearest to which the normal of triangle t may lie where t lies on
// another triangle with area, up to `tol` (see onEachOther): its own nearest, and each nearest
// to a direction that the tilt allowed by its points' reach from the other's plane turns it to.
// Two triangles on each other have an axis in common; a triangle of no area has none.
uint8_t facingAxes(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& t) {
    const Vec3 n = normal(m, t);
    const double twiceArea = length(n);
    if (!(twiceArea > 0)) return 0; // onEachOther pairs it with nothing
    // Points within tol of a plane on both sides tilt the triangle from it by at most the angle
    // whose sine is 2 tol over its smallest height. A unit direction that far from the normal (or
    // from its opposite) differs from it by at most that angle in each coordinate, so an axis is
    // nearest to it only where the normal's part along the axis falls short of its largest part
    // by at most twice the angle.
    const double tiltSine = 2 * tol * longestSide(m, t) / twiceArea;
    if (!(tiltSine < 1)) return 0b111;
    const double reach = 2 * (std::asin(tiltSine) + tolerance::normalRounding);
    const double a[3] = {std::fabs(n.x) / twiceArea, std::fabs(n.y) / twiceArea, std::fabs(n.z) / twiceArea};
    const double most = std::max({a[0], a[1], a[2]});
    uint8_t axes = 0;
    for (int k = 0; k < 3; ++k)
        if (a[k] + reach >= most) axes |= uint8_t(1 << k);
    return axes;
}

} // namespace

Layering overlappingLayers(const TaggedMesh& m, const std::vector<bool>& active, const std::vector<bool>* second) {
    // Triangles on each other face one way up to a tilt: searched by the axis they face nearest,
    // a face cut around many holes no longer meets the walls of the holes.
    std::vector<uint8_t> axes(m.tris.size());
    const double tol = layerTolerance(m);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t) axes[t] = facingAxes(m, tol, m.tris[t]);
    });
    // Layers are the worst there is: the search stops at the first.
    std::atomic<bool> sheets{false};
    bool layers = false;
    for (int axis = 0; axis < 3 && !layers; ++axis)
        layers = forEachLayerPair(
            m, tol, active, second,
            [&](uint32_t, uint32_t, Layering how) {
                if (how == Layering::sheets) sheets.store(true, std::memory_order_relaxed);
                return how == Layering::layers;
            },
            PairOrder::any, &axes, axis);
    return layers ? Layering::layers : sheets ? Layering::sheets : Layering::none;
}

bool crossesAtPoints(const TaggedMesh& m, const std::vector<bool>& active) {
    if (m.points.empty()) return false;
    const double tol = layerTolerance(m);
    std::vector<uint32_t> at(m.tris.size(), UINT32_MAX);
    std::vector<CrossingShape> shapes;
    // Each triangle at the active points by the axis whose coordinate its corners share exactly
    // (0 to 2), or 3 where they share none. Two triangles of one axis lie in one plane or in
    // parallel ones: their heights over each other are exactly equal, so they never cross, and
    // a face cut around many holes or pockets would pair up thousands of them. Nor does a
    // triangle cross one lying in a plane of an axis unless its corners lie beyond that plane on
    // both sides (the heights over such a plane are differences of one coordinate, exact in
    // sign): the walls of pockets, which reach up to the face around them, are not paired with
    // it. A triangle too thin to have a plane counts as of no axis: it crosses as its longest
    // side, which can pass through a triangle that reaches no further than its line.
    constexpr int8_t noAxis = 3;
    std::vector<int8_t> kind(m.tris.size(), -1);
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        if (const auto& tr = m.tris[t]; active[tr[0]] || active[tr[1]] || active[tr[2]]) {
            at[t] = uint32_t(shapes.size()), shapes.push_back(crossingShape(m, tol, tr));
            const Vec3 &a = m.points[tr[0]], &b = m.points[tr[1]], &c = m.points[tr[2]];
            kind[t] = shapes.back().thin         ? noAxis
                      : a.x == b.x && a.x == c.x ? 0
                      : a.y == b.y && a.y == c.y ? 1
                      : a.z == b.z && a.z == c.z ? 2
                                                 : noAxis;
        }
    // A point placed off its faces makes the triangles around it cross each other or those
    // around other new points: the rest of the mesh is left as the operands had it.
    auto crosses = [&](uint32_t t, uint32_t u) {
        const auto [first, second] = std::minmax(t, u);
        return crossingDepth(m, tol, m.tris[first], m.tris[second], shapes[at[first]], shapes[at[second]]) > tol;
    };
    const NearTree none(m, tol, [&](uint32_t t) { return kind[t] == noAxis; });
    if (anyPairBetween(none, none, crosses)) return true;
    for (int8_t k = 0; k < noAxis; ++k) {
        if (anyPairAcross(
                m, tol, [&](uint32_t t) { return kind[t] == k; }, {k, false}, [&](uint32_t t) { return kind[t] > k; },
                {k, true}, crosses))
            return true;
    }
    return false;
}

bool hasWallAtPoints(const TaggedMesh& m, const std::vector<bool>& active) {
    // A new triangle can lie on an old one that shares only an old point with it: the points of
    // the triangles at the active points are looked at too.
    const std::vector<bool> near = withNeighbours(m, active);
    // The triangles at each of those points, (point, triangle) by point and then by triangle: they
    // come by triangle, so a counting sort by point orders them.
    const std::vector<std::pair<uint32_t, uint32_t>> found =
        gatheredOverTriangles<std::pair<uint32_t, uint32_t>>(m, [&](uint32_t t, auto& out) {
            for (uint32_t v : m.tris[t])
                if (near[v]) out.push_back({v, t});
        });
    std::vector<uint32_t> bucket(m.points.size() + 1, 0);
    for (const auto& f : found) ++bucket[f.first + 1];
    for (size_t v = 0; v < m.points.size(); ++v) bucket[v + 1] += bucket[v];
    std::vector<std::pair<uint32_t, uint32_t>> around(found.size());
    for (const auto& f : found) around[bucket[f.first]++] = f;
    const double tol = layerTolerance(m);
    // Only triangles facing more than a right angle apart can make a wall. Those facing within
    // `coneCos` of their mean direction at a point face less than a right angle apart from each
    // other, far beyond rounding, and are not paired among themselves: at a hole's rim in a face,
    // or at the hub of a fan across a long body's end, the point's hundreds of triangles of the
    // face are paired only with its few others.
    constexpr double coneCos = 0.75; // within 41.4° of the mean: at most 82.8° apart
    std::vector<Vec3> normals;
    std::vector<size_t> outside; // the triangles facing out of the cone, by their place at the point
    for (size_t i = 0, j; i < around.size(); i = j) {
        for (j = i; j < around.size() && around[j].first == around[i].first; ++j) {}
        normals.clear();
        Vec3 mean{0, 0, 0};
        for (size_t k = i; k < j; ++k) {
            normals.push_back(normal(m, m.tris[around[k].second]));
            if (const double n = length(normals.back()); n > 0) mean = mean + normals.back() / n;
        }
        outside.clear();
        const double meanLength = length(mean);
        for (size_t k = 0; k < normals.size(); ++k)
            if (!(dot(normals[k], mean) >= coneCos * length(normals[k]) * meanLength) || meanLength == 0)
                outside.push_back(k);
        auto wall = [&](size_t k, size_t l) {
            const auto [first, second] = std::minmax(k, l);
            return dot(normals[first], normals[second]) < 0 &&
                   onEachOther(m, tol, m.tris[around[i + first].second], m.tris[around[i + second].second]) ==
                       Layering::layers;
        };
        // Each pair with a triangle out of the cone once: with the later ones out of it, and with
        // every one in it.
        for (size_t a = 0; a < outside.size(); ++a) {
            for (size_t b = a + 1; b < outside.size(); ++b)
                if (wall(outside[a], outside[b])) return true;
            for (size_t k = 0, next = 0; k < normals.size(); ++k) {
                if (next < outside.size() && outside[next] == k) {
                    ++next;
                    continue;
                }
                if (wall(outside[a], k)) return true;
            }
        }
    }
    return false;
}

} // namespace TolvaKernel::geo
