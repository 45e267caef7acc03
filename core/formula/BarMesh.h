#pragma once
// The closed mesh of a grid of upright boxes, as the bars of a data body stand.
#include "core/formula/IsoSurface.h"

#include <cstdint>
#include <vector>

namespace TolvaCore::DataBodies {

/// The bars' mesh with its plane faces, known as it is built.
struct Bars {
    IsoSurface::Mesh mesh;
    /// Per triangle, its face: the connected flat regions of one plane each, numbered in order of
    /// their first triangle.
    std::vector<uint32_t> faceOfTriangle;
};

/// The union of the boxes [xs[i], xs[i+1]] × [ys[j], ys[j+1]] × [0, grid[j·nx + i]] as one
/// watertight mesh, wound outward: runs of equal height merged, no T-junctions, and separate
/// vertices where solids only touch along an edge or at a corner. xs and ys ascend.
Bars barMesh(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& grid);

} // namespace TolvaCore::DataBodies
