#pragma once
// Solids from triangles: indexed meshes, triangle soups and sewing an existing shape.
#include "kernel/core/Shape.h"

#include <cstdint>
#include <vector>

namespace TolvaKernel::Kernel {

/// A closed solid from shared vertices and three indices per triangle; inward components are
/// turned, faces recognised at 30°. Fails with "The mesh data is damaged" on bad indices or
/// non-finite points, and with makeSolid's sentences when the mesh is not a clean closed solid.
ShapeRef solid(const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& triangles);

/// The same solid from a mesh whose maker knows its plane faces: `faceOfTriangle` groups the
/// triangles, each group one connected flat region bounded by creases. The faces are taken from
/// the groups instead of being recognised, which saves most of the time on large meshes.
ShapeRef solid(std::vector<Vec3> vertices, std::vector<std::uint32_t> triangles,
               const std::vector<std::uint32_t>& faceOfTriangle);

/// A closed solid from a triangle soup, nine floats per triangle, welded at 1e-6 of its size.
ShapeRef solid(const std::vector<float>& triangleCoordinates);

/// The shape's points welded at `tolerance`: an outward solid with its faces refitted when that
/// closes it, else the welded surface with its faces unified.
ShapeRef sewSolid(const Shape& shape, double tolerance);

} // namespace TolvaKernel::Kernel
