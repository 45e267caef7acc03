#pragma once
// The closed mesh of a grid of upright boxes, as the bars of a data body stand.
#include "core/formula/IsoSurface.h"

#include <vector>

namespace TolvaCore::DataBodies {

/// The union of the boxes [xs[i], xs[i+1]] × [ys[j], ys[j+1]] × [0, grid[j·nx + i]] as one
/// watertight mesh, wound outward: runs of equal height merged, no T-junctions, and separate
/// vertices where solids only touch along an edge or at a corner. xs and ys ascend.
IsoSurface::Mesh barMesh(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& grid);

} // namespace TolvaCore::DataBodies
