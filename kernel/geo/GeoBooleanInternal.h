#pragma once
// Conversions between the geo_ mesh records and the boolean engine's meshes.
#include "kernel/geo/TolvaGeo.h"
#include "kernel/geo/engine/MeshBoolean.h"

namespace TolvaKernel::geo {

/// A checked copy of an input mesh, every triangle tagged with operand `origin` (throws the
/// mesh's status as a GeoFailure when it is not a closed, oriented, index-manifold mesh). Solids
/// touching along an edge or at a point in one mesh are separated first (separateNonManifold).
TaggedMesh taggedMesh(const GeoMeshIn* mesh, uint32_t origin);

/// A newly allocated result record holding `mesh`; the caller frees it with geo_mesh_free.
GeoMeshOut* meshOut(const TaggedMesh& mesh);

/// geo_boolean, geo_union_all and geo_minkowski, also telling the result's rank, for which the C
/// record has no room: `rank` (may be null) is written on success only. A Minkowski sum or
/// difference is a chain of booleans and ranks as the worst of them.
int rankedBoolean(const GeoMeshIn* a, const GeoMeshIn* b, int op, GeoMeshOut** out, char* err, ResultRank* rank);
int rankedUnionAll(const GeoMeshIn* meshes, uint32_t count, GeoMeshOut** out, char* err, ResultRank* rank);
int rankedMinkowski(const GeoMeshIn* a, const GeoMeshIn* b, int sum, GeoMeshOut** out, char* err, ResultRank* rank);

/// The mesh as booleans will take it, remembered as not passing through itself (see
/// rememberUncrossed): for meshes whose maker knows that.
void rememberUncrossed(const GeoMeshIn& mesh);

} // namespace TolvaKernel::geo
