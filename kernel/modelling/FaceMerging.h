#pragma once
// Cleaning up faces after bodies are assembled from pieces.
#include "kernel/core/Shape.h"

namespace TolvaKernel {

/// Splits every face into its edge-connected pieces, then merges neighbouring faces whose
/// surfaces coincide (within 1e-6) and whose flipped flags agree. Points, triangles and wires
/// are untouched; a merged face keeps the record of its lowest-numbered member.
void unifyFaces(Body& body);

namespace Kernel {
/// A new shape whose body has gone through `unifyFaces`.
ShapeRef unify(const Shape& shape);
} // namespace Kernel

} // namespace TolvaKernel
