#pragma once
// Booleans in which one operand is a sheet of open faces. A union keeps both side by side; flat
// sheets in one plane are cut or combined as 2D regions there, against the other sheet or the
// cross-section of a solid, keeping which source curve each outline edge came from; curved
// sheets are trimmed triangle by triangle against a solid; a solid is left alone by sheets.
#include "kernel/core/Body.h"

namespace TolvaKernel {

/// The boolean of a pair where a or b is an open-face body.
Body openFaceBoolean(const Body& a, const Body& b, BooleanOp op);

} // namespace TolvaKernel
