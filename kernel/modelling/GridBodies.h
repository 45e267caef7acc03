#pragma once
// Bodies from point grids: open free-form surfaces through rows of points, reliefs over a grid
// of heights (open, or closed by four walls and a flat bottom), and solids inside grids that close
// on themselves. Each grid becomes one grid face; a relief solid's faces are the top, the walls
// along its sides 0 to 3 (y = 0, x = max, y = max, x = 0 of the frame) and the bottom.
#include "kernel/core/Shape.h"

#include <array>
#include <memory>
#include <vector>

namespace TolvaKernel {

/// The rows' points as one grid (rows run along u); fails unless there are 2 × 2 finite points in
/// rows of equal length.
std::shared_ptr<const GridSurface> gridSurface(const std::vector<std::vector<Vec3>>& rows, bool closedU, bool closedV);

/// The grid tessellated with `subdivisions` samples per cell into a one-face body.
Body gridBody(const std::shared_ptr<const GridSurface>& grid, int subdivisions);

/// Triangles (three corner numbers each) filling one simple polygon given as x0, y0, x1, y1, ...
std::vector<std::array<int, 3>> fillSide(const std::vector<double>& polygon);

/// The solid under a relief of nx × ny heights (x fastest) placed on `frame` (see `Kernel`).
Body heightSolidBody(const std::vector<double>& heights, int nx, int ny, const Vec2& origin, const Vec2& spacing,
                     const Plane& frame);

/// The solid inside rows whose first and last rows, and each row's ends, meet within
/// max(5 · tolerance, 0.001); `chord` sets how finely the surface is sampled.
Body closedSurfaceBody(const std::vector<std::vector<Vec3>>& rows, double tolerance, double chord);

namespace Kernel {
/// An open free-form surface through the rows; `tolerance` does not change the result.
ShapeRef surface(const std::vector<std::vector<Vec3>>& rows, double tolerance);
/// An open relief: sample (i, j) stands at frame coordinates origin + spacing ⊙ (i, j), lifted
/// along the frame's normal by heights[i + nx·j]; the triangles run through the samples.
ShapeRef heightSurface(const std::vector<double>& heights, int nx, int ny, const Vec2& origin, const Vec2& spacing,
                       const Plane& frame, double tolerance);
/// The relief closed by four walls and a bottom in the frame plane; every height must be above 0.
ShapeRef heightSolid(const std::vector<double>& heights, int nx, int ny, const Vec2& origin, const Vec2& spacing,
                     const Plane& frame, double tolerance);
/// The solid inside rows that close on themselves in both directions.
ShapeRef closedSurfaceSolid(const std::vector<std::vector<Vec3>>& rows, double tolerance);
} // namespace Kernel

} // namespace TolvaKernel
