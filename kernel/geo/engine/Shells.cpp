#include "kernel/geo/engine/Shells.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/LadderInternal.h"
#include "kernel/geo/engine/Predicates.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <optional>

namespace TolvaKernel::geo {
namespace {

// Triangles per range of the search for a shell passing through itself handed to a thread.
constexpr size_t crossingSearchRange = 16384;

struct Shell {
    std::vector<uint32_t> tris;
    Box box;
    double volume = 0;
};

// The mesh's shells: its triangles grouped by shared points.
std::vector<Shell> shellsOf(const TaggedMesh& m) {
    SmallestRootSets<uint32_t> sets = piecesOf(m);
    std::vector<uint32_t> shellOfRoot(m.points.size(), UINT32_MAX);
    std::vector<Shell> shells;
    for (uint32_t t = 0; t < m.tris.size(); ++t) {
        uint32_t& s = shellOfRoot[sets.find(m.tris[t][0])];
        if (s == UINT32_MAX) s = uint32_t(shells.size()), shells.emplace_back();
        Shell& shell = shells[s];
        shell.tris.push_back(t);
        const Vec3 &a = m.points[m.tris[t][0]], &b = m.points[m.tris[t][1]], &c = m.points[m.tris[t][2]];
        shell.box.add(a), shell.box.add(b), shell.box.add(c);
        // Measured from the shell's first point, so that a shell far from the origin keeps its digits.
        const Vec3& o = m.points[m.tris[shell.tris.front()][0]];
        shell.volume += dot(a - o, cross(b - o, c - o)) / 6;
    }
    return shells;
}

// Whether the boxes of any two of the shells overlap.
bool anyBoxesMeet(const std::vector<const Shell*>& shells) {
    std::vector<const Shell*> order = shells;
    std::sort(order.begin(), order.end(), [](const Shell* a, const Shell* b) { return a->box.lo.x < b->box.lo.x; });
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size() && order[j]->box.lo.x <= order[i]->box.hi.x; ++j)
            if (order[i]->box.overlaps(order[j]->box)) return true;
    return false;
}

// How many times the shell winds about `p`, by the signed count of its triangles above `p`, each
// decided exactly; none when `p` lies on a triangle or its upward ray grazes an edge.
std::optional<int> winding(const TaggedMesh& m, const Shell& shell, const Vec3& p) {
    int w = 0;
    for (uint32_t t : shell.tris) {
        const Vec3 &a = m.points[m.tris[t][0]], &b = m.points[m.tris[t][1]], &c = m.points[m.tris[t][2]];
        if (p.x < std::min({a.x, b.x, c.x}) || p.x > std::max({a.x, b.x, c.x}) || p.y < std::min({a.y, b.y, c.y}) ||
            p.y > std::max({a.y, b.y, c.y}))
            continue;
        const int s = orient2d(a, b, c, 0, 1);
        if (s == 0) continue; // a vertical triangle: the ray passes along its plane or misses it
        const int sa = orient2d(a, b, p, 0, 1), sb = orient2d(b, c, p, 0, 1), sc = orient2d(c, a, p, 0, 1);
        if ((sa != 0 && sa != s) || (sb != 0 && sb != s) || (sc != 0 && sc != s)) continue;
        if (sa == 0 || sb == 0 || sc == 0) return std::nullopt;
        const int above = det3(p, a, p, b, p, c);
        if (above == 0) return std::nullopt;
        if (above == s) w += s;
    }
    return w;
}

// The winding of the shell about some point of `inner` that decides it cleanly.
std::optional<int> windingAbout(const TaggedMesh& m, const Shell& shell, const Shell& inner) {
    for (uint32_t t : inner.tris)
        for (uint32_t v : m.tris[t])
            if (std::optional<int> w = winding(m, shell, m.points[v])) return w;
    return std::nullopt;
}

// Whether segment pq passes through the inside of triangle abc, each sign decided exactly: a
// segment that only touches it (a sign of 0) does not.
bool piercesTriangle(const Vec3& p, const Vec3& q, const Vec3& a, const Vec3& b, const Vec3& c) {
    const int sp = det3(a, b, a, c, a, p), sq = det3(a, b, a, c, a, q);
    if (sp == 0 || sq == 0 || sp == sq) return false;
    const int s = det3(p, q, p, a, p, b);
    return s != 0 && det3(p, q, p, b, p, c) == s && det3(p, q, p, c, p, a) == s;
}

// Whether the shell passes through itself: two of its triangles that share no point, one with an
// edge through the other's inside. Triangles that only touch, or that cross beside a point they
// share, are not found.
bool crossesItself(const TaggedMesh& m, const Shell& shell, const Cancellation* cancel) {
    LargeVector<Box> boxes(shell.tris.size());
    for (size_t i = 0; i < shell.tris.size(); ++i)
        for (uint32_t v : m.tris[shell.tris[i]]) boxes[i].add(m.points[v]);
    const Bvh bvh(boxes);
    std::atomic<bool> found = false;
    auto pierce = [&](const std::array<uint32_t, 3>& edges, const std::array<uint32_t, 3>& tri) {
        const Vec3 &a = m.points[tri[0]], &b = m.points[tri[1]], &c = m.points[tri[2]];
        for (int k = 0; k < 3; ++k)
            if (piercesTriangle(m.points[edges[k]], m.points[edges[(k + 1) % 3]], a, b, c)) return true;
        return false;
    };
    parallelChunks(
        shell.tris.size(), crossingSearchRange,
        [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end && !found.load(std::memory_order_relaxed); ++i) {
                const auto& t = m.tris[shell.tris[i]];
                bvh.query(boxes[i], [&](uint32_t j) {
                    const auto& u = m.tris[shell.tris[j]];
                    if (j <= i || std::any_of(t.begin(), t.end(),
                                              [&](uint32_t v) { return v == u[0] || v == u[1] || v == u[2]; }))
                        return;
                    if (pierce(t, u) || pierce(u, t)) found = true;
                });
            }
        },
        cancel);
    return found;
}

// The triangles of the given shells as one mesh of their own, tags kept.
TaggedMesh meshOf(const TaggedMesh& m, const std::vector<const Shell*>& shells) {
    TaggedMesh out;
    out.rank = m.rank;
    std::vector<uint32_t> index(m.points.size(), UINT32_MAX);
    for (const Shell* shell : shells)
        for (uint32_t t : shell->tris) {
            std::array<uint32_t, 3> tri;
            for (int k = 0; k < 3; ++k) {
                uint32_t& i = index[m.tris[t][k]];
                if (i == UINT32_MAX) i = uint32_t(out.points.size()), out.points.push_back(m.points[m.tris[t][k]]);
                tri[k] = i;
            }
            out.tris.push_back(tri);
            out.origin.push_back(m.origin[t]);
            out.faceIDs.push_back(m.faceIDs[t]);
        }
    return out;
}

// A mesh searched for shells passing through themselves.
struct Searched {
    bool crosses = false;            // a shell of it passes through itself
    std::optional<TaggedMesh> solid; // then the solid of its positive winding, its union with itself
};

// Where a shell of the mesh passes through itself, its union with itself, unless that is flawed
// or fails. Parts of the mesh lying on each other in one plane are not resolved by it, whatever it
// ranks: the clean-up can close a wrongly joined result around them into a sound-looking mesh
// that lacks the part wound twice, so such a mesh is told by its layers before the union.
Searched searched(const TaggedMesh& mesh, const Cancellation* cancel) {
    Searched s;
    const std::vector<Shell> shells = shellsOf(mesh);
    s.crosses =
        std::any_of(shells.begin(), shells.end(), [&](const Shell& x) { return crossesItself(mesh, x, cancel); });
    if (!s.crosses || overlappingLayers(mesh, std::vector<bool>(mesh.points.size(), true)) == Layering::layers)
        return s;
    try {
        TaggedMesh joined = booleanMeshes(mesh, mesh, BooleanKind::add, cancel);
        if (joined.rank != ResultRank::flawed) s.solid = std::move(joined);
    } catch (const GeoFailure&) {}
    return s;
}

// The operation run on the meshes; where a run met a place wound twice or more, or less than once,
// or the operation failed, the meshes are searched for shells passing through themselves and the
// operation runs again on the solids of their positive winding. A mesh left passing through itself
// ranks the result flawed. `first` is the operation tried first: none where it stopped at such a
// place, to be run whole where no mesh changes.
template <class First, class Operation>
TaggedMesh searchedWhereWoundTwice(const std::vector<const TaggedMesh*>& meshes, First&& first, Operation&& operation,
                                   const Cancellation* cancel) {
    std::exception_ptr failure;
    std::optional<TaggedMesh> result;
    bool stopped = false;
    try {
        result = first(meshes);
        stopped = !result;
    } catch (const GeoFailure&) {
        failure = std::current_exception();
    }
    if (result && !result->woundTwice) return std::move(*result);
    std::vector<Searched> found;
    std::vector<const TaggedMesh*> solids;
    ResultRank worst = ResultRank::sound;
    bool changed = false;
    for (const TaggedMesh* m : meshes) {
        found.push_back(searched(*m, cancel));
        const Searched& f = found.back();
        changed = changed || f.solid;
        if (f.crosses) worst = std::max(worst, f.solid ? f.solid->rank : ResultRank::flawed);
    }
    if (!changed) {
        if (failure) std::rethrow_exception(failure);
        if (stopped) result = operation(meshes);
        result->rank = std::max(result->rank, worst);
        return std::move(*result);
    }
    for (size_t i = 0; i < meshes.size(); ++i) solids.push_back(found[i].solid ? &*found[i].solid : meshes[i]);
    TaggedMesh r = operation(solids);
    r.rank = std::max(r.rank, worst);
    return r;
}

} // namespace

TaggedMesh booleanOfSolids(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind, const Cancellation* cancel) {
    return searchedWhereWoundTwice(
        {&a, &b},
        [&](const std::vector<const TaggedMesh*>& m) { return booleanUnlessWoundTwice(*m[0], *m[1], kind, cancel); },
        [&](const std::vector<const TaggedMesh*>& m) { return booleanMeshes(*m[0], *m[1], kind, cancel); }, cancel);
}

TaggedMesh unionOfSolids(std::vector<TaggedMesh> meshes, const Cancellation* cancel) {
    std::vector<const TaggedMesh*> all;
    for (const TaggedMesh& m : meshes) all.push_back(&m);
    auto unionOf = [&](const std::vector<const TaggedMesh*>& m) {
        std::vector<TaggedMesh> copies;
        copies.reserve(m.size());
        for (const TaggedMesh* x : m) copies.push_back(*x);
        return unionMeshes(std::move(copies), cancel);
    };
    return searchedWhereWoundTwice(
        all, [&](const std::vector<const TaggedMesh*>& m) { return std::optional<TaggedMesh>(unionOf(m)); }, unionOf,
        cancel);
}

TaggedMesh withoutOverlappingShells(TaggedMesh mesh, const Cancellation* cancel) {
    const std::vector<Shell> shells = shellsOf(mesh);
    std::vector<const Shell*> solids, voids;
    for (const Shell& s : shells) (s.volume >= 0 ? solids : voids).push_back(&s);
    if (solids.size() < 2 || !anyBoxesMeet(solids)) return mesh;

    // Each void goes with the smallest solid shell around it.
    std::vector<std::vector<const Shell*>> groups(solids.size());
    for (size_t i = 0; i < solids.size(); ++i) groups[i].push_back(solids[i]);
    for (const Shell* v : voids) {
        if (cancel) cancel->check();
        std::optional<size_t> owner;
        for (size_t i = 0; i < solids.size(); ++i) {
            const Shell& s = *solids[i];
            if (!s.box.overlaps(v->box) || (owner && solids[*owner]->volume <= s.volume)) continue;
            if (windingAbout(mesh, s, *v).value_or(0) > 0) owner = i;
        }
        if (owner) groups[*owner].push_back(v);
    }
    std::vector<TaggedMesh> parts;
    parts.reserve(groups.size());
    for (const auto& g : groups) parts.push_back(meshOf(mesh, g));
    return unionMeshes(std::move(parts), cancel);
}

} // namespace TolvaKernel::geo
