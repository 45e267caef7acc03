#pragma once
// Triangulation of the loops that make up one face of a boolean result. The loops come from the
// engine's topology, which is always consistent, while their rounded positions may be slightly
// invalid (nearly touching, nearly collinear, even crossing by a rounding error). So this never
// fails: it prefers good ears and visible bridges, and falls back to the least bad choice.
#include "kernel/core/Vector.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TolvaKernel::geo {

/// Triangles (as indices into `points`) covering the region bounded by `loops`: counter-clockwise
/// loops are outer boundaries, clockwise ones holes in the smallest outer loop around them.
/// Every loop edge is an edge of exactly one triangle; no triangle repeats an index.
std::vector<std::array<uint32_t, 3>> triangulateLoops(const std::vector<Vec2>& points,
                                                      const std::vector<std::vector<uint32_t>>& loops);

/// Flips the longest side of each triangle of no area in `tris` (a triangulation of `loops`) with
/// the triangle across it, where both new triangles have area. Then, where `towardsDelaunay`,
/// flips sides until each triangle's circle holds no point of the triangle across a side (a
/// constrained Delaunay triangulation, up to rounding): long thin triangles become short,
/// well-shaped ones. The loops' sides stay.
void flipFace(const std::vector<Vec2>& points, const std::vector<std::vector<uint32_t>>& loops,
              std::vector<std::array<uint32_t, 3>>& tris, bool towardsDelaunay);

} // namespace TolvaKernel::geo
