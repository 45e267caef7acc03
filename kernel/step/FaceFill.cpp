// The fill of curved faces: the boundary polygons are triangulated in the parameter plane, then
// interior points are added on a curvature-sized grid and by splitting edges whose midpoints
// leave the surface by more than the chord. The boundary is never changed, so the face meets its
// neighbours exactly at the shared edge samples.
#include "kernel/step/FaceTessellator.h"

#include "kernel/step/StepEntityInternal.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace TolvaKernel {

namespace {

// Degenerate sides (pole lines, closed seams) are cut into pieces this long in the parameter plane.
constexpr double degeneratePiece = 0.1;
constexpr double sameUV = 1e-9;
// Surface samples of the curvature estimate per box side, and the step of its derivatives.
constexpr int curvatureSamples = 8;
constexpr double stretchStep = 0.001;
constexpr double smallestBox = 1e-12;
constexpr double smallestStretch = 1e-9;
// Grid cells may be this much longer on the surface in one direction than in the other.
constexpr double maxAspect = 20;
// Corners that lie on one circle within rounding stay as they are; otherwise an edge could flip
// back and forth without end.
constexpr double inCircleSlack = 1e-12;
// A triangle whose height is below this fraction of its longest side is flat.
constexpr double flatTriangle = 1e-10;
constexpr long maxLegalizePops = 10'000'000;

using Edge = std::pair<int, int>;
std::uint64_t key(int a, int b) {
    // The order of the ends does not matter: (7, 3) and (3, 7) give the same key, and `edgeOf`
    // returns the smaller node first.
    if (a > b) std::swap(a, b);
    return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}
Edge edgeOf(std::uint64_t k) { return {int(k >> 32), int(k & 0xFFFFFFFFu)}; }

// Which side of the line a→b p lies on: positive on the left.
double side(Vec2 a, Vec2 b, Vec2 p) { return cross(b - a, p - a); }

} // namespace

/// The triangulation of one face in its parameter plane, Delaunay in a metric scaled to lengths on
/// the surface. Triangles are only replaced in place, so their numbers stay valid.
class ParameterMesh {
public:
    // `uv`, `index` and `position` run in step, one entry per node. A node is not a point: several
    // nodes may carry the same point index, as along a pole line, where the point is one but the
    // parameters differ.
    std::vector<Vec2> uv;
    std::vector<int> index;
    std::vector<Vec3> position;
    std::vector<std::array<int, 3>> triangles;
    // Triangles by undirected edge, normally one on the boundary and two inside. `replaceTriangle`
    // removes entries that run empty, and `fill` uses this to recognise edges that were flipped
    // away.
    std::unordered_map<std::uint64_t, std::vector<int>> edges;
    // Edges that are neither flipped nor split: the sides of the loops.
    std::unordered_set<std::uint64_t> constraints;
    // Weights u and v in the in-circle test alone; it stays (1, 1) until `fill` sets it from the
    // grid.
    Vec2 scale{1, 1};

    void addTriangle(int a, int b, int c) {
        triangles.push_back({a, b, c});
        registerEdges(int(triangles.size()) - 1);
    }

    // Takes the triangle out of the lists of its three old edges before the new corners go in,
    // since the old corners are needed to find those lists.
    void replaceTriangle(int t, int a, int b, int c) {
        const auto& old = triangles[std::size_t(t)];
        for (int k = 0; k < 3; ++k) {
            const auto it = edges.find(key(old[std::size_t(k)], old[std::size_t((k + 1) % 3)]));
            if (it == edges.end()) continue;
            std::erase(it->second, t);
            if (it->second.empty()) edges.erase(it);
        }
        triangles[std::size_t(t)] = {a, b, c};
        registerEdges(t);
    }

    /// The third node of triangle t on edge a–b, and whether t runs a → b.
    std::optional<std::pair<int, bool>> opposite(Edge e, int t) const {
        const auto& tri = triangles[std::size_t(t)];
        for (int k = 0; k < 3; ++k) {
            const int p = tri[std::size_t(k)], q = tri[std::size_t((k + 1) % 3)];
            if (p == e.first && q == e.second) return std::pair{tri[std::size_t((k + 2) % 3)], true};
            if (p == e.second && q == e.first) return std::pair{tri[std::size_t((k + 2) % 3)], false};
        }
        return std::nullopt;
    }

    // Swaps the diagonal of the two triangles on e when the fourth corner lies inside the circle
    // through the other three. Returns the four outer edges, which then need the same test, or
    // nothing when e stays.
    std::optional<std::array<Edge, 4>> flipIfNeeded(Edge e) {
        const std::uint64_t k = key(e.first, e.second);
        if (constraints.count(k)) return std::nullopt;
        const auto it = edges.find(k);
        if (it == edges.end() || it->second.size() != 2) return std::nullopt;
        int t1 = it->second[0], t2 = it->second[1];
        const auto o1 = opposite(e, t1), o2 = opposite(e, t2);
        if (!o1 || !o2 || o1->second == o2->second || o1->first == o2->first) return std::nullopt;
        const int a = e.first, b = e.second;
        int c = o1->first, d = o2->first;
        // From here t1 runs a → b with c as its third corner, which the windings below rely on.
        if (!o1->second) std::swap(t1, t2), std::swap(c, d);
        const auto scaled = [&](int n) { return Vec2{uv[std::size_t(n)].x * scale.x, uv[std::size_t(n)].y * scale.y}; };
        const Vec2 as = scaled(a), bs = scaled(b), cs = scaled(c), ds = scaled(d);
        const double o = side(as, bs, cs);
        if (o == 0) return std::nullopt;
        const Vec2 A = as - ds, B = bs - ds, C = cs - ds;
        // Positive when d lies inside the circle and a, b, c turn left. For a (0, 0), b (4, 0), c
        // (2, 1), d (2, −1) at scale 1, D is 20 + 20 − 16 = 24, so the long edge a–b gives way to
        // the short d–c.
        const double D =
            lengthSquared(A) * cross(B, C) - lengthSquared(B) * cross(A, C) + lengthSquared(C) * cross(A, B);
        const double signedD = o > 0 ? D : -D;
        if (!(signedD > inCircleSlack * std::max(1.0, std::fabs(D)))) return std::nullopt;
        const Vec2 pa = uv[std::size_t(a)], pb = uv[std::size_t(b)], pc = uv[std::size_t(c)], pd = uv[std::size_t(d)];
        // The four corners must form a strictly convex outline, as otherwise the new diagonal
        // would run outside it and the triangles would overlap. Scaling the axes does not change
        // this, so the plain coordinates are used.
        if (!(side(pc, pd, pa) * side(pc, pd, pb) < 0 && side(pa, pb, pc) * side(pa, pb, pd) < 0)) return std::nullopt;
        replaceTriangle(t1, a, d, c);
        replaceTriangle(t2, d, b, c);
        return std::array<Edge, 4>{Edge{a, d}, Edge{d, b}, Edge{b, c}, Edge{c, a}};
    }

    /// Flips from the stack until the mesh is Delaunay; returns every edge the flips touched.
    std::vector<Edge> legalize(std::vector<Edge> stack) {
        std::vector<Edge> touched;
        long pops = 0;
        // The cap on pops ends the loop even if rounding keeps edges flipping.
        while (!stack.empty() && pops++ < maxLegalizePops) {
            const Edge e = stack.back();
            stack.pop_back();
            if (const auto outer = flipIfNeeded(e)) {
                for (const Edge& o : *outer) {
                    stack.push_back(o);
                    touched.push_back(o);
                }
            }
        }
        return touched;
    }

    void legalizeAll() {
        std::vector<Edge> stack;
        stack.reserve(edges.size());
        // The edges are copied first because flips change the map.
        for (const auto& [k, tris] : edges) stack.push_back(edgeOf(k));
        legalize(std::move(stack));
    }

    // Walks from the hint towards p, each time crossing the first side that has p on its right, so
    // the triangles must be counter-clockwise. Returns nothing when the walk meets a side without
    // a neighbour. A point on a side counts as inside.
    std::optional<int> locate(Vec2 p, int hint) const {
        if (triangles.empty()) return std::nullopt;
        const auto inside = [&](const std::array<int, 3>& t) {
            const Vec2 a = uv[std::size_t(t[0])], b = uv[std::size_t(t[1])], c = uv[std::size_t(t[2])];
            return side(a, b, p) >= 0 && side(b, c, p) >= 0 && side(c, a, p) >= 0;
        };
        int t = std::clamp(hint, 0, int(triangles.size()) - 1);
        // If the walk has not ended after this many steps, every triangle is tried in turn.
        const long steps = 4 * long(triangles.size()) + 16;
        for (long s = 0; s < steps; ++s) {
            const auto& tri = triangles[std::size_t(t)];
            if (inside(tri)) return t;
            int next = -1;
            bool boundary = false;
            for (int k = 0; k < 3 && next < 0 && !boundary; ++k) {
                const int a = tri[std::size_t(k)], b = tri[std::size_t((k + 1) % 3)];
                if (side(uv[std::size_t(a)], uv[std::size_t(b)], p) >= 0) continue;
                const auto it = edges.find(key(a, b));
                boundary = true;
                if (it == edges.end()) break;
                for (int other : it->second)
                    if (other != t) next = other, boundary = false;
            }
            if (next < 0) return std::nullopt;
            t = next;
        }
        for (std::size_t i = 0; i < triangles.size(); ++i)
            if (inside(triangles[i])) return int(i);
        return std::nullopt;
    }

    int addNode(Vec2 at, int point, const Vec3& p) {
        uv.push_back(at);
        index.push_back(point);
        position.push_back(p);
        return int(uv.size()) - 1;
    }

    std::vector<Edge> insert(Vec2 at, int point, const Vec3& p, int t) {
        const int n = addNode(at, point, p);
        // Copied by value, because the calls below overwrite this triangle and may move the array.
        const auto [a, b, c] = triangles[std::size_t(t)];
        replaceTriangle(t, a, b, n);
        addTriangle(b, c, n);
        addTriangle(c, a, n);
        std::vector<Edge> out{{a, b}, {b, c}, {c, a}, {a, n}, {b, n}, {c, n}};
        const auto flipped = legalize({{a, b}, {b, c}, {c, a}});
        out.insert(out.end(), flipped.begin(), flipped.end());
        return out;
    }

    bool needsSplit(Edge e, double chord, const Surface3& surface) const {
        // Compares the surface at the middle of the edge's parameters with the middle of the
        // straight edge. On a cylinder of radius 10, an edge over 90° of arc is off by 10 − 7.07 =
        // 2.93.
        const Vec2 m = (uv[std::size_t(e.first)] + uv[std::size_t(e.second)]) / 2;
        return distance(surface.point(m.x, m.y),
                        (position[std::size_t(e.first)] + position[std::size_t(e.second)]) / 2) > chord;
    }

    std::vector<Edge> split(Edge e, Vec2 at, int point, const Vec3& p) {
        const int n = addNode(at, point, p);
        const auto it = edges.find(key(e.first, e.second));
        // The list is copied because `replaceTriangle` edits it while the loop runs.
        const std::vector<int> around = it == edges.end() ? std::vector<int>{} : it->second;
        std::vector<Edge> collected;
        for (int t : around) {
            const auto o = opposite(e, t);
            if (!o) continue;
            const int c = o->first;
            // The edge is followed the way this triangle runs it, so both halves keep its winding.
            const int from = o->second ? e.first : e.second, to = o->second ? e.second : e.first;
            replaceTriangle(t, from, n, c);
            addTriangle(n, to, c);
            collected.insert(collected.end(), {{n, from}, {to, n}, {n, c}, {c, to}, {from, c}});
        }
        edges.erase(key(e.first, e.second));
        std::vector<Edge> stack;
        for (const Edge& x : collected)
            if (x.first != n && x.second != n) stack.push_back(x);
        const auto flipped = legalize(std::move(stack));
        collected.insert(collected.end(), flipped.begin(), flipped.end());
        return collected;
    }

    /// Flips away triangles that are flat in the parameter plane: the triangulator may leave them
    /// along a straight run of a loop, where they would fold over the face's neighbour in space.
    void flipFlatTriangles() {
        // A flip may make a neighbour flippable, so passes repeat until one changes nothing, with
        // the triangle count as the upper limit.
        for (std::size_t pass = 0, flipped = 1; flipped > 0 && pass < triangles.size(); ++pass) {
            flipped = 0;
            for (std::size_t t = 0; t < triangles.size(); ++t) {
                const auto tri = triangles[t];
                const Vec2 p0 = uv[std::size_t(tri[0])], p1 = uv[std::size_t(tri[1])], p2 = uv[std::size_t(tri[2])];
                const double longest = std::max({distance(p0, p1), distance(p1, p2), distance(p2, p0)});
                if (std::fabs(side(p0, p1, p2)) > flatTriangle * longest * longest) continue;
                // The longest side holds the third corner between its ends.
                int k = 0;
                for (int j = 1; j < 3; ++j)
                    if (distance(uv[std::size_t(tri[std::size_t(j)])], uv[std::size_t(tri[std::size_t((j + 1) % 3)])]) >
                        distance(uv[std::size_t(tri[std::size_t(k)])], uv[std::size_t(tri[std::size_t((k + 1) % 3)])]))
                        k = j;
                const int a = tri[std::size_t(k)], b = tri[std::size_t((k + 1) % 3)], c = tri[std::size_t((k + 2) % 3)];
                const std::uint64_t ab = key(a, b);
                const auto it = edges.find(ab);
                if (constraints.count(ab) || it == edges.end() || it->second.size() != 2) continue;
                const int other = it->second[0] == int(t) ? it->second[1] : it->second[0];
                const auto o = opposite({a, b}, other);
                if (!o) continue;
                const int d = o->first;
                const Vec2 pa = uv[std::size_t(a)], pb = uv[std::size_t(b)], pd = uv[std::size_t(d)];
                const double turn = side(pa, pb, pd);
                // When the neighbour is flat along the same line, a flip would only give flat
                // triangles again; a later pass may find it changed.
                if (std::fabs(turn) <= flatTriangle * lengthSquared(pb - pa)) continue;
                // c lies between a and b: both halves turn the way a, b, d does.
                if (turn > 0) {
                    replaceTriangle(int(t), a, c, d);
                    replaceTriangle(other, c, b, d);
                } else {
                    replaceTriangle(int(t), a, d, c);
                    replaceTriangle(other, c, d, b);
                }
                ++flipped;
            }
        }
    }

private:
    void registerEdges(int t) {
        const auto& tri = triangles[std::size_t(t)];
        for (int k = 0; k < 3; ++k) edges[key(tri[std::size_t(k)], tri[std::size_t((k + 1) % 3)])].push_back(t);
    }
};

FillGrid FillGrid::make(const Surface3& surface, Vec2 lo, Vec2 size, double chord) {
    const double su = size.x, sv = size.y;
    double Lu = 0, Lv = 0;
    FillGrid g;
    const double hu = stretchStep * su, hv = stretchStep * sv;
    const double du = su / curvatureSamples, dv = sv / curvatureSamples;
    for (int i = 0; i <= curvatureSamples; ++i)
        for (int j = 0; j <= curvatureSamples; ++j) {
            // The curvature samples reach one eighth of the box past its sides, so the surface
            // must have points there as well.
            const double u = lo.x + su * i / curvatureSamples, v = lo.y + sv * j / curvatureSamples;
            const Vec3 c = surface.point(u, v);
            Lu += distance(surface.point(u + hu, v), surface.point(u - hu, v)) / (2 * hu);
            Lv += distance(surface.point(u, v + hv), surface.point(u, v - hv)) / (2 * hv);
            // The gap between a point and the middle of its neighbours grows with the square of
            // the step, so dividing by that leaves about half the second derivative. The largest
            // value counts, whereas the stretch above is averaged.
            g.ku = std::max(g.ku, distance(c, (surface.point(u - du, v) + surface.point(u + du, v)) / 2) / (du * du));
            g.kv = std::max(g.kv, distance(c, (surface.point(u, v - dv) + surface.point(u, v + dv)) / 2) / (dv * dv));
        }
    constexpr double samples = (curvatureSamples + 1) * (curvatureSamples + 1);
    g.mu = std::max(Lu / samples, smallestStretch);
    g.mv = std::max(Lv / samples, smallestStretch);
    // This step leaves about half the chord as error. On a cylinder of radius 10 with u in
    // radians, ku is near 5; a chord of 0.1 gives √(0.2 / 5) = 0.2, and an arc of 0.2 is off by
    // 0.05. The second bound is just under the box side, so there are at least two cells.
    g.stepU = std::min(g.ku > 0 ? std::sqrt(2 * chord / g.ku) : su, su / 1.0001);
    g.stepV = std::min(g.kv > 0 ? std::sqrt(2 * chord / g.kv) : sv, sv / 1.0001);
    // Cells are compared by their lengths on the surface. If one is 50 long in v and 1 in u, the
    // step in v is cut until it is 20.
    if (g.stepV * g.mv > maxAspect * g.stepU * g.mu) g.stepV = maxAspect * g.stepU * g.mu / g.mv;
    if (g.stepU * g.mu > maxAspect * g.stepV * g.mv) g.stepU = maxAspect * g.stepV * g.mv / g.mu;
    // Counts stay doubles until the caller knows they are small.
    g.nu = std::ceil(su / g.stepU);
    g.nv = std::ceil(sv / g.stepV);
    return g;
}

namespace {

// The triangulated loops, counter-clockwise, their sides held as constraints, without flat
// triangles.
ParameterMesh boundaryMesh(const std::vector<std::vector<FaceTessellator::Node>>& loops,
                           const std::vector<Vec3>& points) {
    const auto initial = triangulateLoops(loops);
    ParameterMesh mesh;
    // Nodes go in loop after loop, because the triangles number them that way.
    for (const auto& loop : loops)
        for (const auto& n : loop) mesh.addNode(n.uv, n.index, points[std::size_t(n.index)]);
    for (auto [a, b, c] : initial) {
        // `locate` counts on counter-clockwise triangles.
        if (side(mesh.uv[std::size_t(a)], mesh.uv[std::size_t(b)], mesh.uv[std::size_t(c)]) < 0) std::swap(b, c);
        mesh.addTriangle(a, b, c);
    }
    int start = 0;
    for (const auto& loop : loops) {
        const int n = int(loop.size());
        // Node numbers run on from loop to loop: after a loop of 4, a loop of 3 is held by 4–5,
        // 5–6 and 6–4.
        for (int i = 0; i < n; ++i) mesh.constraints.insert(key(start + i, start + (i + 1) % n));
        start += n;
    }
    // Must follow the constraints, or a side of the face could be flipped.
    mesh.flipFlatTriangles();
    return mesh;
}

// Point indices of the mesh's triangles, three per triangle, without those that use one point
// twice (at a pole, on a collapsed seam).
std::vector<int> pointTriangles(const ParameterMesh& mesh) {
    std::vector<int> out;
    out.reserve(mesh.triangles.size() * 3);
    for (const auto& t : mesh.triangles) {
        const int a = mesh.index[std::size_t(t[0])], b = mesh.index[std::size_t(t[1])],
                  c = mesh.index[std::size_t(t[2])];
        if (a == b || b == c || a == c) continue;
        out.insert(out.end(), {a, b, c});
    }
    return out;
}

} // namespace

std::vector<int> FaceTessellator::planarFace(const Frame3& frame, const std::vector<std::vector<int>>& loops) {
    std::vector<std::vector<Node>> nodes;
    for (const auto& loop : loops) {
        nodes.emplace_back();
        for (int i : loop) {
            const Vec3 d = points[std::size_t(i)] - frame.o;
            // The distance from the plane is dropped; the triangles still use the original 3D
            // points.
            nodes.back().push_back({{dot(d, frame.x), dot(d, frame.y)}, i});
        }
    }
    std::vector<int> out = pointTriangles(boundaryMesh(nodes, points));
    triangleCount += std::int64_t(out.size() / 3);
    return out;
}

std::vector<int> FaceTessellator::fill(const Surface3& surface, const std::vector<std::vector<Node>>& input) {
    const auto S = [&](Vec2 p) {
        const Vec3 q = surface.point(p.x, p.y);
        if (!isFinite(q)) StepEntities::notFinite();
        return q;
    };
    // Degenerate sides get nodes of their own so the fill has room at poles and seams; the nodes
    // count against the face's budget.
    double budget = double(maxTriangles);
    std::vector<std::vector<Node>> loops;
    for (const auto& loop : input) {
        loops.emplace_back();
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const Node& a = loop[i];
            const Node& b = loop[(i + 1) % loop.size()];
            loops.back().push_back(a);
            const double d = distance(a.uv, b.uv);
            if (a.index != b.index || !(d > sameUV)) continue;
            // At least 2 pieces, one for every 0.1: a side 0.35 long is cut into 4, with 3 new
            // nodes on the same point. Once the budget is spent, `pieces` is 1 and nothing is
            // added.
            const double pieces = std::min(std::max(std::ceil(d / degeneratePiece), 2.0), std::max(budget, 1.0));
            budget -= pieces - 1;
            const int n = int(pieces);
            for (int k = 1; k < n; ++k) loops.back().push_back({a.uv + (b.uv - a.uv) * (double(k) / n), a.index});
        }
    }
    ParameterMesh mesh = boundaryMesh(loops, points);
    Vec3 low = mesh.position.empty() ? Vec3{} : mesh.position[0], high = low;
    for (const Vec3& p : mesh.position) low = min(low, p), high = max(high, p);
    // The allowed error grows with the box around the boundary points, but never drops below the
    // member `chord`.
    const double chord = std::max(this->chord, relativeChord * distance(low, high));

    Vec2 lo = mesh.uv.empty() ? Vec2{} : mesh.uv[0], hi = lo;
    for (const Vec2 p : mesh.uv)
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    const double su = std::max(hi.x - lo.x, smallestBox), sv = std::max(hi.y - lo.y, smallestBox);

    const FillGrid grid = FillGrid::make(surface, lo, {su, sv}, chord);
    // The scale has to be set before the flips, so that they are judged by lengths on the surface
    // and not by raw parameters.
    mesh.scale = {grid.mu, grid.mv};
    mesh.legalizeAll();

    const double nu = grid.nu, nv = grid.nv, stepU = grid.stepU, stepV = grid.stepV;
    // Each grid point adds two triangles, so the grid is skipped if it could use up the budget.
    // The test also keeps the counts small enough for the casts to int below.
    if (nu * nv < double(maxTriangles / 2) && (nu > 1 || nv > 1)) {
        // Cells are half a grid step wide. A grid point in the same cell as a boundary node is
        // left out, which avoids slivers beside it.
        const auto cell = [&](Vec2 p) {
            const auto cu = std::int32_t(std::floor(2 * (p.x - lo.x) / stepU));
            const auto cv = std::int32_t(std::floor(2 * (p.y - lo.y) / stepV));
            return (std::uint64_t(std::uint32_t(cu)) << 32) | std::uint32_t(cv);
        };
        std::unordered_set<std::uint64_t> occupied;
        for (const Vec2 p : mesh.uv) occupied.insert(cell(p));
        const int NU = std::max(int(nu), 2), NV = std::max(int(nv), 2);
        std::vector<double> crossings;
        int hint = 0;
        for (int j = 1; j < NV; ++j) {
            const double v = lo.y + sv * j / nv;
            // Even-odd rule: the sides that one crossing in +u meets, by the u where they meet v.
            crossings.clear();
            for (const auto& loop : loops)
                for (std::size_t i = 0; i < loop.size(); ++i) {
                    const Vec2 a = loop[i].uv, b = loop[(i + 1) % loop.size()].uv;
                    // A side counts when exactly one end is above v, so a loop passing through v
                    // at a corner is counted once, and level sides, which would divide by zero,
                    // are skipped.
                    if ((a.y > v) == (b.y > v)) continue;
                    crossings.push_back(a.x + (v - a.y) / (b.y - a.y) * (b.x - a.x));
                }
            std::sort(crossings.begin(), crossings.end());
            for (int i = 1; i < NU; ++i) {
                const Vec2 p{lo.x + su * i / nu, v};
                if (occupied.count(cell(p))) continue;
                // An odd number of crossings to the right means inside. With crossings at 1, 4, 6
                // and 9, u = 2 has 3 beyond it and is inside; u = 5 has 2 and lies in a gap.
                const auto beyond = crossings.end() - std::upper_bound(crossings.begin(), crossings.end(), p.x);
                if (beyond % 2 == 0) continue;
                const auto t = mesh.locate(p, hint);
                if (!t) continue;
                const Vec3 q = S(p);
                // The index passed is the one q gets from the push right after.
                mesh.insert(p, int(points.size()), q, *t);
                points.push_back(q);
                hint = int(mesh.triangles.size()) - 1;
            }
        }
    }

    std::vector<Edge> stack;
    for (const auto& [k, tris] : mesh.edges) stack.push_back(edgeOf(k));
    // Fixed before refining starts: 500 triangles allow up to 3000, if the face's own maximum is
    // not lower.
    const std::size_t limit =
        std::min<std::size_t>(std::size_t(std::max(maxTriangles, 0)), 4 * mesh.triangles.size() + 1000);
    while (!stack.empty() && mesh.triangles.size() < limit) {
        const Edge e = stack.back();
        stack.pop_back();
        const std::uint64_t k = key(e.first, e.second);
        // The stack may still hold edges that a flip or split has removed. Sides of the loops are
        // kept whole, as neighbouring faces share their samples.
        if (!mesh.edges.count(k) || mesh.constraints.count(k)) continue;
        if (!mesh.needsSplit(e, chord, surface)) continue;
        const Vec2 m = (mesh.uv[std::size_t(e.first)] + mesh.uv[std::size_t(e.second)]) / 2;
        const Vec3 q = S(m);
        // The returned edges go back on the stack, so a half that is still too far off is split
        // again.
        const auto touched = mesh.split(e, m, int(points.size()), q);
        points.push_back(q);
        stack.insert(stack.end(), touched.begin(), touched.end());
    }

    std::vector<int> out = pointTriangles(mesh);
    triangleCount += std::int64_t(out.size() / 3);
    return out;
}

} // namespace TolvaKernel
