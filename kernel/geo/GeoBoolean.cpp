// geo_boolean and geo_union_all: the C face of the mesh-boolean engine.
#include "kernel/geo/GeoBooleanInternal.h"

#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/engine/Shells.h"

#include <algorithm>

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
    if (mesh->faceIDs)
        m.faceIDs.assign(mesh->faceIDs, mesh->faceIDs + mesh->triCount);
    else
        m.faceIDs.assign(mesh->triCount, 0);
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

int rankedBoolean(const GeoMeshIn* a, const GeoMeshIn* b, int op, GeoMeshOut** out, char* err, ResultRank* rank) {
    return guarded(err, [&] {
        if (!out) throw GeoFailure("The geometry kernel failed");
        const TaggedMesh ma = withoutOverlappingShells(taggedMesh(a, 0)),
                         mb = withoutOverlappingShells(taggedMesh(b, 1));
        const BooleanKind kind = op == 0 ? BooleanKind::add : op == 1 ? BooleanKind::subtract : BooleanKind::intersect;
        const TaggedMesh r = booleanOfSolids(ma, mb, kind);
        *out = meshOut(r);
        if (rank) *rank = std::max({r.rank, ma.rank, mb.rank});
    });
}

int rankedUnionAll(const GeoMeshIn* meshes, uint32_t count, GeoMeshOut** out, char* err, ResultRank* rank) {
    return guarded(err, [&] {
        if (!out || (count > 0 && !meshes)) throw GeoFailure("The geometry kernel failed");
        std::vector<TaggedMesh> ms;
        ms.reserve(count);
        for (uint32_t i = 0; i < count; ++i) ms.push_back(withoutOverlappingShells(taggedMesh(meshes + i, i)));
        const TaggedMesh r = unionOfSolids(std::move(ms));
        *out = meshOut(r);
        if (rank) *rank = r.rank;
    });
}

} // namespace TolvaKernel::geo

using namespace TolvaKernel::geo;

extern "C" {

int geo_boolean(const GeoMeshIn* a, const GeoMeshIn* b, int op, GeoMeshOut** out, char* err) {
    return rankedBoolean(a, b, op, out, err, nullptr);
}

int geo_union_all(const GeoMeshIn* meshes, uint32_t count, GeoMeshOut** out, char* err) {
    return rankedUnionAll(meshes, count, out, err, nullptr);
}

} // extern "C"
