// The faces of one run: each face of an operand split along its edges' crossings and its cuts with
// the other operand's faces, its kept pieces joined into loops and triangulated.
#include "kernel/geo/engine/RunInternal.h"

#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/LoopTriangulation.h"
#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace TolvaKernel::geo {

namespace {

// Faces with more kept edges than this are triangulated on threads: fewer cost less than
// handing them over.
constexpr size_t manyEdges = 256;
// Faces of more points than this (a plate's face around many holes) are flipped towards
// Delaunay where the result's checks will pair up its triangles (faces may lie on each other,
// or a point may lie off its faces): ear clipping and bridges leave long thin triangles
// across such a face, whose boxes meet most of the face's others. Elsewhere the flips would
// cost more than they save.
constexpr size_t fewestDelaunayPoints = 64;

bool inside(int w) { return w >= 1; }

} // namespace

std::vector<FacePoint> Engine::facePoints(const Operand& o, bool isP) const {
    const std::vector<Crossing>&own = isP ? c12 : c21, &other = isP ? c21 : c12;
    const Operand& O = isP ? Q : P;
    std::vector<FacePoint> fp;
    fp.reserve(2 * (own.size() + other.size()));
    // An edge on the border of a region has a side outside it (UINT32_MAX): no face there.
    for (uint32_t i = 0; i < own.size(); ++i)
        for (uint32_t f : o.edgeTri[own[i].edge])
            if (f != UINT32_MAX) fp.push_back({f, own[i].tri, i, true});
    for (uint32_t i = 0; i < other.size(); ++i)
        for (uint32_t f : O.edgeTri[other[i].edge])
            if (f != UINT32_MAX) fp.push_back({other[i].tri, f, i, false});
    std::sort(fp.begin(), fp.end(), [](const FacePoint& a, const FacePoint& b) {
        return a.face != b.face ? a.face < b.face : a.other < b.other;
    });
    return fp;
}

void Engine::emitFaces(const Operand& o, bool isP, const std::vector<int>& w, std::vector<uint32_t>& map,
                       const std::vector<Crossing>& own, const std::vector<uint32_t>& ownStart,
                       const std::vector<FacePoint>& fp, uint32_t fBegin, uint32_t fEnd, bool keepInside, bool flip,
                       Emission& out) const {
    // How many times a piece of the face where the other operand winds wn times goes into the
    // result (turned over when negative). For valid operands that is once or not at all. Where
    // the moved operand overlaps itself (its sheets touched before the motion), the plain
    // count keeps a piece between its sheets once, which can leave the pieces around open;
    // the linear count turns such a piece over and always closes up, at the price of pieces
    // that may come out twice.
    // In a union of a mesh with itself, Q lies just behind each sheet of P. Where P's sheet
    // bounds its solid (winding 1 behind, 0 in front), Q winds 0 there; where other sheets wind
    // it more or less (another part passing through, or the void of a part turned inside out),
    // Q winds other than 0 there; and no sheet of Q bounds the solid of the two.
    auto times = [&](int wn) {
        if (selfUnion) return int(isP && wn == 0);
        return linear ? (keepInside ? wn : 1 - wn) : int(inside(wn) == keepInside);
    };
    size_t k = size_t(std::partition_point(fp.begin(), fp.end(), [&](const FacePoint& x) { return x.face < fBegin; }) -
                      fp.begin());
    FaceParts parts;
    // Faces of many edges (a plate's face around the rims of many holes) take long to
    // triangulate: they are left until the others are made, each with the place its triangles
    // go and the result's point count then.
    struct PendingFace {
        uint32_t f;
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        size_t at, pointCount;
        Triangles tris;
    };
    std::vector<PendingFace> pending;
    // The faces outside the region wind 0 and come whole or not at all, in their place.
    const int outside = times(0);
    // The next face of `whole` to come: those before face fBegin came with the faces before it.
    uint32_t g = fBegin == 0 ? 0 : o.wholeTri[fBegin];
    for (uint32_t f = fBegin; f <= fEnd; ++f) {
        const uint32_t next = f < o.m.tris.size() ? o.wholeTri[f] : uint32_t(o.whole.tris.size());
        for (; outside > 0 && g < next; ++g) {
            const auto& tr = o.whole.tris[g];
            out.emitTriangle(
                o.whole, g,
                {out.mapped(map, o.whole, tr[0]), out.mapped(map, o.whole, tr[1]), out.mapped(map, o.whole, tr[2])},
                flip);
        }
        g = next + 1;
        if (f == fEnd) break;
        const auto& tr = o.m.tris[f];
        if (k == fp.size() || fp[k].face != f) {
            noteWinding(isP, w[tr[0]]);
            const int n = times(w[tr[0]]);
            for (int c = 0; c < std::abs(n); ++c)
                out.emitTriangle(o.m, f,
                                 {out.mapped(map, o, tr[0]), out.mapped(map, o, tr[1]), out.mapped(map, o, tr[2])},
                                 flip != (n < 0));
            continue;
        }
        parts.clear();
        // The face's own edges, split where they cross the other operand.
        for (int i = 0; i < 3; ++i) {
            const uint32_t e = o.triEdge[f][i];
            const bool fwd = o.forward(e, f);
            int wn = w[tr[i]];
            uint32_t from = out.mapped(map, o, tr[i]);
            const uint32_t b0 = ownStart[e], b1 = ownStart[e + 1];
            for (uint32_t j = 0; j < b1 - b0; ++j) {
                const Crossing& c = own[fwd ? b0 + j : b1 - 1 - j];
                parts.sides.push_back({from, c.vert, wn});
                wn += fwd ? c.x : -c.x;
                from = c.vert;
            }
            parts.sides.push_back({from, out.mapped(map, o, tr[(i + 1) % 3]), wn});
        }
        // Cuts along the intersections with each face of the other operand.
        for (; k < fp.size() && fp[k].face == f;) {
            size_t k1 = k;
            while (k1 < fp.size() && fp[k1].face == f && fp[k1].other == fp[k].other) ++k1;
            addCuts(o, isP, fp, k, k1, parts);
            k = k1;
        }
        if (!linear) {
            const auto [i, j] = projectionAxes(o.triNormal[f]);
            resolveCuts(parts, i, j, isP, out.mesh.points);
        }
        std::vector<std::pair<uint32_t, uint32_t>>& edges = parts.edges;
        for (const Side& sd : parts.sides) {
            noteWinding(isP, sd.w);
            const int n = times(sd.w);
            for (int c = 0; c < std::abs(n); ++c)
                edges.push_back(n > 0 ? std::pair{sd.a, sd.b} : std::pair{sd.b, sd.a});
        }
        // A cut changes the count by one, the same way whatever the winding beside it.
        for (const Cut& c : parts.cuts) {
            noteWinding(isP, c.wlo), noteWinding(isP, c.wlo + 1);
            const int n = times(c.wlo) - times(c.wlo + 1);
            if (linear ? !keepInside : n > 0)
                edges.push_back({c.a, c.b});
            else if (linear || n < 0)
                edges.push_back({c.b, c.a});
        }
        if (edges.size() > manyEdges)
            pending.push_back({f, std::move(edges), out.mesh.tris.size(), out.mesh.points.size(), {}});
        else
            emitFaceTriangles(o, f, faceTriangles(o, f, edges, out.mesh.points, delaunayFaces, parts.lists),
                              out.mesh.points.size(), flip, out);
    }
    if (pending.empty()) return;
    // The faces of many edges triangulated side by side, then put in their places.
    parallelFor(
        pending.size(), hardwareThreads(),
        [&](size_t i) {
            FaceLists lists;
            pending[i].tris = faceTriangles(o, pending[i].f, pending[i].edges, out.mesh.points, delaunayFaces, lists);
        },
        cancel);
    TaggedMesh made;
    made.tris.swap(out.mesh.tris), made.origin.swap(out.mesh.origin), made.faceIDs.swap(out.mesh.faceIDs);
    out.reserve(made.tris.size() + std::accumulate(pending.begin(), pending.end(), size_t(0),
                                                   [](size_t n, const PendingFace& p) { return n + p.tris.size(); }));
    size_t from = 0;
    auto keep = [&](size_t to) {
        out.mesh.tris.insert(out.mesh.tris.end(), made.tris.begin() + from, made.tris.begin() + to);
        out.mesh.origin.insert(out.mesh.origin.end(), made.origin.begin() + from, made.origin.begin() + to);
        out.mesh.faceIDs.insert(out.mesh.faceIDs.end(), made.faceIDs.begin() + from, made.faceIDs.begin() + to);
        from = to;
    };
    for (const PendingFace& p : pending) {
        keep(p.at);
        emitFaceTriangles(o, p.f, p.tris, p.pointCount, flip, out);
    }
    keep(made.tris.size());
}

void Engine::addCuts(const Operand& o, bool isP, const std::vector<FacePoint>& fp, size_t k0, size_t k1,
                     FaceParts& parts) const {
    const Operand& O = isP ? Q : P;
    const uint32_t f = fp[k0].face, g = fp[k0].other;
    std::vector<Cut>& cuts = parts.cuts;
    std::vector<Role>& pts = parts.lists.roles;
    pts.clear();
    for (size_t k = k0; k < k1; ++k) {
        const Crossing& c = fp[k].ownEdge ? (isP ? c12 : c21)[fp[k].crossing] : (isP ? c21 : c12)[fp[k].crossing];
        // Sign of the crossing along the edge as the face that holds the edge runs it.
        const uint32_t holder = fp[k].ownEdge ? f : g;
        const Operand& ho = fp[k].ownEdge ? o : O;
        const int s = ho.forward(c.edge, holder) ? c.x : -c.x;
        // Own edge entering the other operand starts the cut; an edge of the other face
        // entering this operand ends it.
        const bool start = fp[k].ownEdge ? s > 0 : s < 0;
        pts.push_back({c.vert, start, c.pos, std::min(c.wBefore, c.wBefore + c.x), fp[k].ownEdge});
    }
    auto add = [&](const Role& s, const Role& e) {
        cuts.push_back({s.vert, e.vert, s.known ? s.wlo : e.wlo, s.known || e.known});
    };
    if (pts.size() == 2 && pts[0].start != pts[1].start) {
        pts[0].start ? add(pts[0], pts[1]) : add(pts[1], pts[0]);
        return;
    }
    // Several pieces on one line: order them along the line and match starts to ends.
    const Vec3& ng = isP ? Q.triNormal[g] : P.triNormal[g];
    Vec3 d = cross(ng, o.triNormal[f]);
    if (lengthSquared(d) <= tolerance::coplanarSquared * lengthSquared(ng) * lengthSquared(o.triNormal[f])) {
        // Faces in one plane up to rounding meet where the motion carries one through the
        // other, along a line through their points: order along the two farthest apart, taken
        // the same way for both faces (and run backwards for the second operand's).
        std::sort(pts.begin(), pts.end(), [](const Role& a, const Role& b) { return a.vert < b.vert; });
        size_t i0 = 0, i1 = 0;
        double far = -1;
        for (size_t i = 0; i < pts.size(); ++i)
            for (size_t j = i + 1; j < pts.size(); ++j)
                if (const double l = lengthSquared(pts[j].pos - pts[i].pos); l > far) far = l, i0 = i, i1 = j;
        d = (pts[i1].pos - pts[i0].pos) * (isP ? 1.0 : -1.0);
    }
    std::sort(pts.begin(), pts.end(), [&](const Role& a, const Role& b) { return dot(a.pos, d) < dot(b.pos, d); });
    std::vector<size_t>&open = parts.lists.open, &ends = parts.lists.ends;
    open.clear(), ends.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
        if (pts[i].start)
            open.push_back(i);
        else if (!open.empty())
            add(pts[open.back()], pts[i]), open.pop_back();
        else
            ends.push_back(i);
    }
    for (size_t i = 0; i < std::min(open.size(), ends.size()); ++i) add(pts[open[i]], pts[ends[i]]);
}

void Engine::resolveCuts(FaceParts& parts, int ax, int ay, bool faceOfP, const std::vector<Vec3>& points) const {
    auto& cuts = parts.cuts;
    const size_t n = cuts.size();
    // Cuts through one vertex join: (vertex, cut) sorted, the cuts of each vertex united.
    std::vector<std::pair<uint32_t, uint32_t>>& through = parts.lists.through;
    through.clear();
    for (uint32_t c = 0; c < n; ++c) through.push_back({cuts[c].a, c}), through.push_back({cuts[c].b, c});
    std::sort(through.begin(), through.end());
    SmallestRootSets<uint32_t>& chains = parts.lists.chains;
    chains.reset(n);
    auto root = [&](uint32_t i) { return chains.find(i); };
    for (size_t k = 1; k < through.size(); ++k)
        if (through[k].first == through[k - 1].first) chains.unite(through[k].second, through[k - 1].second);
    std::vector<int>& value = parts.lists.value;
    std::vector<bool>& known = parts.lists.known;
    value.assign(n, 0), known.assign(n, false);
    for (uint32_t c = 0; c < n; ++c)
        if (cuts[c].known && !known[root(c)]) known[root(c)] = true, value[root(c)] = cuts[c].wlo;
    auto at = [&](uint32_t v) { return Vec2{points[v][ax], points[v][ay]}; };
    // A chain closed inside the face is a loop where the other operand passes through the face:
    // on either side of it that operand winds as the face's pieces show, or one more or less.
    // Where the loop encloses no area (it runs out to a place and back), the nearest piece
    // beside a cut may lie across the loop: a winding beyond those of the face's pieces comes
    // of that and is no answer, and the loop keeps winding 0 in front. The union of a mesh with
    // itself winds twice where it overlaps itself, inside such loops too.
    int lowest = 0, highest = 1;
    for (const Side& sd : parts.sides) lowest = std::min(lowest, sd.w), highest = std::max(highest, sd.w);
    for (uint32_t c = 0; c < n; ++c)
        if (known[root(c)]) lowest = std::min(lowest, value[root(c)]), highest = std::max(highest, value[root(c)] + 1);
    auto possible = [&](int wlo) { return selfUnion || (wlo >= lowest && wlo + 1 <= highest); };
    // Cuts in the first operand's faces are crossings with the unmoved second operand, which
    // never overlaps itself unless it is the first: in front of its faces the winding is 0.
    // Only the moved first operand can overlap itself, so otherwise only cuts in the second
    // operand's faces are looked for.
    for (bool progress = !faceOfP || selfUnion; progress;) {
        progress = false;
        for (uint32_t c = 0; c < n; ++c) {
            if (known[root(c)]) continue;
            for (int side : {1, -1}) { // left (lower winding), then right
                const Vec2 a = at(cuts[c].a), b = at(cuts[c].b), m = (a + b) * 0.5;
                const Vec2 dir = Vec2{-(b - a).y, (b - a).x} * double(side);
                double best = std::numeric_limits<double>::infinity();
                int found = 0;
                bool ok = false;
                auto consider = [&](Vec2 p, Vec2 q, bool resolved, int leftW, int rightW) {
                    const Vec2 e = q - p;
                    const double den = cross(dir, e);
                    if (den == 0) return;
                    const double s = cross(p - m, e) / den, t = cross(p - m, dir) / den;
                    if (!(s > 0) || t < 0 || t > 1 || s >= best) return;
                    best = s;
                    ok = resolved;
                    found = cross(e, dir) > 0 ? rightW : leftW; // arriving from p->q's left or right
                };
                for (const Side& sd : parts.sides) consider(at(sd.a), at(sd.b), true, sd.w, sd.w);
                for (uint32_t x = 0; x < n; ++x) {
                    if (x == c) continue;
                    const bool r = known[root(x)];
                    const int wl = r ? value[root(x)] : 0;
                    consider(at(cuts[x].a), at(cuts[x].b), r, wl, wl + 1);
                }
                if (!ok || !possible(side > 0 ? found : found - 1)) continue;
                known[root(c)] = true, value[root(c)] = side > 0 ? found : found - 1;
                progress = true;
                break;
            }
        }
    }
    for (uint32_t c = 0; c < n; ++c) cuts[c].wlo = value[root(c)];
}

Engine::Triangles Engine::faceTriangles(const Operand& o, uint32_t f,
                                        const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                                        const std::vector<Vec3>& points, bool delaunay, FaceLists& lists) {
    // Loops: every vertex has one edge in and one out within a face. The edges by the point
    // they leave, then by number (a walk goes on along the first unused one), in flat arrays:
    // most faces have a handful of edges, and maps of them cost more than the walk.
    const auto count = uint32_t(edges.size());
    std::vector<uint32_t>& leaving = lists.leaving;
    std::vector<uint32_t>& starts = lists.starts;
    std::vector<uint32_t>& firstLeaving = lists.firstLeaving;
    std::vector<uint32_t>& localOf = lists.localOf;
    std::vector<uint32_t>& local = lists.local; // loop vertex -> result vertex
    leaving.resize(count);
    std::iota(leaving.begin(), leaving.end(), 0u);
    std::sort(leaving.begin(), leaving.end(), [&](uint32_t a, uint32_t b) {
        return edges[a].first != edges[b].first ? edges[a].first < edges[b].first : a < b;
    });
    // The points edges leave, ascending, each with its first edge in `leaving` and its loop vertex.
    starts.clear(), firstLeaving.clear(), local.clear();
    for (uint32_t k = 0; k < count; ++k)
        if (k == 0 || edges[leaving[k]].first != starts.back())
            starts.push_back(edges[leaving[k]].first), firstLeaving.push_back(k);
    firstLeaving.push_back(count);
    localOf.assign(starts.size(), UINT32_MAX);
    auto startOf = [&](uint32_t v) {
        const auto it = std::lower_bound(starts.begin(), starts.end(), v);
        return it != starts.end() && *it == v ? uint32_t(it - starts.begin()) : UINT32_MAX;
    };
    std::vector<bool>& used = lists.used;
    used.assign(count, false);
    // The loops' lists are kept from face to face too: a loop too short to keep is cleared
    // for the next.
    std::vector<std::vector<uint32_t>>& loops = lists.loops;
    size_t kept = 0;
    for (uint32_t s = 0; s < count; ++s) {
        if (used[s]) continue;
        if (kept == loops.size()) loops.emplace_back();
        std::vector<uint32_t>& loop = loops[kept];
        loop.clear();
        uint32_t e = s;
        while (!used[e]) {
            used[e] = true;
            uint32_t& at = localOf[startOf(edges[e].first)];
            if (at == UINT32_MAX) at = uint32_t(local.size()), local.push_back(edges[e].first);
            loop.push_back(at);
            uint32_t nx = UINT32_MAX;
            if (const uint32_t from = startOf(edges[e].second); from != UINT32_MAX)
                for (uint32_t k = firstLeaving[from]; k < firstLeaving[from + 1] && nx == UINT32_MAX; ++k)
                    if (!used[leaving[k]]) nx = leaving[k];
            if (nx == UINT32_MAX) break;
            e = nx;
        }
        if (loop.size() >= 3) ++kept;
    }
    loops.resize(kept);
    if (loops.empty()) return {};
    // A lone triangle is its own triangulation: most cut faces are one (a corner cut off).
    if (const auto& loop = loops[0]; loops.size() == 1 && loop.size() == 3) {
        if (loop[0] == loop[1] || loop[1] == loop[2] || loop[2] == loop[0]) return {};
        return {{local[loop[0]], local[loop[1]], local[loop[2]]}};
    }
    const auto [i, j] = projectionAxes(o.triNormal[f]);
    std::vector<Vec2>& pts = lists.pts;
    pts.resize(local.size());
    for (size_t k = 0; k < local.size(); ++k) pts[k] = {points[local[k]][i], points[local[k]][j]};
    Triangles tris = triangulateLoops(pts, loops);
    flipFace(pts, loops, tris, delaunay && pts.size() > fewestDelaunayPoints);
    for (auto& t : tris) t = {local[t[0]], local[t[1]], local[t[2]]};
    return tris;
}

void Engine::emitFaceTriangles(const Operand& o, uint32_t f, const Triangles& tris, size_t pointCount, bool flip,
                               Emission& out) {
    for (const auto& t : tris) {
        out.emitTriangle(o.m, f, t, flip);
        out.fresh.resize(std::max(out.fresh.size(), pointCount), false);
        for (uint32_t v : t) out.fresh[v] = true;
    }
}

} // namespace TolvaKernel::geo
