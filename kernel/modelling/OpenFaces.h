#pragma once
// Booleans in which one operand is a sheet of open faces.
#include "kernel/core/Body.h"

namespace TolvaKernel {

/// The boolean of a pair where a or b is an open-face body.
Body openFaceBoolean(const Body& a, const Body& b, BooleanOp op);

} // namespace TolvaKernel
