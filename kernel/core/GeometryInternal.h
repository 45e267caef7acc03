#pragma once
// Small geometric routines shared by several kernel sources.
#include "kernel/core/Affine.h"
#include "kernel/core/Plane.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace TolvaKernel {

/// Turns every triangle of a flat index list over by swapping its last two corners.
inline void reverseWinding(std::vector<std::uint32_t>& tris) {
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) std::swap(tris[t + 1], tris[t + 2]);
}

/// A plane under an affine map: the normal by the inverse transpose, the x direction made
/// perpendicular to it again (or invented when it collapses).
Plane transformedPlane(const Plane& plane, const Affine& affine);

} // namespace TolvaKernel
