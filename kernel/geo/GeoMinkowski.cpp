// geo_minkowski: Minkowski sums and differences built from the mesh-boolean engine.
//
// The sum a + b is a together with the boundary of a swept over b; the difference (a shrunk by
// b) is a minus the boundary of a swept over b reflected. For a convex b the sweep is built from
// few pieces without hulls, so the same input always gives the same result: one prism per
// planar face (the face moved along the segment between b's deepest and highest points in the
// face's normal direction; neighbouring faces with the same segment form one sheet) and one
// swept copy of b per edge between sheets that bends the way the result grows around (convex
// edges for a sum, concave ones for a difference). Near a flat edge or an edge bent the other
// way the prisms of the faces on both sides already cover all of the sweep that reaches beyond
// a, so those edges add nothing. The pieces are joined nearest first.
//
// Exact pieces meet in a's edges and corners and in shared copies of b's faces, coincidences the
// engine cannot always settle; when it fails, the pieces are tried again each grown by its own
// tiny amount, a fixed sequence, so a failure in one run is a failure in every run.
//
// A convex a shrunk by a convex b needs no boolean at all: the result is the intersection of a's
// face halfspaces, each moved in by b's reach along its normal, built through the convex hull of
// their duals. This is the erosion hollowing falls back on, and it keeps curved convex bodies of
// tens of thousands of triangles to a fraction of a second.
#include "kernel/geo/GeoBooleanInternal.h"

#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/Predicates.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace TolvaKernel::geo {
namespace {

// Face number of triangles that lie on no input face (swept walls, moved copies).
constexpr uint32_t noFace = UINT32_MAX;
// Share of a's size by which a point must lie inside every halfspace of a convex erosion, and
// within which the erosion's corners are one.
constexpr double erosionMargin = 1e-9;

TaggedMesh hullOf(const std::vector<Vec3>& points, uint32_t origin) {
    MeshOutPtr hull;
    char err[256] = {};
    if (geo_hull(reinterpret_cast<const double*>(points.data()), uint32_t(points.size()), hull.receive(), err) != 0)
        return {}; // a flat sweep (a degenerate triangle) covers no volume
    TaggedMesh m;
    for (uint32_t i = 0; i < hull->vertCount; ++i)
        m.points.push_back({hull->xyz[3 * i], hull->xyz[3 * i + 1], hull->xyz[3 * i + 2]});
    for (uint32_t t = 0; t < hull->triCount; ++t)
        m.tris.push_back({hull->tris[3 * t], hull->tris[3 * t + 1], hull->tris[3 * t + 2]});
    m.origin.assign(m.tris.size(), origin);
    m.faceIDs.assign(m.tris.size(), noFace);
    return m;
}

TaggedMesh moved(TaggedMesh m, const Vec3& by, uint32_t origin) {
    for (auto& p : m.points) p += by;
    m.origin.assign(m.tris.size(), origin);
    m.faceIDs.assign(m.tris.size(), noFace);
    return m;
}

// Whether the origin lies inside a closed mesh (its solid angle seen from the origin).
bool containsOrigin(const TaggedMesh& m) {
    double angle = 0;
    for (const auto& t : m.tris) {
        const Vec3 a = m.points[t[0]], b = m.points[t[1]], c = m.points[t[2]];
        const double la = length(a), lb = length(b), lc = length(c);
        if (la == 0 || lb == 0 || lc == 0) return true;
        angle += 2 * std::atan2(dot(a, cross(b, c)), la * lb * lc + dot(a, b) * lc + dot(a, c) * lb + dot(b, c) * la);
    }
    return angle > std::numbers::pi; // winding above one half
}

Vec3 triangleNormal(const TaggedMesh& m, const std::array<uint32_t, 3>& t) {
    return cross(m.points[t[1]] - m.points[t[0]], m.points[t[2]] - m.points[t[0]]);
}

// Whether the origin lies inside the convex mesh and on none of its faces' planes.
bool holdsOriginInside(const TaggedMesh& m) {
    double scale = 0;
    for (const Vec3& p : m.points) scale = std::max(scale, length(p));
    for (const auto& t : m.tris) {
        const Vec3 n = triangleNormal(m, t);
        if (dot(n, m.points[t[0]]) <= 1e-9 * scale * length(n)) return false;
    }
    return true;
}

Vec3 centroid(const std::vector<Vec3>& points) {
    Vec3 sum{};
    for (const Vec3& p : points) sum += p;
    return sum / double(points.size());
}

bool isConvex(const TaggedMesh& m) {
    const TaggedMesh hull = hullOf(m.points, 0);
    const double v = meshVolume(m), h = meshVolume(hull);
    return h > 0 && std::fabs(h - v) <= 1e-9 * h;
}

// The corners of the box around the points (which must not be empty).
std::pair<Vec3, Vec3> bounds(const std::vector<Vec3>& points) {
    Vec3 lo = points[0], hi = lo;
    for (const Vec3& p : points) lo = min(lo, p), hi = max(hi, p);
    return {lo, hi};
}

// For every directed edge t[k] -> t[k + 1] of a closed, index-manifold mesh, the triangle on the
// other side, at 3 * t + k.
std::vector<uint32_t> twins(const TaggedMesh& m) {
    std::unordered_map<uint64_t, uint32_t> edges;
    edges.reserve(3 * m.tris.size());
    auto key = [](uint32_t a, uint32_t b) { return uint64_t(a) << 32 | b; };
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        for (int k = 0; k < 3; ++k) edges.emplace(key(m.tris[t][k], m.tris[t][(k + 1) % 3]), t);
    std::vector<uint32_t> twin(3 * m.tris.size());
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        for (int k = 0; k < 3; ++k) twin[3 * t + k] = edges.at(key(m.tris[t][(k + 1) % 3], m.tris[t][k]));
    return twin;
}

// The point of a convex point set furthest along `direction`; points tied with it (a flat side
// of the set facing that way) are averaged, so that a box's side gives its centre.
Vec3 support(const std::vector<Vec3>& points, const Vec3& direction) {
    double best = -INFINITY, scale = 0;
    for (const Vec3& p : points) best = std::max(best, dot(p, direction)), scale = std::max(scale, length(p));
    Vec3 sum{};
    int count = 0;
    for (const Vec3& p : points)
        if (dot(p, direction) >= best - 1e-12 * scale) sum += p, ++count;
    return sum / count;
}

// Whether two of the triangles that share no corner overlap when seen along `direction`.
bool coversItself(const TaggedMesh& a, const std::vector<uint32_t>& tris, const Vec3& direction) {
    const Vec3 d = normalize(direction);
    const Vec3 e1 = normalize(std::fabs(d.x) < 0.6 ? cross(d, Vec3{1, 0, 0}) : cross(d, Vec3{0, 1, 0})),
               e2 = cross(d, e1);
    std::vector<std::array<Vec2, 3>> flat(tris.size());
    std::vector<Box> boxes(tris.size());
    double scale = 0;
    for (size_t i = 0; i < tris.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const Vec3 p = a.points[a.tris[tris[i]][k]];
            flat[i][k] = {dot(p, e1), dot(p, e2)};
            boxes[i].add(Vec3{flat[i][k].x, flat[i][k].y, 0});
            scale = std::max({scale, std::fabs(flat[i][k].x), std::fabs(flat[i][k].y)});
        }
    const double margin = 1e-9 * scale;
    // Separated when some edge direction of either triangle keeps them apart by more than the margin.
    auto apart = [&](const std::array<Vec2, 3>& s, const std::array<Vec2, 3>& t) {
        for (const auto* u : {&s, &t})
            for (int k = 0; k < 3; ++k) {
                const Vec2 edge = (*u)[(k + 1) % 3] - (*u)[k], axis{-edge.y, edge.x};
                double sLo = INFINITY, sHi = -INFINITY, tLo = INFINITY, tHi = -INFINITY;
                for (const Vec2& p : s) sLo = std::min(sLo, dot(p, axis)), sHi = std::max(sHi, dot(p, axis));
                for (const Vec2& p : t) tLo = std::min(tLo, dot(p, axis)), tHi = std::max(tHi, dot(p, axis));
                if (sHi <= tLo + margin * length(axis) || tHi <= sLo + margin * length(axis)) return true;
            }
        return false;
    };
    const Bvh bvh(boxes);
    for (size_t i = 0; i < tris.size(); ++i) {
        bool found = false;
        bvh.query(boxes[i].padded(), [&](uint32_t j) {
            if (found || j <= i) return;
            for (uint32_t v : a.tris[tris[i]])
                for (uint32_t w : a.tris[tris[j]])
                    if (v == w) return;
            found = !apart(flat[i], flat[j]);
        });
        if (found) return true;
    }
    return false;
}

// The sheet of a's triangles `tris` (its outline the edges whose twin lies in another sheet)
// swept from `lo` to `hi`. Across an outline edge that bends the other way than the result grows
// (`bent` false) the face continues outside a's solid for a sum's shrink, inside it for a grow,
// so the sheet is widened there by `widen`: the swept faces then overlap instead of meeting
// exactly in a's edges, which leaves those edges inside the union rather than on its surface.
TaggedMesh prism(const TaggedMesh& a, const std::vector<uint32_t>& tris, const std::vector<uint32_t>& sheet,
                 const std::vector<uint32_t>& twin, const std::vector<bool>& bent, const Vec3& lo, const Vec3& hi,
                 double widen) {
    TaggedMesh m;
    std::unordered_map<uint32_t, uint32_t> index; // a's point -> its copy number
    std::vector<uint32_t> corner;
    auto copy = [&](uint32_t v) {
        auto [it, added] = index.emplace(v, uint32_t(corner.size()));
        if (added) corner.push_back(v);
        return it->second;
    };
    struct Outline {
        uint32_t from, to;
        bool bent;
        Vec3 out;
    };
    std::vector<Outline> outline;
    for (uint32_t t : tris) {
        const auto& tri = a.tris[t];
        m.tris.push_back({2 * copy(tri[0]), 2 * copy(tri[1]), 2 * copy(tri[2])});
        m.tris.push_back({2 * copy(tri[0]) + 1, 2 * copy(tri[2]) + 1, 2 * copy(tri[1]) + 1});
        for (int k = 0; k < 3; ++k) {
            if (sheet[twin[3 * t + k]] == sheet[t]) continue;
            const Vec3 p = a.points[tri[k]], q = a.points[tri[(k + 1) % 3]];
            outline.push_back({copy(tri[k]), copy(tri[(k + 1) % 3]), bent[3 * t + k],
                               normalize(cross(q - p, triangleNormal(a, tri)))});
        }
    }
    // Each outline corner moves so that its edges that may widen move out by `widen` and the
    // others stay on their lines.
    std::vector<Vec3> shift(corner.size());
    std::vector<std::vector<const Outline*>> at(corner.size());
    for (const Outline& e : outline) at[e.from].push_back(&e), at[e.to].push_back(&e);
    for (size_t c = 0; c < corner.size(); ++c) {
        if (at[c].size() != 2) continue; // a pinched corner stays
        const Outline &e = *at[c][0], &f = *at[c][1];
        const Vec3 v = a.points[corner[c]];
        if (!e.bent && !f.bent) {
            const double d = 1 + dot(e.out, f.out);
            if (d > 0.1) shift[c] = (e.out + f.out) * (widen / d);
        } else if (e.bent != f.bent) {
            const Outline& keep = e.bent ? e : f;
            const Outline& move = e.bent ? f : e;
            const Vec3 along = normalize(a.points[corner[keep.from == c ? keep.to : keep.from]] - v);
            const double d = dot(along, move.out);
            if (std::fabs(d) > 0.1) shift[c] = along * (widen / d);
        }
    }
    for (size_t c = 0; c < corner.size(); ++c) {
        const Vec3 v = a.points[corner[c]] + shift[c];
        m.points.push_back(v + hi), m.points.push_back(v + lo);
    }
    for (const Outline& e : outline) {
        m.tris.push_back({2 * e.from, 2 * e.from + 1, 2 * e.to + 1});
        m.tris.push_back({2 * e.from, 2 * e.to + 1, 2 * e.to});
    }
    return m;
}

// The convex mesh b swept from `from` to `to`: the triangles facing backwards stay at `from`,
// those facing forwards move to `to`, and the outline between them is stretched into walls.
TaggedMesh swept(const TaggedMesh& b, const std::vector<uint32_t>& twin, const Vec3& from, const Vec3& to) {
    const Vec3 d = to - from;
    const uint32_t n = uint32_t(b.points.size());
    std::vector<bool> front(b.tris.size());
    for (size_t t = 0; t < b.tris.size(); ++t) {
        const Vec3 normal = triangleNormal(b, b.tris[t]);
        front[t] = dot(normal, d) > 1e-12 * length(normal) * length(d); // sides along d stay behind
    }
    TaggedMesh m;
    // Copies of b's points at either end, made when a triangle first needs them.
    std::vector<uint32_t> copy(2 * size_t(n), UINT32_MAX);
    auto at = [&](uint32_t v, bool end) {
        uint32_t& c = copy[2 * size_t(v) + end];
        if (c == UINT32_MAX) c = uint32_t(m.points.size()), m.points.push_back(b.points[v] + (end ? to : from));
        return c;
    };
    for (size_t t = 0; t < b.tris.size(); ++t) {
        const auto& tri = b.tris[t];
        m.tris.push_back({at(tri[0], front[t]), at(tri[1], front[t]), at(tri[2], front[t])});
        if (!front[t]) continue;
        for (int k = 0; k < 3; ++k) {
            if (front[twin[3 * t + k]]) continue;
            const uint32_t p = tri[k], q = tri[(k + 1) % 3];
            m.tris.push_back({at(p, false), at(q, false), at(q, true)});
            m.tris.push_back({at(p, false), at(q, true), at(p, true)});
        }
    }
    return m;
}

// The pieces of a's boundary swept over the convex b (see the top of the file). `grows` picks
// the edges that need a swept copy of b: convex ones when true, concave ones otherwise.
std::vector<TaggedMesh> convexSweeps(const TaggedMesh& a, const TaggedMesh& b, bool grows) {
    const std::vector<uint32_t> twin = twins(a), bTwin = twins(b);
    const size_t n = a.tris.size();
    // Planar faces: triangles joined across edges where the neighbour lies in the same plane and
    // faces the same way.
    std::vector<uint32_t> group(n);
    std::iota(group.begin(), group.end(), 0u);
    auto root = [](std::vector<uint32_t>& parent, uint32_t t) {
        while (parent[t] != t) t = parent[t] = parent[parent[t]];
        return t;
    };
    std::vector<std::pair<uint32_t, int>> bends; // (triangle, edge) of every bent edge, once
    std::vector<bool> bent(3 * n, false);        // the same for both directed edges
    for (uint32_t t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
            const auto& tri = a.tris[t];
            const uint32_t u = twin[3 * t + k];
            if (tri[k] > tri[(k + 1) % 3]) continue; // the twin's turn
            const auto& other = a.tris[u];
            const uint32_t far = other[0] != tri[k] && other[0] != tri[(k + 1) % 3]   ? other[0]
                                 : other[1] != tri[k] && other[1] != tri[(k + 1) % 3] ? other[1]
                                                                                      : other[2];
            const Vec3 &p = a.points[tri[0]], &q = a.points[tri[1]], &r = a.points[tri[2]];
            const int side = det3(p, q, p, r, p, a.points[far]); // > 0: the neighbour bends outwards
            const Vec3 nt = triangleNormal(a, tri), nu = triangleNormal(a, other);
            // Rounding leaves faces meant to be flat bent by next to nothing either way.
            const bool flat = dot(nt, nu) > 0 && (side == 0 || length(cross(nt, nu)) <= 1e-9 * length(nt) * length(nu));
            const bool folded = side == 0 && !flat;
            if (flat)
                group[root(group, t)] = root(group, u);
            else if (folded || (side < 0) == grows) {
                bends.push_back({t, k});
                bent[3 * t + k] = true;
                for (int j = 0; j < 3; ++j)
                    if (other[j] == tri[(k + 1) % 3]) bent[3 * u + j] = true;
            }
        }
    for (uint32_t t = 0; t < n; ++t) group[t] = root(group, t);
    // Each planar face sweeps along the segment from b's deepest to its highest point in the
    // face's normal direction; neighbours that sweep along the same segment are swept as one
    // sheet, so that the pieces do not meet in walls they share.
    std::vector<Vec3> normal(n), lo(n), hi(n);
    for (uint32_t t = 0; t < n; ++t) normal[group[t]] += triangleNormal(a, a.tris[t]);
    std::vector<bool> thick(n, false);
    for (uint32_t g = 0; g < n; ++g) {
        if (group[g] != g || length(normal[g]) == 0) continue;
        const Vec3 u = normalize(normal[g]);
        lo[g] = support(b.points, -u), hi[g] = support(b.points, u);
        thick[g] = dot(hi[g] - lo[g], u) > 0; // else b is flat across this face
    }
    std::vector<uint32_t> sheet = group;
    for (uint32_t t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t g = group[t], h = group[twin[3 * t + k]];
            if (g != h && thick[g] && thick[h] && lo[g] == lo[h] && hi[g] == hi[h])
                sheet[root(sheet, t)] = root(sheet, twin[3 * t + k]);
        }
    for (uint32_t t = 0; t < n; ++t) sheet[t] = root(sheet, t);
    std::vector<std::vector<uint32_t>> members(n);
    for (uint32_t t = 0; t < n; ++t)
        if (thick[group[t]]) members[sheet[t]].push_back(t);
    // A sheet that winds over itself (a ramp going round) would sweep into itself: its faces are
    // swept one by one instead. A single planar face cannot.
    for (uint32_t s = 0; s < n; ++s) {
        const std::vector<uint32_t> tris = members[s];
        const bool planar =
            std::all_of(tris.begin(), tris.end(), [&](uint32_t t) { return group[t] == group[tris[0]]; });
        if (planar || !coversItself(a, tris, hi[group[s]] - lo[group[s]])) continue;
        members[s].clear();
        for (uint32_t t : tris) sheet[t] = group[t], members[group[t]].push_back(t);
    }
    // The sheets widen by a millionth of a's size, far below any feature a part can have.
    const auto [low, high] = bounds(a.points);
    const double widen = 1e-6 * length(high - low);
    std::vector<TaggedMesh> pieces;
    for (const auto& tris : members)
        if (!tris.empty())
            pieces.push_back(prism(a, tris, sheet, twin, bent, lo[group[tris[0]]], hi[group[tris[0]]], widen));
    // An edge inside one sheet adds nothing either: its faces sweep along one segment, so b's
    // points between their directions are that segment's ends. Only at a corner where that
    // edge meets other sheets may b reach beyond the prisms; a copy of b covers the corner,
    // unless a swept edge already holds one there.
    std::vector<uint32_t> firstSheet(a.points.size(), UINT32_MAX);
    std::vector<bool> mixed(a.points.size(), false), held(a.points.size(), false), bare(a.points.size(), false);
    for (uint32_t t = 0; t < n; ++t)
        for (uint32_t v : a.tris[t]) {
            if (firstSheet[v] == UINT32_MAX)
                firstSheet[v] = sheet[t];
            else if (firstSheet[v] != sheet[t])
                mixed[v] = true;
        }
    for (const auto& [t, k] : bends) {
        const uint32_t p = a.tris[t][k], q = a.tris[t][(k + 1) % 3];
        if (sheet[t] != sheet[twin[3 * t + k]]) {
            pieces.push_back(swept(b, bTwin, a.points[p], a.points[q]));
            held[p] = held[q] = true;
        } else {
            bare[p] = bare[q] = true;
        }
    }
    for (uint32_t v = 0; v < a.points.size(); ++v)
        if (bare[v] && mixed[v] && !held[v]) pieces.push_back(moved(b, a.points[v], 1));
    for (auto& piece : pieces) {
        piece.origin.assign(piece.tris.size(), 1);
        piece.faceIDs.assign(piece.tris.size(), noFace);
    }
    return pieces;
}

// The volume swept by a's boundary over any b: hulls of every pair of triangles, together with
// copies of b at a's corners.
std::vector<TaggedMesh> pairSweeps(const TaggedMesh& a, const TaggedMesh& b) {
    std::vector<TaggedMesh> pieces;
    std::vector<Vec3> cloud;
    for (const auto& t : a.tris)
        for (const auto& s : b.tris) {
            cloud.clear();
            for (uint32_t v : t)
                for (uint32_t w : s) cloud.push_back(a.points[v] + b.points[w]);
            pieces.push_back(hullOf(cloud, 1));
        }
    std::vector<bool> corner(a.points.size(), false);
    for (const auto& t : a.tris)
        for (uint32_t v : t) corner[v] = true;
    for (size_t v = 0; v < a.points.size(); ++v)
        if (corner[v]) pieces.push_back(moved(b, a.points[v], 1));
    return pieces;
}

// The union of the pieces as a tree that joins near neighbours first: the pieces are halved
// at the median of their centres along the widest spread, each half joined on its own, down to
// single pieces (the engine's batch union settles fewer of these pieces).
TaggedMesh unionNearFirst(std::vector<TaggedMesh> pieces, int depth = 0) {
    if (pieces.size() == 1) return std::move(pieces[0]);
    std::vector<Vec3> centre(pieces.size());
    Vec3 lo{INFINITY, INFINITY, INFINITY}, hi = -lo;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto [l, h] = bounds(pieces[i].points);
        centre[i] = (l + h) / 2;
        lo = min(lo, centre[i]), hi = max(hi, centre[i]);
    }
    const Vec3 spread = hi - lo;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t i, size_t j) { return std::pair(centre[i][axis], i) < std::pair(centre[j][axis], j); });
    std::vector<TaggedMesh> first, second;
    for (size_t k = 0; k < order.size(); ++k)
        (k < order.size() / 2 ? first : second).push_back(std::move(pieces[order[k]]));
    // The halves are independent: the upper levels run them side by side.
    TaggedMesh left, right;
    parallelInvoke(
        depth < 3, [&] { left = unionNearFirst(std::move(first), depth + 1); },
        [&] { right = unionNearFirst(std::move(second), depth + 1); });
    // A union ranks no better than the unions it joins: a flaw in one is in the whole.
    TaggedMesh joined = booleanMeshes(left, right, BooleanKind::add);
    joined.rank = std::max({joined.rank, left.rank, right.rank});
    return joined;
}

// Grows every piece about its centre by its own tiny amount (`amount` times b's reach `reach`
// or up to twice that), which breaks exact coincidences between the pieces and with a.
void jitter(std::vector<TaggedMesh>& pieces, double amount, double reach) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto [lo, hi] = bounds(pieces[i].points);
        const Vec3 centre = (lo + hi) / 2;
        const double size = length(hi - lo) / 2;
        if (size == 0) continue;
        const double grow = 1 + amount * reach * (1 + std::fmod(double(i) * 0.6180339887498949, 1.0)) / size;
        for (Vec3& p : pieces[i].points) p = centre + (p - centre) * grow;
        pieces[i].knownVolume.reset();
    }
}

// The difference of a convex a by a convex b read off a's face planes: x + b lies in a exactly
// when x keeps n · x ≤ d − (b's reach along n) for every plane n · y ≤ d of a. The halfspaces are
// intersected through their duals about a point c inside the result: the halfspace
// n · (x − c) ≤ s is the point n / s, the hull of those points has one facet per corner of the
// result and one vertex per face. Nothing when c is not safely inside (a result that is empty or
// thin) or the construction does not come out closed: the general road settles those.
std::optional<TaggedMesh> convexErosion(const TaggedMesh& a, const TaggedMesh& b) {
    const auto [low, high] = bounds(a.points);
    const double scale = length(high - low);
    const Vec3 c = centroid(a.points) - centroid(b.points);
    // One plane per flat face: triangles joined across edges where they lie in one plane, so that
    // a face split into triangles gives one dual point, not a cluster the hull would slice.
    const size_t n = a.tris.size();
    const std::vector<uint32_t> twin = twins(a);
    std::vector<uint32_t> group(n);
    std::iota(group.begin(), group.end(), 0u);
    auto root = [](std::vector<uint32_t>& parent, uint32_t t) {
        while (parent[t] != t) t = parent[t] = parent[parent[t]];
        return t;
    };
    for (uint32_t t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t u = twin[3 * t + k];
            const Vec3 nt = triangleNormal(a, a.tris[t]), nu = triangleNormal(a, a.tris[u]);
            if (dot(nt, nu) > 0 && length(cross(nt, nu)) <= erosionMargin * length(nt) * length(nu))
                group[root(group, t)] = root(group, u);
        }
    std::vector<Vec3> normal(n);
    for (uint32_t t = 0; t < n; ++t) normal[root(group, t)] += triangleNormal(a, a.tris[t]);
    std::vector<double> offset(n, -INFINITY);
    for (uint32_t t = 0; t < n; ++t) {
        const uint32_t g = root(group, t);
        if (length(normal[g]) == 0) continue;
        for (uint32_t v : a.tris[t]) offset[g] = std::max(offset[g], dot(normalize(normal[g]), a.points[v] - c));
    }
    std::vector<Vec3> duals;
    for (uint32_t g = 0; g < n; ++g) {
        if (group[g] != g || length(normal[g]) == 0) continue;
        const Vec3 u = normalize(normal[g]);
        double reach = -INFINITY;
        for (const Vec3& p : b.points) reach = std::max(reach, dot(u, p));
        const double slack = offset[g] - reach;
        if (!(slack > erosionMargin * scale)) return std::nullopt;
        duals.push_back(u / slack);
    }
    GeoMeshOut* raw = nullptr;
    if (geo_hull(reinterpret_cast<const double*>(duals.data()), uint32_t(duals.size()), &raw, nullptr) != 0)
        return std::nullopt;
    const MeshOutPtr hull(raw);
    // The hull numbers only the points it keeps; everything below is keyed by the dual points'
    // numbers instead.
    std::map<std::array<double, 3>, uint32_t> dualOf;
    for (uint32_t i = 0; i < duals.size(); ++i) dualOf.emplace(std::array{duals[i].x, duals[i].y, duals[i].z}, i);
    std::vector<uint32_t> plane(hull->vertCount), hullVertex(duals.size(), UINT32_MAX);
    for (uint32_t v = 0; v < hull->vertCount; ++v) {
        const auto it = dualOf.find({hull->xyz[3 * v], hull->xyz[3 * v + 1], hull->xyz[3 * v + 2]});
        if (it == dualOf.end()) return std::nullopt;
        plane[v] = it->second, hullVertex[it->second] = v;
    }
    // One corner of the result per hull facet; facets in one plane meet in one corner, so corners
    // of neighbouring facets that come out (all but) equal are merged.
    const uint32_t facets = hull->triCount;
    std::vector<Vec3> estimate(facets);
    std::unordered_map<uint64_t, uint32_t> facetOf; // directed hull edge -> its facet
    std::vector<uint32_t> firstFacet(hull->vertCount, UINT32_MAX);
    auto key = [](uint32_t from, uint32_t to) { return uint64_t(from) << 32 | to; };
    for (uint32_t t = 0; t < facets; ++t) {
        const uint32_t* f = hull->tris + 3 * t;
        const Vec3 q0 = duals[plane[f[0]]], q1 = duals[plane[f[1]]], q2 = duals[plane[f[2]]];
        const Vec3 facetNormal = cross(q1 - q0, q2 - q0);
        const double k = dot(facetNormal, q0);
        if (!(k > 0)) return std::nullopt;
        estimate[t] = facetNormal / k;
        for (int i = 0; i < 3; ++i) {
            facetOf[key(f[i], f[(i + 1) % 3])] = t;
            if (firstFacet[f[i]] == UINT32_MAX) firstFacet[f[i]] = t;
        }
    }
    std::vector<uint32_t> merged(facets);
    std::iota(merged.begin(), merged.end(), 0u);
    for (const auto& [edge, t] : facetOf) {
        const auto other = facetOf.find(key(uint32_t(edge), uint32_t(edge >> 32)));
        if (other == facetOf.end()) return std::nullopt;
        if (distance(estimate[t], estimate[other->second]) <= erosionMargin * scale)
            merged[root(merged, t)] = root(merged, other->second);
    }
    // Each corner is known by the planes that meet there and placed by all of them at once
    // (least squares of q · m = 1), whichever facets the hull happened to make.
    std::vector<std::vector<uint32_t>> planesAt(facets);
    for (uint32_t t = 0; t < facets; ++t)
        for (int i = 0; i < 3; ++i) planesAt[root(merged, t)].push_back(plane[hull->tris[3 * t + i]]);
    std::map<std::vector<uint32_t>, uint32_t> cornerOf; // numbered in the order of their planes
    std::vector<uint32_t> cornerOfFacet(facets);
    for (uint32_t t = 0; t < facets; ++t) {
        if (root(merged, t) != t) continue;
        auto& planes = planesAt[t];
        std::sort(planes.begin(), planes.end());
        planes.erase(std::unique(planes.begin(), planes.end()), planes.end());
        cornerOf.emplace(planes, 0);
    }
    std::vector<Vec3> corners;
    for (auto& [planes, number] : cornerOf) {
        Mat3 m{{Vec3{}, Vec3{}, Vec3{}}};
        Vec3 rhs;
        for (const uint32_t i : planes) {
            for (int j = 0; j < 3; ++j) m.col[j] += duals[i] * duals[i][j];
            rhs += duals[i];
        }
        if (!(std::fabs(m.determinant()) > 0)) return std::nullopt;
        number = uint32_t(corners.size());
        corners.push_back(c + m.inverse() * rhs);
    }
    for (uint32_t t = 0; t < facets; ++t) cornerOfFacet[t] = cornerOf.at(planesAt[root(merged, t)]);
    // Each hull vertex is a face of the result, taken in the order of the dual points: its facets
    // walked round it give the face's corners, every face turning the same way, so the result is
    // wound outwards or wholly inside out. A ring starts at its lowest-numbered corner.
    TaggedMesh m;
    std::vector<uint32_t> index(corners.size(), UINT32_MAX);
    std::vector<uint32_t> ring;
    for (uint32_t i = 0; i < duals.size(); ++i) {
        const uint32_t v = hullVertex[i];
        if (v == UINT32_MAX || firstFacet[v] == UINT32_MAX) continue;
        ring.clear();
        uint32_t t = firstFacet[v], steps = 0;
        do {
            const uint32_t* f = hull->tris + 3 * t;
            const int at = f[0] == v ? 0 : f[1] == v ? 1 : 2;
            if (ring.empty() || ring.back() != cornerOfFacet[t]) ring.push_back(cornerOfFacet[t]);
            const auto next = facetOf.find(key(v, f[(at + 2) % 3]));
            if (next == facetOf.end() || ++steps > facets) return std::nullopt;
            t = next->second;
        } while (t != firstFacet[v]);
        while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
        if (ring.size() < 3) continue;
        std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end()), ring.end());
        for (uint32_t& r : ring) {
            if (index[r] == UINT32_MAX) index[r] = uint32_t(m.points.size()), m.points.push_back(corners[r]);
        }
        for (size_t j = 1; j + 1 < ring.size(); ++j)
            m.tris.push_back({index[ring[0]], index[ring[j]], index[ring[j + 1]]});
    }
    if (meshVolume(m) < 0)
        for (auto& t : m.tris) std::swap(t[1], t[2]);
    m.origin.assign(m.tris.size(), 1);
    m.faceIDs.assign(m.tris.size(), noFace);
    const GeoMeshIn in{reinterpret_cast<const double*>(m.points.data()), uint32_t(m.points.size()),
                       reinterpret_cast<const uint32_t*>(m.tris.data()), uint32_t(m.tris.size()), nullptr};
    if (geo_check(&in, nullptr) != 0) return std::nullopt;
    return m;
}

TaggedMesh minkowski(const TaggedMesh& a, const TaggedMesh& b, bool sum) {
    if (a.tris.empty() || b.tris.empty()) return sum ? TaggedMesh{} : a;
    // A reference point r of b: the origin when b holds it, so that a keeps its place. The
    // prisms of a convex b need it strictly inside, else they would miss a's own faces.
    const bool convex = isConvex(b);
    const Vec3 r = convex ? (holdsOriginInside(b) ? Vec3{} : centroid(b.points))
                          : (containsOrigin(b) ? Vec3{} : b.points[b.tris[0][0]]);
    if (!sum && convex && isConvex(a))
        if (auto eroded = convexErosion(a, b)) return std::move(*eroded);
    TaggedMesh b0 = b;
    for (auto& p : b0.points) p = sum ? p - r : r - p;
    if (!sum) // reflected through r: turned inside out, so turn the triangles back
        for (auto& t : b0.tris) std::swap(t[1], t[2]);
    double reach = 0;
    for (const Vec3& p : b0.points) reach = std::max(reach, length(p));
    // The exact pieces first. When the engine cannot settle how they meet, each piece grows by
    // its own tiny amount, which breaks the coincidences at the price of that much more reach.
    const double amounts[] = {0, 1e-7, 1e-5};
    for (double amount : amounts) {
        try {
            std::vector<TaggedMesh> pieces = convex ? convexSweeps(a, b0, sum) : pairSweeps(a, b0);
            if (amount > 0) jitter(pieces, amount, reach);
            if (sum) pieces.push_back(a);
            TaggedMesh result = unionNearFirst(std::move(pieces));
            if (!sum) {
                const ResultRank sweep = result.rank;
                result = booleanMeshes(a, result, BooleanKind::subtract);
                result.rank = std::max(result.rank, sweep);
            }
            for (auto& p : result.points) p += sum ? r : -r;
            return result;
        } catch (const GeoFailure&) {
            if (amount == amounts[std::size(amounts) - 1]) throw;
        }
    }
    return {};
}

} // namespace
} // namespace TolvaKernel::geo

using namespace TolvaKernel::geo;

namespace TolvaKernel::geo {

int rankedMinkowski(const GeoMeshIn* a, const GeoMeshIn* b, int sum, GeoMeshOut** out, char* err, ResultRank* rank) {
    return guarded(err, [&] {
        if (!out) throw GeoFailure("The geometry kernel failed");
        const TaggedMesh ma = taggedMesh(a, 0), mb = taggedMesh(b, 1);
        const TaggedMesh r = minkowski(ma, mb, sum != 0);
        *out = meshOut(r);
        if (rank) *rank = r.rank;
    });
}

} // namespace TolvaKernel::geo

extern "C" int geo_minkowski(const GeoMeshIn* a, const GeoMeshIn* b, int sum, GeoMeshOut** out, char* err) {
    return rankedMinkowski(a, b, sum, out, err, nullptr);
}
