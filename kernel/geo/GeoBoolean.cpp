// geo_boolean, geo_union_all and geo_minkowski: the C face of the mesh-boolean engine.
#include "kernel/geo/GeoBooleanInternal.h"

#include "kernel/geo/GeoInternal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaKernel::geo {

TaggedMesh taggedMesh(const GeoMeshIn* mesh, uint32_t origin) {
    requireValidMesh(mesh);
    TaggedMesh m;
    m.points.resize(mesh->vertCount);
    for (uint32_t i = 0; i < mesh->vertCount; ++i)
        m.points[i] = {mesh->xyz[3 * i], mesh->xyz[3 * i + 1], mesh->xyz[3 * i + 2]};
    m.tris.resize(mesh->triCount);
    for (uint32_t t = 0; t < mesh->triCount; ++t)
        m.tris[t] = {mesh->tris[3 * t], mesh->tris[3 * t + 1], mesh->tris[3 * t + 2]};
    m.origin.assign(mesh->triCount, origin);
    if (mesh->faceIDs) m.faceIDs.assign(mesh->faceIDs, mesh->faceIDs + mesh->triCount);
    else m.faceIDs.assign(mesh->triCount, 0);
    return m;
}

GeoMeshOut* meshOut(const TaggedMesh& m) {
    if (m.points.size() > UINT32_MAX || m.tris.size() > UINT32_MAX) throw GeoFailure(GeoStatus::resultTooLarge);
    MeshOutPtr out = newMeshOut(uint32_t(m.points.size()), uint32_t(m.tris.size()));
    for (size_t i = 0; i < m.points.size(); ++i)
        for (int k = 0; k < 3; ++k) out->xyz[3 * i + k] = m.points[i][k];
    for (size_t t = 0; t < m.tris.size(); ++t) {
        std::copy(m.tris[t].begin(), m.tris[t].end(), out->tris + 3 * t);
        out->faceIDs[t] = m.faceIDs[t];
        out->origin[t] = m.origin[t];
    }
    return out.release();
}

namespace {

// Face number of triangles that lie on no input face (swept walls, moved copies).
constexpr uint32_t noFace = UINT32_MAX;

TaggedMesh hullOf(const std::vector<Vec3>& points, uint32_t origin) {
    GeoMeshOut* raw = nullptr;
    char err[256] = {};
    if (geo_hull(reinterpret_cast<const double*>(points.data()), uint32_t(points.size()), &raw, err) != 0)
        return {}; // a flat sweep (a degenerate triangle) covers no volume
    const MeshOutPtr hull(raw);
    TaggedMesh m;
    for (uint32_t i = 0; i < hull->vertCount; ++i) m.points.push_back({hull->xyz[3 * i], hull->xyz[3 * i + 1], hull->xyz[3 * i + 2]});
    for (uint32_t t = 0; t < hull->triCount; ++t) m.tris.push_back({hull->tris[3 * t], hull->tris[3 * t + 1], hull->tris[3 * t + 2]});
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

bool isConvex(const TaggedMesh& m) {
    const TaggedMesh hull = hullOf(m.points, 0);
    const double v = meshVolume(m), h = meshVolume(hull);
    return h > 0 && std::fabs(h - v) <= 1e-9 * h;
}

// The volume swept by a moving over every point of b: hulls of each triangle of a with b when b
// is convex, else of every pair of triangles, together with copies of b at a's corners.
std::vector<TaggedMesh> sweeps(const TaggedMesh& a, const TaggedMesh& b) {
    std::vector<TaggedMesh> pieces;
    std::vector<Vec3> cloud;
    if (isConvex(b)) {
        for (const auto& t : a.tris) {
            cloud.clear();
            for (uint32_t v : t)
                for (const Vec3& q : b.points) cloud.push_back(a.points[v] + q);
            pieces.push_back(hullOf(cloud, 1));
        }
        return pieces;
    }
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

// Minkowski sum a + b, or difference (a shrunk by b: the points x with x + b inside a).
TaggedMesh minkowski(const TaggedMesh& a, const TaggedMesh& b, bool sum) {
    if (a.tris.empty() || b.tris.empty()) return sum ? TaggedMesh{} : a;
    // A reference point r of b: the origin when b holds it, so that a keeps its place.
    const Vec3 r = containsOrigin(b) ? Vec3{} : b.points[b.tris[0][0]];
    TaggedMesh b0 = b;
    for (auto& p : b0.points) p = sum ? p - r : r - p;
    if (!sum) // reflected through r: turned inside out, so turn the triangles back
        for (auto& t : b0.tris) std::swap(t[1], t[2]);
    // The hulls split their flat sides into triangles in no fixed way; when the engine cannot
    // settle one set of pieces, another split is tried.
    for (int attempt = 0;; ++attempt) {
        try {
            std::vector<TaggedMesh> pieces = sweeps(a, b0);
            if (sum) pieces.push_back(a);
            TaggedMesh result = unionMeshes(std::move(pieces));
            if (!sum) result = booleanMeshes(a, result, BooleanKind::subtract);
            for (auto& p : result.points) p += sum ? r : -r;
            return result;
        } catch (const GeoFailure&) {
            if (attempt == 2) throw;
        }
    }
}

} // namespace
} // namespace TolvaKernel::geo

using namespace TolvaKernel::geo;

extern "C" {

int geo_boolean(const GeoMeshIn* a, const GeoMeshIn* b, int op, GeoMeshOut** out, char* err) {
    return guarded(err, [&] {
        if (!out) throw GeoFailure("The geometry kernel failed");
        const TaggedMesh ma = taggedMesh(a, 0), mb = taggedMesh(b, 1);
        const BooleanKind kind = op == 0 ? BooleanKind::add : op == 1 ? BooleanKind::subtract : BooleanKind::intersect;
        GeoMeshOut* result = meshOut(booleanMeshes(ma, mb, kind));
        *out = result;
    });
}

int geo_union_all(const GeoMeshIn* meshes, uint32_t count, GeoMeshOut** out, char* err) {
    return guarded(err, [&] {
        if (!out || (count > 0 && !meshes)) throw GeoFailure("The geometry kernel failed");
        std::vector<TaggedMesh> ms;
        ms.reserve(count);
        for (uint32_t i = 0; i < count; ++i) ms.push_back(taggedMesh(meshes + i, i));
        GeoMeshOut* result = meshOut(unionMeshes(std::move(ms)));
        *out = result;
    });
}

int geo_minkowski(const GeoMeshIn* a, const GeoMeshIn* b, int sum, GeoMeshOut** out, char* err) {
    return guarded(err, [&] {
        if (!out) throw GeoFailure("The geometry kernel failed");
        const TaggedMesh ma = taggedMesh(a, 0), mb = taggedMesh(b, 1);
        GeoMeshOut* result = meshOut(minkowski(ma, mb, sum != 0));
        *out = result;
    });
}

} // extern "C"
