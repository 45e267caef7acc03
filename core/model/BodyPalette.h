#pragma once
// The colours new bodies take in turn.
#include "kernel/core/Vector.h"

#include <array>

namespace TolvaCore {

/// Six colours, given to new bodies in order and then again from the first.
const std::array<TolvaKernel::Vec3f, 6>& bodyPalette();

} // namespace TolvaCore
