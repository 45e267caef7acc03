// Boxes of meshes, and an operand's region: the triangles that meet the other operand's box, with
// their undirected edges, normals and boxes.
#include "kernel/geo/engine/OperandInternal.h"

#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Predicates.h"

#include <algorithm>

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

Region::Region(const TaggedMesh& m, const Box& reach, const Box& own, bool column) {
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

bool Region::enclosesPiece(const TaggedMesh& m) const {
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

void Operand::addWork(std::vector<std::function<void()>>& jobs) {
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

std::unique_ptr<TaggedMesh> Operand::partOf(const TaggedMesh& mesh, const Region& r) {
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

void Operand::findEdges() {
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

} // namespace TolvaKernel::geo
