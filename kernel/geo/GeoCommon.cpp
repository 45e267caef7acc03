// Status messages, result allocation, input-mesh checks, the free functions and geo_check.
#include "kernel/geo/GeoInternal.h"

#include "kernel/core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace TolvaKernel::geo {
namespace {

// Points per range of the closedness check handed to a thread.
constexpr size_t rowRange = 16384;

} // namespace

const char* statusMessage(int status) {
    static const char* const messages[] = {
        "No error",
        "The mesh has a vertex that is not a number",
        "The mesh is not closed (it has holes or edges shared by more than two triangles)",
        "A triangle points at a missing vertex",
        "Mesh data has the wrong length",
        "Mesh data has no positions",
        "Mesh merge data is inconsistent",
        "Mesh merge data is inconsistent",
        "Mesh transform data has the wrong length",
        "Mesh run data has the wrong length",
        "Mesh face data has the wrong length",
        "The mesh could not be built",
        "The result is too large",
    };
    if (status < 0 || status > 12) return "The geometry kernel failed";
    return messages[status];
}

void writeError(char* err, const char* text) {
    if (err) std::snprintf(err, 256, "%s", text);
}

namespace {
template <class T>
T* allocate(size_t count) {
    void* block = std::calloc(std::max<size_t>(count, 1), sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
}
} // namespace

MeshOutPtr newMeshOut(uint32_t vertCount, uint32_t triCount) {
    MeshOutPtr mesh(allocate<GeoMeshOut>(1));
    mesh->xyz = allocate<double>(size_t(vertCount) * 3);
    mesh->tris = allocate<uint32_t>(size_t(triCount) * 3);
    mesh->faceIDs = allocate<uint32_t>(triCount);
    mesh->origin = allocate<uint32_t>(triCount);
    mesh->vertCount = vertCount;
    mesh->triCount = triCount;
    return mesh;
}

PathsPtr newPaths(uint32_t pointCount, uint32_t pathCount) {
    PathsPtr paths(allocate<GeoPaths>(1));
    paths->xy = allocate<double>(size_t(pointCount) * 2);
    paths->offsets = allocate<uint32_t>(size_t(pathCount) + 1);
    paths->pathCount = pathCount;
    return paths;
}

GeoStatus meshStatus(const GeoMeshIn* mesh, const std::vector<bool>* around) {
    if (!mesh) return GeoStatus::invalidConstruction;
    const uint32_t nv = mesh->vertCount, nt = mesh->triCount;
    if (nv > 0 && !mesh->xyz) return GeoStatus::missingPositionProperties;
    if (nt > 0 && !mesh->tris) return GeoStatus::propertiesWrongLength;
    const uint32_t* tris = mesh->tris;
    auto looked = [&](uint32_t v) { return !around || (*around)[v]; };
    // The triangles at the looked-at points (all, without `around`), listed per range of
    // triangles on threads in one pass that checks every index first. Every triangle using an
    // edge at such a point is listed, since it holds the point.
    std::vector<std::vector<uint32_t>> listed(around ? (size_t(nt) + rowRange - 1) / rowRange : 0);
    std::atomic<bool> outOfBounds{false};
    parallelChunks(nt, rowRange, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t) {
            const uint32_t* c = tris + 3 * t;
            if (c[0] >= nv || c[1] >= nv || c[2] >= nv) return outOfBounds.store(true, std::memory_order_relaxed);
            if (around && (looked(c[0]) || looked(c[1]) || looked(c[2])))
                listed[begin / rowRange].push_back(uint32_t(t));
        }
    });
    if (outOfBounds) return GeoStatus::vertexOutOfBounds;
    auto eachListed = [&](auto&& f) {
        if (!around)
            for (uint32_t t = 0; t < nt; ++t) f(tris + 3 * size_t(t));
        for (const std::vector<uint32_t>& range : listed)
            for (uint32_t t : range) f(tris + 3 * size_t(t));
    };
    std::atomic<bool> nonFinite{false};
    parallelChunks(nv, rowRange, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v)
            if (looked(uint32_t(v)))
                for (int k = 0; k < 3; ++k)
                    if (!std::isfinite(mesh->xyz[3 * v + k])) return nonFinite.store(true, std::memory_order_relaxed);
    });
    if (nonFinite) return GeoStatus::nonFiniteVertex;

    // Outgoing edges per vertex (compressed rows) of the listed triangles: every directed edge at
    // a looked-at point must appear once, and its reverse exactly once, for the mesh to be closed,
    // oriented and manifold by index there. Around a few points, rows are kept only for the
    // points of the listed triangles, numbered as they come: a check around a small cut into a
    // large mesh then costs what the cut touched.
    std::vector<uint32_t> rowOf, pointOf; // around: each point's row, and each row's point
    uint32_t rows = nv;
    if (around) {
        rowOf.assign(nv, UINT32_MAX), rows = 0;
        eachListed([&](const uint32_t* c) {
            for (int k = 0; k < 3; ++k)
                if (rowOf[c[k]] == UINT32_MAX) rowOf[c[k]] = rows++, pointOf.push_back(c[k]);
        });
    }
    auto row = [&](uint32_t v) { return around ? rowOf[v] : v; };
    auto point = [&](uint32_t r) { return around ? pointOf[r] : r; };
    std::vector<uint32_t> start(size_t(rows) + 1, 0);
    eachListed([&](const uint32_t* c) {
        for (int k = 0; k < 3; ++k) ++start[row(c[k]) + 1];
    });
    for (size_t r = 0; r < rows; ++r) start[r + 1] += start[r];
    std::vector<uint32_t> target(start[rows]), fill(start.begin(), start.end() - 1);
    bool degenerate = false;
    eachListed([&](const uint32_t* c) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = c[k], b = c[(k + 1) % 3];
            degenerate = degenerate || a == b;
            target[fill[row(a)]++] = b;
        }
    });
    if (degenerate) return GeoStatus::notManifold;
    // Long rows are sorted and searched: a point where many triangles meet (a fan across a face)
    // costs its edges' count times its logarithm, not its square. Short ones are read through.
    // Rows are sorted, then checked, in ranges on threads: a large result is checked whole.
    constexpr uint32_t longRow = 16;
    parallelChunks(rows, rowRange, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r)
            if (start[r + 1] - start[r] > longRow) std::sort(target.begin() + start[r], target.begin() + start[r + 1]);
    });
    auto times = [&](uint32_t a, uint32_t b) -> ptrdiff_t {
        const auto from = target.begin() + start[row(a)], to = target.begin() + start[row(a) + 1];
        if (to - from <= longRow) return std::count(from, to, b);
        const auto [low, high] = std::equal_range(from, to, b);
        return high - low;
    };
    // Whether every edge of row r, at a looked-at point or to one, is there once and its reverse
    // once.
    auto rowSound = [&](uint32_t r) {
        const uint32_t a = point(r);
        const auto begin = target.begin() + start[r], end = target.begin() + start[r + 1];
        for (auto i = begin; i != end; ++i) {
            const uint32_t b = *i;
            if (!looked(a) && !looked(b)) continue;
            // Another a -> b after this one (the next, in a sorted row)?
            if (end - begin > longRow ? i + 1 != end && i[1] == b : std::find(i + 1, end, b) != end) return false;
            if (times(b, a) != 1) return false;
        }
        return true;
    };
    std::atomic<bool> open{false};
    parallelChunks(rows, rowRange, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end && !open.load(std::memory_order_relaxed); ++r)
            if (!rowSound(uint32_t(r))) open.store(true, std::memory_order_relaxed);
    });
    if (open) return GeoStatus::notManifold;
    return GeoStatus::noError;
}

void requireValidMesh(const GeoMeshIn* mesh) {
    const GeoStatus status = meshStatus(mesh);
    if (status != GeoStatus::noError) throw GeoFailure(status);
}

} // namespace TolvaKernel::geo

using namespace TolvaKernel::geo;

extern "C" {

void geo_mesh_free(GeoMeshOut* mesh) {
    if (!mesh) return;
    std::free(mesh->xyz);
    std::free(mesh->tris);
    std::free(mesh->faceIDs);
    std::free(mesh->origin);
    std::free(mesh);
}

void geo_paths_free(GeoPaths* paths) {
    if (!paths) return;
    std::free(paths->xy);
    std::free(paths->offsets);
    std::free(paths);
}

void geo_free(uint32_t* triangles) { std::free(triangles); }

int geo_check(const GeoMeshIn* mesh, char* err) {
    return guarded(err, [&] { requireValidMesh(mesh); });
}

} // extern "C"
