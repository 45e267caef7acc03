#pragma once
// Polygon triangulation behind geo_triangulate, for polygons from outside the engine (sketch
// profiles, STEP faces, sides of grid bodies). It refuses loops that truly cross and uses every
// point. The engine fills the faces of a boolean result with its own ear clipper
// (engine/LoopTriangulation.h) instead: its loops come from a consistent topology whose rounded
// positions may cross slightly, so that one never fails and falls back to the least bad ear.
#include "kernel/core/Vector.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TolvaKernel::geo {

/// Triangulates polygons given as loops of indices into `points`: outer loops counter-clockwise,
/// holes clockwise, in any order (each hole is found inside its outer loop). Loops with fewer
/// than 3 indices are skipped. The triangles tile the loops: every side of a loop is a side of
/// one triangle in its direction, every other side one of as many triangles each way, and they
/// come back counter-clockwise as indices into `points`. So n points in h holes give n + 2h - 2
/// triangles per outer loop where loops meet at most at points, less those that would use one
/// index twice where loops share indices. Loops that run along each other's sides are joined
/// there by two triangles of no area per pair of shared sides: two outlines joined so give four
/// more than that count. Input that is valid up to rounding (touching, nearly collinear,
/// repeated points) is accepted; loops that truly cross throw std::runtime_error with a sentence.
std::vector<std::array<uint32_t, 3>> triangulatePolygons(const std::vector<Vec2>& points,
                                                         const std::vector<std::vector<uint32_t>>& loops);

/// The same with an explicit tolerance; a negative epsilon is derived from the point bounds.
std::vector<std::array<uint32_t, 3>>
triangulatePolygons(const std::vector<Vec2>& points, const std::vector<std::vector<uint32_t>>& loops, double epsilon);

} // namespace TolvaKernel::geo
