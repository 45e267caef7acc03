// One run of the engine: the operands' regions and vertex normals, the decisions D, the crossings,
// the windings and the faces of the result.
#include "kernel/geo/engine/EngineInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/HugePagesInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/engine/LoopTriangulation.h"
#include "kernel/geo/engine/Motion.h"
#include "kernel/geo/engine/PairTableInternal.h"
#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace TolvaKernel::geo {

namespace {

// Points or triangles per range of a box handed to a thread.
constexpr size_t boxRange = 16384;

// The box of what `add(i, box)` adds for every i in [0, count), made in ranges on threads where
// there are several: boxes join exactly, so it is the same however many threads.
template <class Add>
Box boxOver(size_t count, Add&& add) {
    Box box;
    if (count <= boxRange) { // one range: no list of boxes to join
        for (size_t i = 0; i < count; ++i) add(i, box);
        return box;
    }
    std::vector<Box> boxes((count + boxRange - 1) / boxRange);
    parallelChunks(count, boxRange, [&](size_t begin, size_t end) {
        Box& b = boxes[begin / boxRange];
        for (size_t i = begin; i < end; ++i) add(i, b);
    });
    for (const Box& b : boxes) box.add(b);
    return box;
}

} // namespace

// The box of all of a mesh's points.
Box boxOf(const TaggedMesh& m) {
    return boxOver(m.points.size(), [&](size_t i, Box& b) { b.add(m.points[i]); });
}

// The box of the points a mesh's triangles use.
Box triangleBox(const TaggedMesh& m) {
    return boxOver(m.tris.size(), [&](size_t t, Box& b) {
        for (uint32_t v : m.tris[t]) b.add(m.points[v]);
    });
}

// The points of the triangles whose boxes meet `box` in pieces of the mesh that have none of the
// `fresh` points: pieces of an operand that nothing cut. Whether there are any.
bool uncutPointsIn(const TaggedMesh& m, const std::vector<bool>& fresh, const Box& box, std::vector<bool>& points) {
    SmallestRootSets<uint32_t> pieces = piecesOf(m);
    std::vector<bool> cut(m.points.size(), false);
    for (uint32_t v = 0; v < m.points.size(); ++v)
        if (fresh[v]) cut[pieces.find(v)] = true;
    points.assign(m.points.size(), false);
    bool any = false;
    for (const auto& t : m.tris) {
        if (cut[pieces.find(t[0])]) continue;
        Box b;
        for (uint32_t v : t) b.add(m.points[v]);
        if (b.overlaps(box))
            for (uint32_t v : t) points[v] = any = true;
    }
    return any;
}

// The largest coordinate in the two boxes: rounding errors scale with it.
double largestCoordinate(const Box& a, const Box& b) {
    double size = 0;
    for (const Box& x : {a, b})
        if (!x.empty())
            for (int k = 0; k < 3; ++k) size = std::max({size, std::fabs(x.lo[k]), std::fabs(x.hi[k])});
    return size;
}

// A hash of a place in space: points at one place hash alike. Tables take its lowest bits, so it
// ends by mixing every bit into those (the finish of MurmurHash3's 64-bit hash): without, the rims
// of a pattern of holes fell on a tenth of a table's slots.
uint64_t placeHash(const Vec3& p) {
    uint64_t h = 0;
    for (int k = 0; k < 3; ++k) {
        const double x = p[k] + 0.0; // -0 and 0 are one place
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
    }
    h ^= h >> 33, h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33, h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

namespace {

// Triangles or points per range of work handed to a thread, where each takes a few operations.
constexpr size_t itemRange = 16384;
// Room made in a table of the crossing search's answers for each edge searched: a table grown
// as it fills costs more than a larger one made at once.
constexpr size_t answersPerEdge = 4;

// The part of an operand the boolean looks at: the triangles that meet `reach` (the other
// operand's box grown by far more than rounding) or, for a `column`, the column above it up to
// the top of the operand's box `own`; with their points, both numbered in their order. The other
// triangles lie outside the other operand, so their points wind 0 about it and they go into the
// result whole or not at all, as they are. Triangles are tested themselves, not by their boxes: a
// face cut around many holes is long thin triangles whose boxes span far more than they do.
struct Region {
    std::vector<uint32_t> tris;    // ascending
    std::vector<uint32_t> points;  // ascending; every point of the mesh where all triangles are in
    std::vector<uint32_t> localOf; // a point's place in `points`, or UINT32_MAX
    std::vector<bool> outside;     // the point (of `points`) lies outside `reach`

    Region(const TaggedMesh& m, const Box& reach, const Box& own, bool column) {
        // Capacity never written takes no memory.
        tris.reserve(m.tris.size()), points.reserve(m.points.size());
        std::vector<uint8_t> meets(m.tris.size()); // bytes, not bits: ranges on threads write their own
        // A ray cast upwards from a point in `reach` meets only triangles in the column above it.
        Box select = reach;
        if (column) select.hi.z = std::max(reach.hi.z, own.hi.z);
        parallelChunks(m.tris.size(), itemRange, [&](size_t begin, size_t end) {
            for (size_t t = begin; t < end; ++t)
                meets[t] = select.meetsTriangle(m.points[m.tris[t][0]], m.points[m.tris[t][1]], m.points[m.tris[t][2]]);
        });
        for (uint32_t t = 0; t < m.tris.size(); ++t)
            if (meets[t]) tris.push_back(t);
        localOf.assign(m.points.size(), UINT32_MAX);
        const bool whole = tris.size() == m.tris.size();
        if (!whole)
            for (uint32_t t : tris)
                for (uint32_t v : m.tris[t]) localOf[v] = 0;
        for (uint32_t v = 0; v < m.points.size(); ++v)
            if (whole || localOf[v] != UINT32_MAX) localOf[v] = uint32_t(points.size()), points.push_back(v);
        outside.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) outside[i] = !reach.contains(m.points[points[i]]);
    }
    bool whole(const TaggedMesh& m) const { return tris.size() == m.tris.size(); }
    // Whether a piece of the mesh lies wholly within `reach`: the windings of its points then come
    // from a ray cast through the triangles of the other operand above them.
    bool enclosesPiece(const TaggedMesh& m) const {
        SmallestRootSets<uint32_t> pieces = joinedByTriangles(points.size(), tris.size(), [&](size_t i) {
            const auto& tr = m.tris[tris[i]];
            return std::array{localOf[tr[0]], localOf[tr[1]], localOf[tr[2]]};
        });
        std::vector<bool> reaches(points.size(), false), used(points.size(), false);
        for (uint32_t t : tris)
            for (uint32_t v : m.tris[t]) used[localOf[v]] = true;
        for (uint32_t i = 0; i < points.size(); ++i)
            if (outside[i]) reaches[pieces.find(i)] = true;
        for (uint32_t i = 0; i < points.size(); ++i)
            if (used[i] && !reaches[pieces.find(i)]) return true;
        return false;
    }
};

// One operand prepared for the boolean: the triangles of its region (see Region) with their
// undirected edges, and for the operand that moves (P), the normals that set the direction of its
// symbolic perturbation.
struct Operand {
    const TaggedMesh& whole;
    std::unique_ptr<TaggedMesh> part;              // the region's triangles, where they are not all
    const TaggedMesh& m;                           // the region's triangles: `part`, or `whole` itself
    std::vector<uint32_t> wholeTri, wholeVert;     // m's triangles and points in `whole`
    std::vector<bool> outside;                     // the point lies outside the other operand's box: it winds 0
    Box box;                                       // the box of `whole`'s triangles
    LargeVector<std::array<uint32_t, 3>> triEdge;  // edge of side i (tri[i] -> tri[i + 1])
    LargeVector<std::array<uint32_t, 2>> edgeVert; // (u, v) with u < v
    LargeVector<std::array<uint32_t, 2>> edgeTri;  // [0] runs u -> v, [1] runs v -> u; UINT32_MAX outside a region
    std::unique_ptr<Motion> motion;                // P's only: Q does not move
    LargeVector<Vec3> triNormal;                   // unnormalised (twice the area)
    LargeVector<Box> triBox;
    std::vector<uint8_t> upright;  // the triangle's shadow has no area (bytes: ranges on threads write their own)
    std::vector<uint32_t> localOf; // a point's place among m's points, or UINT32_MAX; taken by the vertex normals

    // The region and its copy (partOf); its edges and normals are made by the jobs of addWork.
    Operand(const TaggedMesh& mesh, Region region, std::unique_ptr<TaggedMesh> copy, const Box& wholeBox)
        : whole(mesh), part(std::move(copy)), m(part ? *part : mesh), wholeTri(std::move(region.tris)),
          wholeVert(std::move(region.points)), outside(std::move(region.outside)), box(wholeBox),
          localOf(std::move(region.localOf)) {}

    // The edges and the triangles' normals and boxes: jobs that need nothing of each other (nor
    // of the other operand's).
    void addWork(std::vector<std::function<void()>>& jobs) {
        jobs.push_back([this] { findEdges(); });
        jobs.push_back([this] {
            const size_t nt = m.tris.size();
            triNormal.resize(nt), triBox.resize(nt), upright.resize(nt);
            parallelChunks(nt, itemRange, [&](size_t begin, size_t end) {
                for (size_t t = begin; t < end; ++t) {
                    const auto& tr = m.tris[t];
                    const Vec3 &a = m.points[tr[0]], &b = m.points[tr[1]], &c = m.points[tr[2]];
                    triNormal[t] = cross(b - a, c - a);
                    triBox[t].add(a), triBox[t].add(b), triBox[t].add(c);
                    upright[t] = orient2d(a, b, c, 0, 1) == 0;
                }
            });
        });
    }
    // The motion of the operand that moves, made once the operand is in place: it reads the
    // region's points as decisions ask for it.
    void findMotion() { motion = std::make_unique<Motion>(whole, wholeVert, outside, std::move(localOf)); }
    // Whether triangle t runs along edge e in its canonical direction (low index to high).
    bool forward(uint32_t e, uint32_t t) const { return edgeTri[e][0] == t; }
    // The region's triangles and points, where they are not all of the mesh, copied.
    static std::unique_ptr<TaggedMesh> partOf(const TaggedMesh& mesh, const Region& r) {
        if (r.whole(mesh)) return nullptr;
        // Copied in ranges on threads.
        auto p = std::make_unique<TaggedMesh>();
        p->points.resize(r.points.size());
        parallelChunks(r.points.size(), itemRange, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) p->points[i] = mesh.points[r.points[i]];
        });
        p->tris.resize(r.tris.size()), p->origin.resize(r.tris.size()), p->faceIDs.resize(r.tris.size());
        parallelChunks(r.tris.size(), itemRange, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const uint32_t t = r.tris[i];
                const auto& tr = mesh.tris[t];
                p->tris[i] = {r.localOf[tr[0]], r.localOf[tr[1]], r.localOf[tr[2]]};
                p->origin[i] = mesh.origin[t], p->faceIDs[i] = mesh.faceIDs[t];
            }
        });
        return p;
    }

private:
    // The undirected edges of m's triangles, each side's edge and each edge's triangles; on a
    // large mesh in ranges of the points on threads, each range's edges numbered after those of
    // the ranges before it (on one thread, the ranges' extra passes would only cost).
    void findEdges() {
        const size_t nt = m.tris.size(), threads = hardwareThreads(), ranges = threads > 1 ? edgeRangesOf(3 * nt) : 1;
        triEdge.resize(nt);
        // A cache line each: the ranges' threads write their lists' ends at every edge.
        struct alignas(64) Found {
            LargeVector<std::array<uint32_t, 2>> vert, tri;
            bool paired = false; // the last edge has both its sides
        };
        std::vector<Found> found(ranges);
        // At most an edge per side; capacity never written takes no memory.
        if (ranges == 1) found[0].vert.reserve(3 * nt), found[0].tri.reserve(3 * nt);
        forEachSideByEdgeInRanges(
            3 * nt, m.points.size(), ranges, threads, [&](size_t c) { return m.tris[c / 3][c % 3]; },
            [&](size_t r, uint32_t u, uint32_t v, uint32_t s) {
                Found& f = found[r];
                // A side whose partner lies outside the region has none here (and is never crossed).
                // Compared by element: an array compared whole is a call to memcmp, for every side.
                if (f.paired || f.vert.empty() || f.vert.back()[0] != u || f.vert.back()[1] != v) {
                    f.vert.push_back({u, v});
                    f.tri.push_back({UINT32_MAX, UINT32_MAX});
                    f.paired = false;
                } else {
                    f.paired = true;
                }
                const uint32_t t = s / 3, i = s % 3;
                triEdge[t][i] = uint32_t(f.vert.size() - 1);
                f.tri.back()[m.tris[t][i] < m.tris[t][(i + 1) % 3] ? 0 : 1] = t;
            });
        if (ranges == 1) {
            edgeVert = std::move(found[0].vert), edgeTri = std::move(found[0].tri);
            return;
        }
        std::vector<uint32_t> before(ranges + 1, 0);
        for (size_t r = 0; r < ranges; ++r) before[r + 1] = before[r] + uint32_t(found[r].vert.size());
        edgeVert.resize(before[ranges]), edgeTri.resize(before[ranges]);
        parallelFor(ranges, threads, [&](size_t r) {
            std::copy(found[r].vert.begin(), found[r].vert.end(), edgeVert.begin() + before[r]);
            std::copy(found[r].tri.begin(), found[r].tri.end(), edgeTri.begin() + before[r]);
        });
        const size_t points = m.points.size();
        parallelFor(ranges, threads, [&](size_t r) {
            for (size_t t = nt * r / ranges; t < nt * (r + 1) / ranges; ++t)
                for (int i = 0; i < 3; ++i) {
                    const uint32_t lo = std::min(m.tris[t][i], m.tris[t][(i + 1) % 3]);
                    triEdge[t][i] += before[edgeRangeOf(lo, ranges, points)];
                }
        });
    }
};

// The primitive decisions. P is moved by an infinitesimal: first along `expand` times its vertex
// normals (points on an edge or face move by the interpolated direction), then, where that motion
// leaves a tie, along a fixed generic direction. A tie of an exact predicate is settled by the sign
// of its first-order change under that motion, so the decisions below are those of one perturbed
// configuration, and each is evaluated once per pair of elements.
struct Decisions {
    const Operand& P;
    const Operand& Q;
    double expand;
    double snap = 0; // heights and distances within this are near ties
    NearTies nearTies = NearTies::settled;
    // Beyond this distance from a plane or a shadow, no decision is near a tie: far above
    // rounding, and above the snap by more than the steepest planes that snap heights need (see
    // snapLimit).
    double apart = 0;
    mutable std::atomic<bool> snapped{false}; // a near tie went (or, watched, would go) against the exact sign
    mutable std::atomic<bool> tied{false};    // a point lay on a plane, up to snap: faces may coincide
    mutable std::atomic<bool> grazed{false};  // an edge met a triangle at a tiny angle: its point is ill-conditioned
    // Written once only: the threads share it.
    void markTied() const {
        if (!tied.load(std::memory_order_relaxed)) tied.store(true, std::memory_order_relaxed);
    }

    // Heights within snap of a plane (or of the line an edge crosses, for the plane through both
    // edges) are ties, where the plane is seen well from above: near upright ones are left exact,
    // since there the sideways decisions of the shadows already say which side a point is on.
    double snapLimit(const Vec3& normal) const {
        const double l = lengthSquared(normal);
        return snap != 0 && normal.z * normal.z >= tolerance::snapSteepness * l ? snap * std::sqrt(l) : 0;
    }
    // Sign of det[q1 - q0, r1 - r0, s1 - s0], a height over the plane of the given normal times
    // its length; `near` tells whether it lies within the snap limit.
    int height(const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1, const Vec3& s0, const Vec3& s1,
               const Vec3& normal, bool& near) const {
        near = false;
        const int exact = det3(q0, q1, r0, r1, s0, s1);
        if (exact == 0) markTied();
        if (exact == 0 || snap == 0) return exact;
        // Far from the limit (the usual case, told by the plain value without square roots) the
        // exact sign stands alone.
        const Vec3 a = q1 - q0, b = r1 - r0, c = s1 - s0;
        const double plain = det(a, b, c),
                     error = tolerance::determinantRounding * lengthSquared(a) * lengthSquared(b) * lengthSquared(c);
        if (plain * plain > 4 * (snap * snap * lengthSquared(normal) + error)) return exact;
        // Near an upright plane the height is no near tie, but faces may still coincide there.
        const double value = std::fabs(det3Value(q0, q1, r0, r1, s0, s1)), limit = snapLimit(normal);
        near = limit > 0 && value <= limit;
        if (value <= snap * std::sqrt(lengthSquared(normal))) markTied();
        return exact;
    }
    // A point in the plane of an upright triangle is placed by the sideways decisions of the
    // shadows, which mark no tie; the faces may still coincide.
    void markInPlane(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& x) const {
        if (det3(a, b, a, c, a, x) == 0) markTied();
    }
    // The decision for an exact sign: the motion's where it is a tie, or a near one that is
    // settled. Where the motion goes against the exact sign of a near tie, the attempt is marked
    // as snapped: settled, its decisions differ from the exact ones; watched, a run settling near
    // ties would differ.
    template <class F>
    int settle(int exact, bool near, F&& motion) const {
        if (exact != 0 && !near) return exact;
        const int m = motion();
        if (exact == 0) return m;
        if (m != exact) snapped = true;
        return nearTies == NearTies::settled ? m : exact;
    }

    // Side of x against the line a -> b in the shadow (the sign of orient2d), and whether x lies
    // within snap of that line in space: then its shadow counts as on the line's, as its heights
    // over the planes through the line count as ties.
    int shadowSide(const Vec3& x, const Vec3& a, const Vec3& b, bool& near) const {
        near = false;
        const Vec3 e = b - a, r = x - a;
        // Far from the line in the shadow (the usual case) the plain sign is right.
        const double c = e.x * r.y - e.y * r.x,
                     slack = snap + tolerance::productRounding * (std::fabs(r.x) + std::fabs(r.y) + std::fabs(r.z));
        if (c * c > (e.x * e.x + e.y * e.y) * slack * slack) return sgn(c);
        const int exact = orient2d(a, b, x, 0, 1);
        const double ee = lengthSquared(e);
        near = exact != 0 && snap > 0 && ee > 0 && lengthSquared(cross(e, r)) <= snap * snap * ee;
        if (near) markTied();
        return exact;
    }

    static constexpr Vec3 drift{1, 0.7548776662466927, 0.5698402909980532};

    // What clearlyApart needs of a triangle beyond its corners and normal, worked out once for
    // all the edges that meet its box.
    struct Facet {
        // Squared heights over the plane up to these are too near to tell: `apart` and the
        // rounding, which for a sliver is large against the length of its normal, and grows with
        // the distance from the corner (added squared: (a + b)^2 <= 2a^2 + 2b^2).
        double slack, rounding;
        bool acrossX;
    };
    static bool acrossX(const Vec3& d) { return d.x != 0 && d.x * d.x <= tolerance::acrossX * lengthSquared(d); }
    Facet facet(const Operand& to, uint32_t t) const {
        const auto& tr = to.m.tris[t];
        const Vec3 &a = to.m.points[tr[0]], &b = to.m.points[tr[1]], &c = to.m.points[tr[2]], &n = to.triNormal[t];
        return {2 * apart * apart * lengthSquared(n),
                2 * tolerance::determinantRounding * (lengthSquared(b - a) * lengthSquared(c - a) + lengthSquared(n)),
                acrossX(b - a) || acrossX(c - b) || acrossX(a - c)};
    }
    // Whether the segment x0-x1 (an edge; `edgeAcrossX` if it runs almost across x) certainly
    // neither crosses triangle t of `to` (f: its facet) nor meets a tie with it, so that their
    // decision, 0, can be left out: the segment lies beyond the triangle's plane, or its shadow
    // apart from the triangle's, by `apart`. Some ties are met all the same: shadows on one line
    // (see crossing11) and points in the plane of an upright triangle (see vertexTriPQ). With the
    // snap, a near tie with an edge's line can lie beyond the edge's ends, where the other element
    // is far from the edge itself; only an edge running almost across x reaches such a tie (by the
    // x-spans that shadowSide is asked within).
    bool clearlyApart(const Vec3& x0, const Vec3& x1, bool edgeAcrossX, const Operand& to, uint32_t t,
                      const Facet& f) const {
        if (snap > 0 && (edgeAcrossX || f.acrossX)) return false;
        const auto& tr = to.m.tris[t];
        const Vec3 c[3] = {to.m.points[tr[0]], to.m.points[tr[1]], to.m.points[tr[2]]};
        const Vec3& n = to.triNormal[t];
        const double h0 = dot(n, x0 - c[0]), h1 = dot(n, x1 - c[0]), l0 = lengthSquared(x0 - c[0]),
                     l1 = lengthSquared(x1 - c[0]);
        if ((h0 > 0) == (h1 > 0) && h0 * h0 > f.slack + f.rounding * l0 && h1 * h1 > f.slack + f.rounding * l1 &&
            !shadowsOnOneLine(x0, x1, c))
            return true;
        // Both ends certainly off the plane of an upright triangle.
        return (!to.upright[t] || (h0 * h0 > f.rounding * l0 && h1 * h1 > f.rounding * l1)) &&
               shadowsApart(x0, x1, c, apart);
    }
    static double side(const Vec3& a, const Vec3& b, const Vec3& p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }
    // Whether the shadows of segment x0-x1 and triangle c lie apart by more than `gap`, along the
    // normal of one of their sides (distances compared squared).
    static bool shadowsApart(const Vec3& x0, const Vec3& x1, const Vec3 (&c)[3], double gap) {
        auto beyond = [gap](double w, double dx, double dy) {
            return w > 0 && w * w > gap * gap * (dx * dx + dy * dy);
        };
        for (int i = 0; i < 3; ++i) {
            const Vec3 &a = c[i], &b = c[(i + 1) % 3];
            const double o = side(a, b, c[(i + 2) % 3]), s0 = side(a, b, x0), s1 = side(a, b, x1);
            const double dx = b.x - a.x, dy = b.y - a.y, lo = std::min(0.0, o), hi = std::max(0.0, o);
            if ((beyond(lo - s0, dx, dy) && beyond(lo - s1, dx, dy)) ||
                (beyond(s0 - hi, dx, dy) && beyond(s1 - hi, dx, dy)))
                return true;
        }
        const double dx = x1.x - x0.x, dy = x1.y - x0.y;
        const double s[3] = {side(x0, x1, c[0]), side(x0, x1, c[1]), side(x0, x1, c[2])};
        return (beyond(s[0], dx, dy) && beyond(s[1], dx, dy) && beyond(s[2], dx, dy)) ||
               (beyond(-s[0], dx, dy) && beyond(-s[1], dx, dy) && beyond(-s[2], dx, dy));
    }
    // Whether the shadow of segment x0-x1 and that of a side of triangle c may lie on one line
    // (a shadow that is a point on the other's line included): a crossing counted there ties.
    // Told within rounding; shadows that are certainly not parallel, or parallel on lines
    // certainly apart, meet no tie.
    static bool shadowsOnOneLine(const Vec3& x0, const Vec3& x1, const Vec3 (&c)[3]) {
        auto mayBeZero = [](double px, double py, double qx, double qy) {
            return std::fabs(px * qy - py * qx) <=
                   tolerance::productRounding * (std::fabs(px * qy) + std::fabs(py * qx));
        };
        const double ex = x1.x - x0.x, ey = x1.y - x0.y;
        for (int i = 0; i < 3; ++i) {
            const Vec3 &a = c[i], &b = c[(i + 1) % 3];
            const double fx = b.x - a.x, fy = b.y - a.y;
            if (!mayBeZero(ex, ey, fx, fy)) continue;
            if (ex != 0 || ey != 0   ? mayBeZero(ex, ey, a.x - x0.x, a.y - x0.y)
                : fx != 0 || fy != 0 ? mayBeZero(fx, fy, x0.x - a.x, x0.y - a.y)
                                     : x0.x == a.x && x0.y == a.y)
                return true;
        }
        return false;
    }

    const Vec3& p(uint32_t i) const { return P.m.points[i]; }
    const Vec3& q(uint32_t i) const { return Q.m.points[i]; }
    Vec3 dir(uint32_t pv) const { return (*P.motion)(pv)*expand; }
    Vec3 dirOnEdge(uint32_t u, uint32_t v, double s) const { return dir(u) * (1 - s) + dir(v) * s; }
    // The motion of the plane of P triangle t at x, a point of that plane: its corners' motion
    // weighed by where x lies in the plane (outside the triangle too).
    Vec3 faceMotion(uint32_t t, const Vec3& x) const {
        const auto& tr = P.m.tris[t];
        const Vec3 &a = p(tr[0]), &b = p(tr[1]), &c = p(tr[2]);
        const Vec3& n = P.triNormal[t];
        const double nn = lengthSquared(n);
        const double l1 = nn > 0 ? dot(cross(x - a, c - a), n) / nn : 1.0 / 3;
        const double l2 = nn > 0 ? dot(cross(b - a, x - a), n) / nn : 1.0 / 3;
        return dir(tr[0]) * (1 - l1 - l2) + dir(tr[1]) * l1 + dir(tr[2]) * l2;
    }
    static int sgn(double x) { return (x > 0) - (x < 0); }
    // Sign of a linear form of the motion: the normal motion decides unless it is neutral.
    template <class F>
    static int firstOrder(const Vec3& d, F&& form) {
        const int s = sgn(form(d));
        return s != 0 ? s : sgn(form(drift));
    }
    // Sign of a value expanded in the sizes of the motion: the normal motion is of order e, the
    // fixed drift of an order d with e*e*e << d << e*e. The terms are given in falling order,
    // and the first that is not zero decides.
    static int leading(std::initializer_list<double> terms) {
        for (double t : terms)
            if (t != 0) return sgn(t);
        return 0;
    }
    static double cross2(const Vec3& a, const Vec3& b) { return a.x * b.y - a.y * b.x; }
    static double det(const Vec3& a, const Vec3& b, const Vec3& c) { return dot(a, cross(b, c)); }

    // P vertex a lies at smaller x than Q vertex b.
    bool xLess(uint32_t a, uint32_t b) const {
        const double pa = p(a).x, qb = q(b).x;
        if (pa < qb - snap || pa > qb + snap) [[likely]]
            return pa < qb;
        return xLessNear(a, b);
    }
    // Out of line: rarely reached, and inlined it would keep xLess from being inlined.
    [[gnu::noinline]] bool xLessNear(uint32_t a, uint32_t b) const {
        const bool near = lengthSquared(p(a) - q(b)) <= snap * snap;
        if (near) markTied();
        return settle(sgn(p(a).x - q(b).x), near,
                      [&] { return firstOrder(dir(a), [](const Vec3& d) { return d.x; }); }) < 0;
    }
    // Signed crossing of P vertex pv's +y ray with Q edge a -> b, in the xy projection.
    int rayPQ(uint32_t pv, uint32_t a, uint32_t b) const {
        const int sx = int(xLess(pv, b)) - int(xLess(pv, a));
        if (sx == 0) return 0;
        const Vec3 &A = q(a), &B = q(b);
        bool near = false;
        const int exact = shadowSide(p(pv), A, B, near);
        const int o = settle(exact, near, [&] {
            return firstOrder(dir(pv), [&](const Vec3& d) { return (B.x - A.x) * d.y - (B.y - A.y) * d.x; });
        });
        return o * (B.x > A.x ? 1 : -1) < 0 ? sx : 0;
    }
    // Signed x-crossing of P edge u -> v past Q vertex qv.
    int spanQP(uint32_t qv, uint32_t u, uint32_t v) const { return int(xLess(u, qv)) - int(xLess(v, qv)); }
    // P edge u -> v lies below Q vertex qv in y at qv's x (only asked when spanQP is not 0).
    bool edgeBelowQ(uint32_t qv, uint32_t u, uint32_t v) const {
        if (u > v) std::swap(u, v);
        const Vec3 &a = p(u), &b = p(v), &c = q(qv);
        if (a.x == b.x) {
            // Spanned only through the motion: the moved edge passes x = c.x where the x motions
            // of its ends balance, a finite way along it; the drift shifts that place along the
            // edge, which changes the height there by the edge's slope.
            const Vec3 mu = dir(u), mv = dir(v);
            const double k = mv.x - mu.x;
            const double s = k == 0 ? 0.5 : std::clamp(mu.x / -k, 0.0, 1.0);
            const double shift = k == 0 ? 0 : -drift.x / k;
            return leading({a.y + s * (b.y - a.y) - c.y, mu.y + s * (mv.y - mu.y), shift * (b.y - a.y),
                            drift.y + shift * (mv.y - mu.y)}) < 0;
        }
        bool near = false;
        const int exact = shadowSide(c, a, b, near);
        const int o = settle(exact, near, [&] {
            const double s = std::clamp((c.x - a.x) / (b.x - a.x), 0.0, 1.0);
            const Vec3 mu = dir(u), mv = dir(v);
            return leading({-cross2(b - a, dirOnEdge(u, v, s)), cross2(mu, mv), -cross2(b - a, drift)});
        });
        return o * (b.x > a.x ? 1 : -1) > 0;
    }
    int belowTermQP(uint32_t qv, uint32_t u, uint32_t v) const { // S: edge below the vertex
        const int s = spanQP(qv, u, v);
        return s != 0 && edgeBelowQ(qv, u, v) ? s : 0;
    }
    int rayQP(uint32_t qv, uint32_t u, uint32_t v) const { // Q vertex's +y ray crosses P edge
        const int s = spanQP(qv, u, v);
        return s != 0 && !edgeBelowQ(qv, u, v) ? s : 0;
    }
    // Signed crossing of P edge u -> v with Q edge a -> b in the xy projection, and whether the
    // P edge passes below the Q edge there.
    int crossing11(uint32_t u, uint32_t v, uint32_t a, uint32_t b, bool& pBelow) const {
        // Evaluated on the edges' canonical directions so that each pair is decided only once.
        if (u > v) return -crossing11(v, u, a, b, pBelow);
        if (a > b) return -crossing11(u, v, b, a, pBelow);
        const int c = rayPQ(v, a, b) - rayPQ(u, a, b) - belowTermQP(a, u, v) + belowTermQP(b, u, v);
        if (c == 0) return 0;
        const Vec3 &U = p(u), &V = p(v), &A = q(a), &B = q(b);
        static const Vec3 zero{0, 0, 0}, up{0, 0, 1};
        const Vec3 e = V - U, f = B - A;
        const int crossSign = det3(U, V, A, B, zero, up);
        int h = 0; // sign of (P edge z - Q edge z) at the crossing
        double s = 0.5;
        if (crossSign != 0) {
            const double den = e.x * f.y - e.y * f.x;
            if (den != 0) s = std::clamp(((A.x - U.x) * f.y - (A.y - U.y) * f.x) / den, 0.0, 1.0);
            bool near = false;
            const int exact = height(U, V, A, B, A, U, cross(e, f), near);
            h = settle(exact, near,
                       [&] {
                           const Vec3 mu = dir(u), mv = dir(v);
                           return leading({det(dirOnEdge(u, v, s), e, f), det(mv - mu, f, mu), det(e, f, drift)});
                       }) *
                crossSign;
        } else {
            markTied();
            // Parallel in projection, so on one line there (a Q edge standing upright projects to a
            // point and is never crossed). The moved P edge meets that line where its sideways
            // motion changes sign, and the heights are compared above that point.
            const double fl = f.x * f.x + f.y * f.y;
            const Vec3 mu = dir(u), mv = dir(v);
            const double k0 = cross2(f, mu), k1 = cross2(f, mv);
            s = k0 == k1 ? 0.5 : std::clamp(k0 / (k0 - k1), 0.0, 1.0);
            const Vec3 x = U + e * s;
            const double sf = fl > 0 ? std::clamp(((x.x - A.x) * f.x + (x.y - A.y) * f.y) / fl, 0.0, 1.0) : 0;
            // Height over the Q edge of a P point moved by d: moved along the line, it stands
            // over another point of the Q edge, whose height changes with the Q edge's slope. The
            // drift shifts the meeting place along the P edge, which changes its height by the
            // edges' difference in slope.
            auto rise = [&](const Vec3& d) { return fl > 0 ? d.z - f.z * (d.x * f.x + d.y * f.y) / fl : d.z; };
            const double shift = k0 == k1 ? 0 : -cross2(f, drift) / (k1 - k0);
            // Edges on one line in space (the same edge of two operands) meet everywhere; that
            // tie must not be left to rounding.
            const bool oneLine = orient2d(U, V, A, 0, 2) == 0 && orient2d(U, V, B, 0, 2) == 0 &&
                                 orient2d(U, V, A, 1, 2) == 0 && orient2d(U, V, B, 1, 2) == 0;
            h = leading({oneLine ? 0 : x.z - (A.z + f.z * sf), rise(dirOnEdge(u, v, s)), rise(e) * shift,
                         rise(drift) + rise(mv - mu) * shift});
        }
        pBelow = h < 0;
        return c;
    }
    // P vertex pv against Q triangle t: +-1 when pv lies below t inside its xy shadow.
    int vertexTriPQ(uint32_t pv, uint32_t t) const {
        const auto& tr = Q.m.tris[t];
        const int in = -(rayPQ(pv, tr[0], tr[1]) + rayPQ(pv, tr[1], tr[2]) + rayPQ(pv, tr[2], tr[0]));
        const Vec3 &a = q(tr[0]), &b = q(tr[1]), &c = q(tr[2]);
        if (in == 0) {
            if (Q.upright[t]) markInPlane(a, b, c, p(pv));
            return 0;
        }
        bool near = false;
        const int exact = height(a, b, a, c, a, p(pv), Q.triNormal[t], near);
        const int h = settle(
            exact, near, [&] { return firstOrder(dir(pv), [&](const Vec3& d) { return dot(d, Q.triNormal[t]); }); });
        return h * orient2d(a, b, c, 0, 1) < 0 ? in : 0;
    }
    // Q vertex qv against P triangle t: +-1 when qv lies below t inside its xy shadow.
    int vertexTriQP(uint32_t qv, uint32_t t) const {
        const auto& tr = P.m.tris[t];
        const int in = -(rayQP(qv, tr[0], tr[1]) + rayQP(qv, tr[1], tr[2]) + rayQP(qv, tr[2], tr[0]));
        const Vec3 &a = p(tr[0]), &b = p(tr[1]), &c = p(tr[2]);
        if (in == 0) {
            if (P.upright[t]) markInPlane(a, b, c, q(qv));
            return 0;
        }
        bool near = false;
        const int exact = height(a, b, a, c, a, q(qv), P.triNormal[t], near);
        const int h =
            settle(exact, near, [&] { // the face's plane moves by its corners' motion, interpolated at the vertex
                const Vec3& x = q(qv);
                if (orient2d(a, b, c, 0, 1) == 0 && orient2d(a, b, c, 1, 2) == 0 && orient2d(a, b, c, 2, 0) == 0) {
                    // A triangle on a line only gets a plane from the motion: its first-order normal.
                    const Vec3 da = dir(tr[0]), n1 = cross(dir(tr[1]) - da, c - a) + cross(b - a, dir(tr[2]) - da);
                    return sgn(dot(n1, x - a));
                }
                const Vec3& n = P.triNormal[t];
                const Vec3 ma = dir(tr[0]), mb = dir(tr[1]), mc = dir(tr[2]);
                return leading({-dot(faceMotion(t, x), n),
                                det(mb - ma, mc - ma, x - a) - det(mb - ma, c - a, ma) - det(b - a, mc - ma, ma),
                                -dot(drift, n)});
            });
        return h * orientP(t) < 0 ? in : 0;
    }
    // Orientation of P triangle t in the xy projection; a vertical one tilts with the motion.
    int orientP(uint32_t t) const {
        const auto& tr = P.m.tris[t];
        const Vec3 &a = p(tr[0]), &b = p(tr[1]), &c = p(tr[2]);
        const int o = orient2d(a, b, c, 0, 1);
        if (o != 0) return o;
        const Vec3 da = dir(tr[0]), db = dir(tr[1]) - da, dc = dir(tr[2]) - da, e = b - a, f = c - a;
        const int first = sgn(db.x * f.y - db.y * f.x + e.x * dc.y - e.y * dc.x);
        return first != 0 ? first : sgn(db.x * dc.y - db.y * dc.x);
    }
    // The answers that the tests of edges against triangles share, kept for one range of the
    // crossing search: an edge's test asks for its ends against the triangle, which every edge at
    // those ends asks again, and for its crossings with the triangle's sides in the shadow, which
    // the triangle across each side asks again. Each is a decision, evaluated once.
    class Recall {
    public:
        // Room for the answers of `edges` edges, a few each, made at the first answer: tables grown
        // as they fill cost more than the answers they save on a range of a large operand, and most
        // ranges of a large operand meet nothing.
        // `crossings`, where given, keeps the crossings of edges for several ranges in turn.
        explicit Recall(size_t edges, PairTable* crossings = nullptr)
            : room_(answersPerEdge * edges), sharedCrossings_(crossings) {}
        // A point against a triangle (vertexTriPQ or vertexTriQP).
        template <class Decide>
        int vertexTri(uint32_t v, uint32_t t, Decide&& decide) {
            PairTable& table = made(vertexTri_);
            const uint64_t key = uint64_t(v) << 32 | t;
            if (const uint32_t known = table.find(key); known != UINT32_MAX) return int(known) - offset;
            const int x = decide();
            table.set(key, uint32_t(x + offset));
            return x;
        }
        // A P edge and a Q edge (by their numbers, both canonical): crossing11 and its `pBelow`.
        template <class Decide>
        int crossing(uint32_t pEdge, uint32_t qEdge, bool& pBelow, Decide&& decide) {
            PairTable& table = sharedCrossings_ ? *sharedCrossings_ : made(crossing_);
            const uint64_t key = uint64_t(pEdge) << 32 | qEdge;
            if (const uint32_t known = table.find(key); known != UINT32_MAX) {
                pBelow = known & 1;
                return int(known >> 1) - offset;
            }
            const int c = decide(pBelow);
            table.set(key, uint32_t(c + offset) << 1 | uint32_t(pBelow));
            return c;
        }

    private:
        PairTable& made(std::optional<PairTable>& table) {
            if (!table) table.emplace(room_);
            return *table;
        }
        static constexpr int offset = 8; // above any answer's size: the numbers kept are not negative
        size_t room_;
        std::optional<PairTable> vertexTri_, crossing_;
        PairTable* sharedCrossings_;
    };
    // Signed crossing of P edge e (canonical direction) through Q triangle t: +1 entering Q.
    int edgeTriPQ(uint32_t e, uint32_t t, Recall& recall) const {
        const uint32_t u = P.edgeVert[e][0], v = P.edgeVert[e][1];
        const auto& tr = Q.m.tris[t];
        int x = recall.vertexTri(v, t, [&] { return vertexTriPQ(v, t); }) -
                recall.vertexTri(u, t, [&] { return vertexTriPQ(u, t); });
        for (int i = 0; i < 3; ++i) {
            // The side's crossing is that of its edge, run the other way where the side does.
            const uint32_t side = Q.triEdge[t][i];
            bool below = false;
            const int c = recall.crossing(
                e, side, below, [&](bool& b) { return crossing11(u, v, Q.edgeVert[side][0], Q.edgeVert[side][1], b); });
            if (below) x += tr[i] > tr[(i + 1) % 3] ? -c : c;
        }
        return x;
    }
    // Signed crossing of Q edge f (canonical direction) through P triangle t: +1 entering P.
    int edgeTriQP(uint32_t f, uint32_t t, Recall& recall) const {
        const uint32_t a = Q.edgeVert[f][0], b = Q.edgeVert[f][1];
        const auto& tr = P.m.tris[t];
        int x = recall.vertexTri(b, t, [&] { return vertexTriQP(b, t); }) -
                recall.vertexTri(a, t, [&] { return vertexTriQP(a, t); });
        for (int i = 0; i < 3; ++i) {
            const uint32_t side = P.triEdge[t][i];
            bool pBelow = false;
            const int c = recall.crossing(side, f, pBelow, [&](bool& below) {
                return crossing11(P.edgeVert[side][0], P.edgeVert[side][1], a, b, below);
            });
            if (c != 0 && !pBelow) x -= tr[i] > tr[(i + 1) % 3] ? -c : c;
        }
        return x;
    }
};

// Where an edge meets a triangle, as a parameter along the edge: where it passes the triangle's
// plane, kept within the triangle. An edge lying in the plane passes it where the perturbation
// carries its ends to either side, in proportion to their first-order offsets. `loose` tells that
// the place is ill-conditioned (the edge grazes or lies in the plane, or the triangle is flat):
// rounding may put it anywhere along the part of the edge near the triangle.
double crossingParameter(const Decisions& D, bool edgeOfP, uint32_t e, uint32_t t, bool& loose) {
    loose = true;
    const Operand &from = edgeOfP ? D.P : D.Q, &to = edgeOfP ? D.Q : D.P;
    const uint32_t iu = from.edgeVert[e][0], iv = from.edgeVert[e][1];
    const Vec3 &u = from.m.points[iu], &v = from.m.points[iv];
    const auto& tr = to.m.tris[t];
    const Vec3 &a = to.m.points[tr[0]], &b = to.m.points[tr[1]], &c = to.m.points[tr[2]];
    const Vec3& n = to.triNormal[t];
    const double longest = std::max({lengthSquared(b - a), lengthSquared(c - b), lengthSquared(a - c)});
    if (!(lengthSquared(n) > tolerance::flatTriangle * longest * longest)) {
        // A flat triangle is a segment: the crossing is where the edge comes closest to it.
        const Vec3 p0 = lengthSquared(b - a) == longest ? a : lengthSquared(c - b) == longest ? b : c;
        const Vec3 p1 = p0 == a ? b : p0 == b ? c : a;
        const Vec3 d1 = v - u, d2 = p1 - p0, r = u - p0;
        const double aa = dot(d1, d1), ee = dot(d2, d2), ff = dot(d2, r), cc = dot(d1, r), bb = dot(d1, d2);
        const double den = aa * ee - bb * bb;
        double s = den > 0 ? std::clamp((bb * ff - cc * ee) / den, 0.0, 1.0) : 0.5;
        const double tt = ee > 0 ? std::clamp((bb * s + ff) / ee, 0.0, 1.0) : 0;
        if (aa > 0) s = std::clamp(dot(p0 + d2 * tt - u, d1) / aa, 0.0, 1.0);
        D.grazed = true;
        return s;
    }
    // Accurate offsets even where the edge runs almost in the plane, so that the points of a
    // face's cuts stay on their common line and do not cross each other.
    double du = det3Value(a, b, a, c, a, u), dv = det3Value(a, b, a, c, a, v);
    // An edge within a grazing angle of the plane grazes it, unless it lies exactly in the plane:
    // that one has every point there, one off it by a rounding does not.
    const bool grazing =
        std::fabs(du - dv) <= tolerance::grazingSine * length(n) * length(v - u) && (du != 0 || dv != 0);
    if (grazing) D.grazed = true;
    const double limit = D.snapLimit(n);
    if (std::fabs(du) <= limit) du = 0;
    if (std::fabs(dv) <= limit) dv = 0;
    const bool inPlane = du == 0 && dv == 0;
    loose = grazing || inPlane;
    if (inPlane) {
        if (edgeOfP) {
            du = dot(n, D.dir(iu)), dv = dot(n, D.dir(iv));
        } else { // the triangle moves by its corners' motion interpolated at each end
            du = -dot(n, D.faceMotion(t, u)), dv = -dot(n, D.faceMotion(t, v));
        }
        // A motion along the plane keeps a part off it as large as the rounding to the vertex
        // normals' grid (half a step in each of three components): that end moves along the
        // plane, and the crossing lies at it. Read as an offset, that rounding would put the
        // point anywhere near the end, beside the point where the other cuts there meet.
        const double gridRounding = std::sqrt(3.0) / (2 * tolerance::normalGrid) * length(n);
        if (std::fabs(du) <= gridRounding) du = 0;
        if (std::fabs(dv) <= gridRounding) dv = 0;
    }
    double s = du == dv ? 0.5 : std::clamp(du / (du - dv), 0.0, 1.0);
    // The part of the edge over the triangle: inside all three of its sides. Keeping the point
    // there mends rounding. But an edge that passes through the plane (at a grazing angle too)
    // and runs along a side crosses that side anywhere by rounding noise: its point in the plane,
    // already within rounding of the triangle, stays where it is. Moved along a grazing edge, it
    // would leave the plane by far more than rounding.
    double lo = 0, hi = 1, outside = 0;
    const Vec3 corner[3] = {a, b, c}, at = u + (v - u) * s;
    for (int i = 0; i < 3; ++i) {
        const Vec3 side = cross(n, corner[(i + 1) % 3] - corner[i]); // points into the triangle
        const double g0 = dot(side, u - corner[i]), g1 = dot(side, v - corner[i]);
        if (g0 < 0 && g1 < 0) return s; // rounding put the edge beside the triangle
        if (g0 < 0)
            lo = std::max(lo, g0 / (g0 - g1));
        else if (g1 < 0)
            hi = std::min(hi, g0 / (g0 - g1));
        outside = std::max(outside, -dot(side, at - corner[i]) / length(side));
    }
    const double size = std::sqrt(longest);
    // The edge passes through the plane clearly outside the triangle: the decisions that it
    // crosses the triangle disagree with each other (a shadow of an upright triangle's corner on
    // the edge's end), and clamped into the triangle the point would leave both faces.
    if (!inPlane && !grazing && outside > tolerance::cutFarOutside * size)
        throw GeoFailure("The geometry kernel failed");
    if (lo > hi) return s;
    const double clamped = std::clamp(s, lo, hi);
    return !inPlane && outside <= tolerance::cutOutside * size ? s : clamped;
}

struct Crossing {
    uint32_t edge, tri;
    int x;
    bool loose; // t is ill-conditioned (see crossingParameter)
    double t;   // parameter along the edge's canonical direction
    Vec3 pos;
    uint32_t vert = 0; // index in the result
    int wBefore = 0;   // the other operand's winding just before the crossing, canonically
};

// Winding numbers of one operand's vertices with respect to the other: 0 outside the other's box,
// carried from there along edges by the crossings on them; a piece wholly within that box takes
// one ray cast.
template <class RayCast>
std::vector<int> windings(const Operand& o, const std::vector<int>& edgeDelta, RayCast&& cast) {
    const size_t nv = o.m.points.size();
    // Each point's edges in the order of their numbers, each as its far end and the change of
    // winding towards it: the walk reads one list instead of each edge's ends and change.
    struct Step {
        uint32_t to;
        int delta;
    };
    std::vector<uint32_t> start(nv + 1, 0);
    for (const auto& ev : o.edgeVert) ++start[ev[0] + 1], ++start[ev[1] + 1];
    for (size_t i = 0; i < nv; ++i) start[i + 1] += start[i];
    std::vector<Step> steps(start[nv]);
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t e = 0; e < o.edgeVert.size(); ++e) {
        const auto [u, v] = o.edgeVert[e];
        steps[fill[u]++] = {v, edgeDelta[e]}, steps[fill[v]++] = {u, -edgeDelta[e]};
    }
    const int unset = std::numeric_limits<int>::min();
    std::vector<int> w(nv, unset);
    std::vector<uint32_t> stack;
    auto spread = [&] {
        while (!stack.empty()) {
            const uint32_t a = stack.back();
            stack.pop_back();
            for (uint32_t k = start[a]; k < start[a + 1]; ++k) {
                const Step& step = steps[k];
                if (w[step.to] != unset) continue;
                w[step.to] = w[a] + step.delta;
                stack.push_back(step.to);
            }
        }
    };
    for (uint32_t s = 0; s < nv; ++s)
        if (o.outside[s]) w[s] = 0, stack.push_back(s);
    spread();
    for (uint32_t s = 0; s < nv; ++s) {
        if (w[s] != unset || start[s] == start[s + 1]) continue;
        w[s] = cast(s);
        stack.push_back(s);
        spread();
    }
    for (auto& x : w)
        if (x == unset) x = 0;
    return w;
}

bool inside(int w) { return w >= 1; }

// Orders the crossings of one edge along it. Crossings at one spot may come in any order, and an
// ill-conditioned one (loose) may lie anywhere near the triangle it crosses, so they are ordered
// to keep the winding number within the range it spans (0 and 1 for valid operands) rather than
// step out and back: a cut whose winding was read from a step out would not meet the cuts at its
// other end, and the faces would not close. A later crossing that may pass the ones before it
// comes forward; where none fits, a loose one before the step goes behind it.
void orderAlongEdge(std::vector<Crossing>& c, size_t begin, size_t end, int w0) {
    std::sort(c.begin() + begin, c.begin() + end, [](const Crossing& a, const Crossing& b) { return a.t < b.t; });
    int wEnd = w0;
    for (size_t i = begin; i < end; ++i) wEnd += c[i].x;
    const int lo = std::min({0, w0, wEnd}), hi = std::max({1, w0, wEnd});
    auto fits = [&](int w) { return w >= lo && w <= hi; };
    // Whether crossing j may come before crossings i to j - 1.
    auto mayPass = [&](size_t i, size_t j) {
        return std::all_of(c.begin() + ptrdiff_t(i), c.begin() + ptrdiff_t(j), [&](const Crossing& k) {
            return c[j].loose || k.loose || std::fabs(c[j].t - k.t) <= tolerance::sameSpotOnEdge;
        });
    };
    // Each step back moves a loose crossing behind a later one: a bounded number of them.
    size_t stepsBack = (end - begin) * (end - begin);
    int w = w0;
    for (size_t i = begin; i < end;) {
        if (!fits(w + c[i].x))
            for (size_t j = i + 1; j < end; ++j)
                if (fits(w + c[j].x) && mayPass(i, j)) {
                    std::rotate(c.begin() + ptrdiff_t(i), c.begin() + ptrdiff_t(j), c.begin() + ptrdiff_t(j) + 1);
                    break;
                }
        if (!fits(w + c[i].x) && stepsBack > 0) {
            size_t k = i;
            while (k > begin && !c[k - 1].loose) --k;
            if (k > begin) {
                --stepsBack;
                std::rotate(c.begin() + ptrdiff_t(k) - 1, c.begin() + ptrdiff_t(k), c.begin() + ptrdiff_t(i) + 1);
                i = k - 1;
                w = w0;
                for (size_t m = begin; m < i; ++m) w += c[m].x;
                continue;
            }
        }
        w += c[i].x;
        ++i;
    }
}

struct FacePoint {
    uint32_t face, other; // this operand's face, the other operand's face
    uint32_t crossing;
    bool ownEdge; // the crossing is of this face's own edge (else of an edge of `other`)
};

class Engine {
public:
    // With `swapped`, a is the second operand of the boolean and b the first: the first operand
    // given is always the one that moves. `linear` picks how pieces are counted (see emitFaces).
    // `cancel` (may be null) is checked between the phases of the run.
    // `boxA` and `boxB` are the operands' triangle boxes (triangleBox).
    Engine(const TaggedMesh& a, const TaggedMesh& b, const Box& boxA, const Box& boxB, BooleanKind kind, bool swapped,
           double snap, NearTies nearTies, const Cancellation* cancel)
        : Engine(prepare(a, b, boxA, boxB, cancel), kind, swapped, snap, nearTies, cancel) {}

    bool linear = false;
    // Whether faces of many points are flipped towards Delaunay (see fewestDelaunayPoints): set
    // before they are made, from the decisions then taken.
    bool delaunayFaces = false;
    // Both operands are one mesh: the boolean resolves where that mesh passes through itself.
    bool selfUnion = false;
    // Whether a near tie was (or, watched, would be) settled against the exact sign.
    bool snapped() const { return D.snapped; }
    // Whether a point lay on a plane of the other operand (up to snap), the only way faces of the
    // two can come to lie on each other.
    bool tied() const { return D.tied; }
    // Whether an edge met a triangle at a tiny angle, where rounding can put the new point
    // off its faces.
    bool grazed() const { return D.grazed; }

    // Points of the faces that were cut: the clean-up looks only around them.
    std::vector<bool> fresh;
    // Whether a face of P met a place that Q winds twice or more, or less than once: where Q
    // passes through itself.
    mutable std::atomic<bool> deepWinding{false};
    // Points of the regions and cut points: outside them, the result keeps its operands' triangles
    // as they were, whole or not at all.
    std::vector<bool> touched;

    TaggedMesh run() {
        // The moved operand's vertex normals steer its motion, which the decisions ask for.
        P.findMotion();
        Search pq{P, Q}, qp{Q, P};
        gather(pq, qp);
        findCrossings(pq, qp);
        checkCancelled(cancel);
        // A vertex's winding number: the signed count of the other operand's triangles above it.
        auto rayCast = [this](const Operand& self, const Operand& other, auto&& vertexTri) {
            return [&self, &other, vertexTri, this](uint32_t v) {
                int w = 0;
                const Vec3& x = self.m.points[v];
                for (uint32_t t = 0; t < other.m.tris.size(); ++t) {
                    const Box& bx = other.triBox[t];
                    if (x.x < bx.lo.x || x.x > bx.hi.x || x.y > bx.hi.y || x.z > bx.hi.z + D.snap) continue;
                    w += vertexTri(v, t);
                }
                return w;
            };
        };
        std::vector<int> wP, wQ;
        parallelInvoke(
            std::min(P.m.tris.size(), Q.m.tris.size()) > splitBelow,
            [&] {
                wP = windings(P, edgeSum(c12, P.edgeVert.size()),
                              rayCast(P, Q, [&](uint32_t v, uint32_t t) { return D.vertexTriPQ(v, t); }));
            },
            [&] {
                wQ = windings(Q, edgeSum(c21, Q.edgeVert.size()),
                              rayCast(Q, P, [&](uint32_t v, uint32_t t) { return D.vertexTriQP(v, t); }));
            },
            cancel);
        checkCancelled(cancel);
        // A difference keeps the first operand outside the second and the second, turned
        // inside out, inside the first.
        const bool cutP = kind == BooleanKind::subtract && swapped, cutQ = kind == BooleanKind::subtract && !swapped;
        const bool keepInsideP = kind == BooleanKind::intersect || cutP;
        const bool keepInsideQ = kind == BooleanKind::intersect || cutQ;
        std::vector<uint32_t> mapP(P.whole.points.size(), UINT32_MAX), mapQ(Q.whole.points.size(), UINT32_MAX);
        // The cut points come first; the other points follow as the faces use them, P's before Q's.
        Emission out;
        out.mesh.points.reserve(c12.size() + c21.size() + P.whole.points.size() + Q.whole.points.size());
        for (auto& c : c12) c.vert = out.addPoint(c.pos);
        addMirroredPoints(out);
        const uint32_t cuts = uint32_t(out.mesh.points.size());
        // Large operands' faces are made in pieces side by side: four ranges of each operand's
        // faces, each piece but P's first with points of its own after the cut points and a map
        // of its own, joined in order after P's first. The result is the same as made one after
        // the other.
        const bool apart = std::min(P.m.tris.size(), Q.m.tris.size()) > splitBelow && hardwareThreads() > 1;
        const uint32_t ranges = apart ? 4 : 1;
        std::vector<Piece> pieces;
        for (const bool isP : {true, false}) {
            const uint32_t n = uint32_t((isP ? P : Q).m.tris.size());
            for (uint32_t r = 0; r < ranges; ++r) pieces.push_back({isP, n * r / ranges, n * (r + 1) / ranges, {}, {}});
        }
        // Room for every piece: joined into a full array, the first piece's part would be copied.
        out.reserve(P.whole.tris.size() + Q.whole.tris.size() + 4 * cuts);
        if (apart)
            for (size_t i = 1; i < pieces.size(); ++i) {
                const Operand& o = pieces[i].isP ? P : Q;
                pieces[i].out.mesh.points = out.mesh.points;
                pieces[i].out.reserve(o.whole.tris.size() / ranges + 4 * cuts);
            }
        // Each operand's faces read the other's crossings: both lists are ordered first.
        std::vector<uint32_t> starts12, starts21;
        parallelInvoke(
            apart, [&] { starts12 = splitEdges(P, c12, wP); }, [&] { starts21 = splitEdges(Q, c21, wQ); }, cancel);
        std::vector<FacePoint> pointsP, pointsQ;
        parallelInvoke(
            apart, [&] { pointsP = facePoints(P, true); }, [&] { pointsQ = facePoints(Q, false); }, cancel);
        delaunayFaces = D.tied || D.snapped || D.grazed;
        auto emit = [&](size_t i) {
            Piece& piece = pieces[i];
            const bool own = apart && i > 0;
            if (own) piece.map.assign((piece.isP ? P : Q).whole.points.size(), UINT32_MAX);
            std::vector<uint32_t>& map = own ? piece.map : piece.isP ? mapP : mapQ;
            Emission& to = own ? piece.out : out;
            if (piece.isP)
                emitFaces(P, true, wP, map, c12, starts12, pointsP, piece.begin, piece.end, keepInsideP, cutP, to);
            else
                emitFaces(Q, false, wQ, map, c21, starts21, pointsQ, piece.begin, piece.end, keepInsideQ, cutQ, to);
            if (!own) return;
            piece.source.assign(piece.out.mesh.points.size() - cuts, 0);
            for (uint32_t v = 0; v < map.size(); ++v)
                if (map[v] != UINT32_MAX) piece.source[map[v] - cuts] = v;
        };
        if (apart)
            parallelFor(pieces.size(), hardwareThreads(), emit, cancel);
        else
            for (size_t i = 0; i < pieces.size(); ++i) emit(i);
        if (apart) join(out, pieces, cuts, mapP, mapQ);
        fresh = std::move(out.fresh);
        TaggedMesh result = std::move(out.mesh);
        touched.assign(result.points.size(), false);
        std::fill_n(touched.begin(), cuts, true);
        for (const auto& [o, map] : {std::pair{&P, &mapP}, std::pair{&Q, &mapQ}})
            for (uint32_t v : o->wholeVert)
                if ((*map)[v] != UINT32_MAX) touched[(*map)[v]] = true;
        return result;
    }

private:
    // Both operands prepared, each as far as the other's box reaches. The margin is far above
    // rounding and the snap, so every triangle that a decision can tie with is in.
    static std::pair<Operand, Operand> prepare(const TaggedMesh& a, const TaggedMesh& b, const Box& boxA,
                                               const Box& boxB, const Cancellation* cancel) {
        const double margin = tolerance::regionMargin * (1 + largestCoordinate(boxA, boxB));
        const Box reachA = boxB.padded(margin), reachB = boxA.padded(margin);
        const bool large = std::min(a.tris.size(), b.tris.size()) > 8192;
        std::optional<Region> ra, rb;
        parallelInvoke(
            large, [&] { ra.emplace(a, reachA, boxA, false); }, [&] { rb.emplace(b, reachB, boxB, false); }, cancel);
        // A piece's ray cast meets the other operand's triangles above it, inside its box or not:
        // that operand then takes part as far as the column above the piece's box reaches.
        // The regions are copied beside that search, as they are: one is rarely widened, and then
        // copied again.
        bool castA = false, castB = false;
        std::unique_ptr<TaggedMesh> partA, partB;
        parallelFor(
            4, large ? hardwareThreads() : 1,
            [&](size_t job) {
                if (job == 0) castA = !ra->whole(a) && rb->enclosesPiece(b);
                if (job == 1) castB = !rb->whole(b) && ra->enclosesPiece(a);
                if (job == 2) partA = Operand::partOf(a, *ra);
                if (job == 3) partB = Operand::partOf(b, *rb);
            },
            cancel);
        if (castA) ra.emplace(a, reachA, boxA, true), partA = Operand::partOf(a, *ra);
        if (castB) rb.emplace(b, reachB, boxB, true), partB = Operand::partOf(b, *rb);
        const bool apart =
            std::min(ra->tris.size(), rb->tris.size()) > 4096 || std::max(ra->tris.size(), rb->tris.size()) > itemRange;
        Operand first(a, std::move(*ra), std::move(partA), boxA), second(b, std::move(*rb), std::move(partB), boxB);
        // Both operands' jobs side by side as one set, on large operands: a thread done with a
        // short one then waits inside no operand while the other's longer jobs go on.
        std::vector<std::function<void()>> jobs;
        first.addWork(jobs), second.addWork(jobs);
        parallelFor(
            jobs.size(), apart ? hardwareThreads() : 1, [&](size_t i) { jobs[i](); }, cancel);
        return {std::move(first), std::move(second)};
    }
    // The moved operand grows where the result keeps its outside (a union, or the part cut away
    // by a difference) and shrinks where the result keeps its inside.
    Engine(std::pair<Operand, Operand> ops, BooleanKind kind, bool swapped, double snap, NearTies nearTies,
           const Cancellation* cancel)
        : P(std::move(ops.first)), Q(std::move(ops.second)), kind(kind), cancel(cancel),
          swapped(swapped), D{P, Q, kind == BooleanKind::add || (kind == BooleanKind::subtract && swapped) ? 1.0 : -1.0,
                              snap, nearTies} {
        D.apart = tolerance::apartPerSnap * snap + tolerance::pointRounding * (1 + largestCoordinate(P.box, Q.box));
    }

    // Operands of fewer triangles than this are searched on one thread: threads would cost more
    // than they save.
    static constexpr size_t splitBelow = 2048;
    // A crossing search of fewer pairs than this (each operand's edges times the other's triangles
    // near them) runs on one thread: threads would cost more than they save. The pairs, not the
    // operands' sizes, tell: a small operand cut into a large one's long triangles (a hole drilled
    // into a plate whose faces run between earlier holes) makes work of many pairs.
    static constexpr size_t fewestPairsSpread = size_t(1) << 18;
    // Edges per range of work handed to a thread.
    static constexpr size_t edgeRange = 256;
    // Edges that descend the crossing search's hierarchy together, and the most leaves they share
    // before each edge descends alone: looking at a leaf costs about what a node on the way down
    // does. A run whose box's diagonal is longer than its edges' boxes' diagonals together by more
    // than `mostScattered` lies scattered, and its edges descend alone.
    static constexpr size_t edgesPerDescent = 16, mostSharedLeaves = 48;
    static constexpr double mostScattered = 2;
    // Faces with more kept edges than this are triangulated on threads: fewer cost less than
    // handing them over.
    static constexpr size_t manyEdges = 256;
    // Faces of more points than this (a plate's face around many holes) are flipped towards
    // Delaunay where the result's checks will pair up its triangles (faces may lie on each other,
    // or a point may lie off its faces): ear clipping and bridges leave long thin triangles
    // across such a face, whose boxes meet most of the face's others. Elsewhere the flips would
    // cost more than they save.
    static constexpr size_t fewestDelaunayPoints = 64;

    Operand P, Q;
    BooleanKind kind;
    const Cancellation* cancel;
    bool swapped;
    Decisions D;
    std::vector<Crossing> c12, c21; // P edges through Q triangles, Q edges through P triangles

    // Where the result's points and triangles go as the faces are made: the result, or Q's part
    // of it, made beside P's and joined after. The cut points come first in either.
    struct Emission {
        TaggedMesh mesh;
        std::vector<bool> fresh; // points of the faces that were cut

        void reserve(size_t tris) { mesh.tris.reserve(tris), mesh.origin.reserve(tris), mesh.faceIDs.reserve(tris); }
        uint32_t addPoint(const Vec3& x) {
            mesh.points.push_back(x);
            return uint32_t(mesh.points.size() - 1);
        }
        // The result's point for point v of `whole`.
        uint32_t mapped(std::vector<uint32_t>& map, const TaggedMesh& whole, uint32_t v) {
            if (map[v] == UINT32_MAX) map[v] = addPoint(whole.points[v]);
            return map[v];
        }
        uint32_t mapped(std::vector<uint32_t>& map, const Operand& o, uint32_t v) {
            return mapped(map, o.whole, o.wholeVert[v]);
        }
        void emitTriangle(const TaggedMesh& m, uint32_t face, std::array<uint32_t, 3> t, bool flip) {
            if (flip) std::swap(t[1], t[2]);
            mesh.tris.push_back(t);
            mesh.origin.push_back(m.origin[face]);
            mesh.faceIDs.push_back(m.faceIDs[face]);
        }
    };

    // A range of a large operand's faces made apart, with points of its own after the cut points
    // and its own map of the operand's `whole` points.
    struct Piece {
        bool isP;
        uint32_t begin, end;          // faces of the operand's region
        Emission out;                 // its own, apart
        std::vector<uint32_t> map;    // its number of each point of `whole`
        std::vector<uint32_t> source; // the point of `whole` each of its points after the cut points is
    };

    // Appends pieces 1 on to `out` as if made one after the other into it: a point `mapP` or
    // `mapQ` numbers already keeps its number, the others take the next ones in the order the
    // pieces made them, in the map too. The numbers are given in order; the points and triangles
    // are copied to their places side by side.
    void join(Emission& out, std::vector<Piece>& pieces, uint32_t cuts, std::vector<uint32_t>& mapP,
              std::vector<uint32_t>& mapQ) const {
        std::vector<std::vector<uint32_t>> numbers(pieces.size());
        std::vector<size_t> firstPoint(pieces.size()), firstTri(pieces.size());
        size_t points = out.mesh.points.size(), tris = out.mesh.tris.size();
        for (size_t i = 1; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            std::vector<uint32_t>& map = piece.isP ? mapP : mapQ;
            std::vector<uint32_t>& number = numbers[i];
            number.resize(piece.out.mesh.points.size());
            std::iota(number.begin(), number.begin() + cuts, 0u);
            firstPoint[i] = points, firstTri[i] = tris;
            for (size_t k = 0; k < piece.source.size(); ++k) {
                uint32_t& at = map[piece.source[k]];
                if (at == UINT32_MAX) at = uint32_t(points++);
                number[cuts + k] = at;
            }
            tris += piece.out.mesh.tris.size();
        }
        TaggedMesh& mesh = out.mesh;
        mesh.points.resize(points), mesh.tris.resize(tris), mesh.origin.resize(tris), mesh.faceIDs.resize(tris);
        parallelFor(
            pieces.size() - 1, hardwareThreads(),
            [&](size_t j) {
                const size_t i = j + 1;
                const TaggedMesh& own = pieces[i].out.mesh;
                const std::vector<uint32_t>& number = numbers[i];
                for (size_t k = cuts; k < number.size(); ++k)
                    if (number[k] >= firstPoint[i]) mesh.points[number[k]] = own.points[k];
                for (size_t t = 0; t < own.tris.size(); ++t)
                    mesh.tris[firstTri[i] + t] = {number[own.tris[t][0]], number[own.tris[t][1]],
                                                  number[own.tris[t][2]]};
                std::copy(own.origin.begin(), own.origin.end(), mesh.origin.begin() + std::ptrdiff_t(firstTri[i]));
                std::copy(own.faceIDs.begin(), own.faceIDs.end(), mesh.faceIDs.begin() + std::ptrdiff_t(firstTri[i]));
            },
            cancel);
        out.fresh.resize(points, false);
        for (size_t i = 1; i < pieces.size(); ++i)
            for (uint32_t v = 0; v < pieces[i].out.fresh.size(); ++v)
                if (pieces[i].out.fresh[v]) out.fresh[numbers[i][v]] = true;
    }

    // Points of the crossings of Q's edges through P's triangles. In a union of a mesh with itself,
    // an edge of one of its parts passing through a triangle of another is met twice: as a P edge
    // through a Q triangle and as the same Q edge through the same P triangle. The part of P kept
    // on one side of the place where the parts cross is cut by Q's other part and the part kept on
    // the other side by P's, so the two crossings are one point of the result: with points of
    // their own the two would not meet.
    void addMirroredPoints(Emission& out) {
        std::unordered_map<uint64_t, uint32_t> mirror;
        if (selfUnion)
            for (uint32_t i = 0; i < c12.size(); ++i) mirror.emplace(uint64_t(c12[i].edge) << 32 | c12[i].tri, i);
        for (auto& c : c21) {
            const auto it = mirror.find(uint64_t(c.edge) << 32 | c.tri);
            if (it != mirror.end() && c12[it->second].x == c.x)
                c.pos = c12[it->second].pos, c.vert = c12[it->second].vert;
            else
                c.vert = out.addPoint(c.pos);
        }
    }

    static std::vector<int> edgeSum(const std::vector<Crossing>& c, size_t edges) {
        std::vector<int> s(edges, 0);
        for (const auto& x : c) s[x.edge] += x.x;
        return s;
    }

    // The crossing search in one direction: the edges of `from` against the triangles of `to`
    // whose boxes meet the box of `from`, the only ones its edges can meet.
    struct Search {
        const Operand& from;
        const Operand& to;
        std::vector<uint32_t> near;           // those triangles of `to`
        LargeVector<Box> boxes;               // their boxes, padded by the snap
        LargeVector<Decisions::Facet> facets; // what clearlyApart needs of them
        std::optional<Bvh> bvh;               // over `boxes`
    };

    // Each direction's near triangles and their tree: the two directions side by side.
    void gather(Search& pq, Search& qp) const {
        auto near = [&](Search& s) {
            nearTriangles(s);
            s.bvh.emplace(s.boxes);
        };
        parallelInvoke(
            std::min(P.m.tris.size(), Q.m.tris.size()) > splitBelow, [&] { near(pq); }, [&] { near(qp); }, cancel);
    }

    // Crossings of the edges of each operand with the other's triangles (searches gathered), both
    // directions and the edges within each spread over threads. Each step's work is cut into
    // ranges fixed by its size alone, so the crossings come out in one order however many
    // threads there are (each direction's in the order of their edges), and a cancellation is
    // seen between ranges.
    void findCrossings(const Search& pq, const Search& qp) {
        // Ranges of edge numbers: an edge whose box meets none of the near triangles' boxes is
        // left at the hierarchy's root.
        const size_t rangesPQ = (P.edgeVert.size() + edgeRange - 1) / edgeRange,
                     rangesQP = (Q.edgeVert.size() + edgeRange - 1) / edgeRange;
        std::vector<std::vector<Crossing>> parts(rangesPQ + rangesQP);
        const size_t pairs = P.edgeVert.size() * pq.near.size() + Q.edgeVert.size() * qp.near.size();
        const size_t threads = pairs >= fewestPairsSpread ? hardwareThreads() : 1;
        // Both directions ask for the crossing of a P edge and a Q edge where each meets a
        // triangle beside the other: small operands, searched in one range each on one thread,
        // decide each pair once for both.
        std::optional<PairTable> crossings;
        if (threads == 1 && parts.size() == 2)
            crossings.emplace(answersPerEdge * (P.edgeVert.size() + Q.edgeVert.size()));
        parallelFor(
            parts.size(), threads,
            [&](size_t part) {
                const bool edgeOfP = part < rangesPQ;
                const Search& s = edgeOfP ? pq : qp;
                const size_t begin = (edgeOfP ? part : part - rangesPQ) * edgeRange,
                             end = std::min(s.from.edgeVert.size(), begin + edgeRange);
                crossEdges(s, edgeOfP, uint32_t(begin), uint32_t(end), parts[part], crossings ? &*crossings : nullptr);
            },
            cancel);
        for (size_t part = 0; part < parts.size(); ++part) {
            std::vector<Crossing>& all = part < rangesPQ ? c12 : c21;
            all.insert(all.end(), parts[part].begin(), parts[part].end());
        }
    }

    // The triangles of `s.to` near `s.from`, with their padded boxes and facets.
    void nearTriangles(Search& s) const {
        const Box reach = s.from.box.padded(D.snap);
        const size_t nt = s.to.m.tris.size();
        std::vector<uint8_t> meets(nt); // bytes, not bits: ranges on threads write their own
        parallelChunks(
            nt, itemRange,
            [&](size_t begin, size_t end) {
                for (size_t t = begin; t < end; ++t) meets[t] = s.to.triBox[t].padded(D.snap).overlaps(reach);
            },
            cancel);
        for (uint32_t t = 0; t < nt; ++t)
            if (meets[t]) s.near.push_back(t);
        s.boxes.resize(s.near.size()), s.facets.resize(s.near.size());
        parallelChunks(
            s.near.size(), itemRange,
            [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    s.boxes[i] = s.to.triBox[s.near[i]].padded(D.snap);
                    s.facets[i] = D.facet(s.to, s.near[i]);
                }
            },
            cancel);
    }

    // Crossings of the edges [begin, end) of `s.from`, each tested against the near triangles its
    // box meets. Edges numbered in a row mostly lie together (edges are numbered by their first
    // point): a run of them descends the hierarchy once with the box around them all, and each
    // edge then looks only at the leaves found. Where the points are numbered in no order, a run
    // lies scattered: its box is far larger than its edges' boxes together, and each edge descends
    // by itself; so it does where the shared descent meets too many leaves, which stops it early.
    // Either way an edge meets the same triangles in the same order. `crossings`, where given,
    // holds the crossings of edges decided in other ranges.
    void crossEdges(const Search& s, bool edgeOfP, uint32_t begin, uint32_t end, std::vector<Crossing>& out,
                    PairTable* crossings) const {
        const Operand &from = s.from, &to = s.to;
        Decisions::Recall recall(end - begin, crossings);
        std::array<Box, edgesPerDescent> edgeBoxes;
        std::vector<uint32_t> leaves;
        for (uint32_t first = begin; first < end; first += edgesPerDescent) {
            const uint32_t last = std::min(end, first + uint32_t(edgesPerDescent));
            Box around;
            double together = 0; // the lengths of the edges' boxes' diagonals, summed
            for (uint32_t e = first; e < last; ++e) {
                Box eb;
                eb.add(from.m.points[from.edgeVert[e][0]]), eb.add(from.m.points[from.edgeVert[e][1]]);
                edgeBoxes[e - first] = eb.padded(D.snap);
                around.add(edgeBoxes[e - first]);
                together += length(edgeBoxes[e - first].hi - edgeBoxes[e - first].lo);
            }
            const bool shared = length(around.hi - around.lo) <= mostScattered * together &&
                                s.bvh->leavesMeeting(around, mostSharedLeaves, leaves);
            if (shared && leaves.empty()) continue;
            for (uint32_t e = first; e < last; ++e) {
                const Vec3 &u = from.m.points[from.edgeVert[e][0]], &v = from.m.points[from.edgeVert[e][1]];
                const bool acrossX = Decisions::acrossX(v - u);
                auto test = [&](uint32_t i) {
                    const uint32_t t = s.near[i];
                    if (D.clearlyApart(u, v, acrossX, to, t, s.facets[i])) return;
                    const int x = edgeOfP ? D.edgeTriPQ(e, t, recall) : D.edgeTriQP(e, t, recall);
                    if (x == 0) return;
                    if (x < -1 || x > 1) throw GeoFailure("The geometry kernel failed");
                    bool loose = false;
                    const double param = crossingParameter(D, edgeOfP, e, t, loose);
                    out.push_back({e, t, x, loose, param, u + (v - u) * param});
                };
                if (shared)
                    s.bvh->queryLeaves(leaves, edgeBoxes[e - first], test);
                else
                    s.bvh->query(edgeBoxes[e - first], test);
            }
        }
    }

    // Orders each edge's crossings along it; returns the first crossing of every edge (CSR). The
    // search gives them in the order of their edges already.
    static std::vector<uint32_t> splitEdges(const Operand& o, std::vector<Crossing>& c, const std::vector<int>& w) {
        assert(
            std::is_sorted(c.begin(), c.end(), [](const Crossing& a, const Crossing& b) { return a.edge < b.edge; }));
        std::vector<uint32_t> start(o.edgeVert.size() + 1, 0);
        for (const auto& x : c) ++start[x.edge + 1];
        for (size_t i = 0; i + 1 < start.size(); ++i) start[i + 1] += start[i];
        for (uint32_t e = 0; e < o.edgeVert.size(); ++e) {
            if (start[e + 1] - start[e] > 1) orderAlongEdge(c, start[e], start[e + 1], w[o.edgeVert[e][0]]);
            int wn = w[o.edgeVert[e][0]];
            for (uint32_t k = start[e]; k < start[e + 1]; ++k) c[k].wBefore = wn, wn += c[k].x;
        }
        return start;
    }

    // Points of every (face of o, other face) pair: crossings of the face's edges with the other
    // face, and of the other face's edges with this face; by face, then other face.
    std::vector<FacePoint> facePoints(const Operand& o, bool isP) const {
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

    // Emits the kept part of faces [fBegin, fEnd) of operand o (P when isP) into `out`, and the
    // faces of `whole` outside the region that come between them; `fp` are o's face points.
    void emitFaces(const Operand& o, bool isP, const std::vector<int>& w, std::vector<uint32_t>& map,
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
        size_t k =
            size_t(std::partition_point(fp.begin(), fp.end(), [&](const FacePoint& x) { return x.face < fBegin; }) -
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
                pending[i].tris =
                    faceTriangles(o, pending[i].f, pending[i].edges, out.mesh.points, delaunayFaces, lists);
            },
            cancel);
        TaggedMesh made;
        made.tris.swap(out.mesh.tris), made.origin.swap(out.mesh.origin), made.faceIDs.swap(out.mesh.faceIDs);
        out.reserve(made.tris.size() +
                    std::accumulate(pending.begin(), pending.end(), size_t(0),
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

    // A valid operand winds every point 0 or 1 times. Only Q's windings tell: Q stays where it
    // is, while P's motion can make it overlap itself where it touches itself.
    // Only P's faces write: Q's may be made beside them.
    void noteWinding(bool isP, int w) const {
        if (isP && (w < 0 || w > 1)) deepWinding.store(true, std::memory_order_relaxed);
    }

    // Piece of a face's own edge, in the face's direction, with the other operand's winding.
    struct Side {
        uint32_t a, b;
        int w;
    };
    // Piece of the intersection with a face of the other operand, run with the side of lower
    // winding (in front of that face) on its left; wlo is that winding once known.
    struct Cut {
        uint32_t a, b;
        int wlo;
        bool known;
    };
    // The lists the steps of a face fill, kept from one face to the next: most faces are cut in a
    // few places, and lists made anew for each cost more than the work in them.
    // A point where a face's cut starts or ends, with the winding in front of the face there
    // where the crossing is with the face's own edge (`known`).
    struct Role {
        uint32_t vert;
        bool start;
        Vec3 pos;
        int wlo;
        bool known;
    };
    struct FaceLists {
        std::vector<Role> roles; // addCuts
        std::vector<size_t> open, ends;
        std::vector<std::pair<uint32_t, uint32_t>> through; // resolveCuts
        SmallestRootSets<uint32_t> chains{0};
        std::vector<int> value;
        std::vector<bool> known;
        std::vector<uint32_t> leaving, starts, firstLeaving, localOf, local; // faceTriangles
        std::vector<std::vector<uint32_t>> loops;
        std::vector<bool> used;
        std::vector<Vec2> pts;
    };
    struct FaceParts {
        std::vector<Side> sides;
        std::vector<Cut> cuts;
        std::vector<std::pair<uint32_t, uint32_t>> edges; // the kept sides and cuts, as loop edges
        FaceLists lists;
        void clear() { sides.clear(), cuts.clear(), edges.clear(); }
    };

    // Adds the cuts of face fp[k0].face with face fp[k0].other, from the face points [k0, k1).
    void addCuts(const Operand& o, bool isP, const std::vector<FacePoint>& fp, size_t k0, size_t k1,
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

    // Gives every cut the winding on its lower side. Cuts meeting inside the face share it; a
    // chain that reaches the face's edges takes it from there; a chain closed inside the face
    // takes it from the nearest known piece beside it.
    void resolveCuts(FaceParts& parts, int ax, int ay, bool faceOfP, const std::vector<Vec3>& points) const {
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
            if (known[root(c)])
                lowest = std::min(lowest, value[root(c)]), highest = std::max(highest, value[root(c)] + 1);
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

    using Triangles = std::vector<std::array<uint32_t, 3>>;
    // The triangles, as result points, of face f of o within the loops its kept `edges` make; with
    // `delaunay`, a face of many points is flipped towards Delaunay.
    static Triangles faceTriangles(const Operand& o, uint32_t f,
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
    // Emits the triangles of face f of o, made when the result had `pointCount` points; their
    // points are fresh.
    static void emitFaceTriangles(const Operand& o, uint32_t f, const Triangles& tris, size_t pointCount, bool flip,
                                  Emission& out) {
        for (const auto& t : tris) {
            out.emitTriangle(o.m, f, t, flip);
            out.fresh.resize(std::max(out.fresh.size(), pointCount), false);
            for (uint32_t v : t) out.fresh[v] = true;
        }
    }
};

} // namespace

EngineRun runEngine(const TaggedMesh& p, const TaggedMesh& q, const Box& boxP, const Box& boxQ, BooleanKind kind,
                    bool swapped, bool linear, double snap, NearTies nearTies, const Cancellation* cancel) {
    Engine engine(p, q, boxP, boxQ, kind, swapped, snap, nearTies, cancel);
    engine.linear = linear;
    engine.selfUnion = &p == &q && kind == BooleanKind::add;
    TaggedMesh mesh = engine.run();
    EngineRun r{std::move(mesh), std::move(engine.fresh), engine.snapped(), engine.tied(), engine.grazed()};
    r.touched = std::move(engine.touched);
    // Its own crossings wind a mesh joined with itself twice: only other operands tell.
    r.woundTwice = engine.deepWinding && !engine.selfUnion;
    return r;
}

} // namespace TolvaKernel::geo
