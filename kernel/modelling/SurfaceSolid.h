#pragma once
// Closing open faces into solids.
#include "kernel/core/Body.h"

namespace TolvaKernel {

/// The open faces of `body` swept along `direction` into a closed solid.
Body solidFromSurface(const Body& body, const Vec3& direction);

} // namespace TolvaKernel
