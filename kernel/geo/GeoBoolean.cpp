// geo_boolean and geo_union_all: the C face of the mesh-boolean engine.
#include "kernel/geo/GeoBooleanInternal.h"

#include "kernel/core/NonManifold.h"
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/engine/Shells.h"

#include <algorithm>
#include <optional>

namespace TolvaKernel::geo {

namespace {

// The mesh as it is, its triangles tagged with `origin`.
TaggedMesh tagged(const GeoMeshIn& mesh, uint32_t origin) {
    // Copies without checking, so counts, pointers and indices must already be known to be valid.
    TaggedMesh m;
    m.points.resize(mesh.vertCount);
    for (uint32_t i = 0; i < mesh.vertCount; ++i)
        m.points[i] = {mesh.xyz[3 * i], mesh.xyz[3 * i + 1], mesh.xyz[3 * i + 2]};
    m.tris.resize(mesh.triCount);
    for (uint32_t t = 0; t < mesh.triCount; ++t)
        m.tris[t] = {mesh.tris[3 * t], mesh.tris[3 * t + 1], mesh.tris[3 * t + 2]};
    // One tag per triangle, so that a triangle can be traced back to its operand.
    m.origin.assign(mesh.triCount, origin);
    if (mesh.faceIDs)
        m.faceIDs.assign(mesh.faceIDs, mesh.faceIDs + mesh.triCount);
    else
        m.faceIDs.assign(mesh.triCount, 0);
    return m;
}

// A mesh whose edges are shared by four or more triangles (solids touching along an edge), its
// solids separated; none where that leaves it still not closed and manifold. Costs a pass over
// the mesh, and only meshes the check refused pay it.
std::optional<TaggedMesh> separatedSolids(const GeoMeshIn& mesh, uint32_t origin) {
    Body body;
    body.points.resize(mesh.vertCount);
    for (uint32_t i = 0; i < mesh.vertCount; ++i)
        body.points[i] = {mesh.xyz[3 * i], mesh.xyz[3 * i + 1], mesh.xyz[3 * i + 2]};
    body.tris.assign(mesh.tris, mesh.tris + 3 * size_t(mesh.triCount));
    separateNonManifold(body);
    // The point count can differ after separation and must fit the record's 32-bit field before
    // the cast below.
    if (body.points.size() > UINT32_MAX) return std::nullopt;
    std::vector<double> xyz;
    xyz.reserve(3 * body.points.size());
    for (const Vec3& p : body.points) xyz.insert(xyz.end(), {p.x, p.y, p.z});
    // Only borrows the buffers of xyz and body, so it must be copied before returning. Reusing
    // triCount and faceIDs requires that separation keeps the triangles' number and order.
    const GeoMeshIn separated{xyz.data(), uint32_t(body.points.size()), body.tris.data(), mesh.triCount, mesh.faceIDs};
    if (meshStatus(&separated) != GeoStatus::noError) return std::nullopt;
    return tagged(separated, origin);
}

} // namespace

TaggedMesh taggedMesh(const GeoMeshIn* mesh, uint32_t origin) {
    // A null mesh gets a status other than notManifold, so it reaches the throw without being
    // dereferenced.
    const GeoStatus status = meshStatus(mesh);
    if (status == GeoStatus::noError) return tagged(*mesh, origin);
    if (status == GeoStatus::notManifold)
        if (std::optional<TaggedMesh> m = separatedSolids(*mesh, origin)) return std::move(*m);
    // A failed separation also ends here and reports the status of the mesh as it was given.
    throw GeoFailure(status);
}

GeoMeshOut* meshOut(const TaggedMesh& m) {
    // Checked before the casts below, which would otherwise silently cut off the upper bits.
    if (m.points.size() > UINT32_MAX || m.tris.size() > UINT32_MAX) throw GeoFailure(GeoStatus::resultTooLarge);
    MeshOutPtr out = newMeshOut(uint32_t(m.points.size()), uint32_t(m.tris.size()));
    for (size_t i = 0; i < m.points.size(); ++i)
        for (int k = 0; k < 3; ++k) out->xyz[3 * i + k] = m.points[i][k];
    for (size_t t = 0; t < m.tris.size(); ++t) {
        // Flattens the corners: triangle 2 fills slots 6 to 8. Both tag arrays must hold one entry
        // per triangle.
        std::copy(m.tris[t].begin(), m.tris[t].end(), out->tris + 3 * t);
        out->faceIDs[t] = m.faceIDs[t];
        out->origin[t] = m.origin[t];
    }
    // Until this point the pointer object owns the record; from here on the caller does.
    return out.release();
}

// Passing a TaggedMesh selects the other overload, so this does not call itself. The mesh is not
// checked here.
void rememberUncrossed(const GeoMeshIn& mesh) { rememberUncrossed(tagged(mesh, 0)); }

int rankedBoolean(const GeoMeshIn* a, const GeoMeshIn* b, int op, GeoMeshOut** out, char* err, ResultRank* rank) {
    return guarded(err, [&] {
        if (!out) throw GeoFailure("The geometry kernel failed");
        // Origins 0 and 1 mark which operand a triangle came from.
        const TaggedMesh ma = withoutOverlappingShells(taggedMesh(a, 0)),
                         mb = withoutOverlappingShells(taggedMesh(b, 1));
        // 0 adds, 1 subtracts, and every other value intersects.
        const BooleanKind kind = op == 0 ? BooleanKind::add : op == 1 ? BooleanKind::subtract : BooleanKind::intersect;
        const TaggedMesh r = booleanOfSolids(ma, mb, kind);
        *out = meshOut(r);
        // The operands' ranks count too, as removing overlapping shells happens before the boolean
        // and r.rank alone might not show it.
        if (rank) *rank = std::max({r.rank, ma.rank, mb.rank});
    });
}

int rankedUnionAll(const GeoMeshIn* meshes, uint32_t count, GeoMeshOut** out, char* err, ResultRank* rank) {
    return guarded(err, [&] {
        // A null list is accepted when count is 0, and the union then receives an empty vector.
        if (!out || (count > 0 && !meshes)) throw GeoFailure("The geometry kernel failed");
        std::vector<TaggedMesh> ms;
        ms.reserve(count);
        // Each mesh's place in the list becomes its origin tag.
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
    // The C record has no field for the rank, so none is requested.
    return rankedBoolean(a, b, op, out, err, nullptr);
}

int geo_union_all(const GeoMeshIn* meshes, uint32_t count, GeoMeshOut** out, char* err) {
    return rankedUnionAll(meshes, count, out, err, nullptr);
}

} // extern "C"
