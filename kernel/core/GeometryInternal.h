#pragma once
// Small geometric routines shared by several kernel sources.
#include "kernel/core/Affine.h"
#include "kernel/core/Plane.h"

namespace TolvaKernel {

/// A plane under an affine map: the normal by the inverse transpose, the x direction made
/// perpendicular to it again (or invented when it collapses).
Plane transformedPlane(const Plane& plane, const Affine& affine);

} // namespace TolvaKernel
