#include "kernel/modelling/OpenFaces.h"

#include "kernel/core/KernelError.h"

namespace TolvaKernel {

Body openFaceBoolean(const Body&, const Body&, BooleanOp) {
    // Sheets are not combined yet; refuse rather than treat them as solids.
    throw KernelError(KernelError::Kind::kernel, "Open faces cannot be combined yet.");
}

} // namespace TolvaKernel
