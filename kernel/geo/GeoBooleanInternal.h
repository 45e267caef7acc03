#pragma once
// Conversions between the geo_ mesh records and the boolean engine's meshes.
#include "kernel/geo/TolvaGeo.h"
#include "kernel/geo/engine/MeshBoolean.h"

namespace TolvaKernel::geo {

/// A checked copy of an input mesh, every triangle tagged with operand `origin` (throws the
/// mesh's status as a GeoFailure when it is not a closed, oriented, index-manifold mesh).
TaggedMesh taggedMesh(const GeoMeshIn* mesh, uint32_t origin);

/// A newly allocated result record holding `mesh`; the caller frees it with geo_mesh_free.
GeoMeshOut* meshOut(const TaggedMesh& mesh);

} // namespace TolvaKernel::geo
