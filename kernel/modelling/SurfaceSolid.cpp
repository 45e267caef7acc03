#include "kernel/modelling/SurfaceSolid.h"

#include "kernel/core/KernelError.h"

namespace TolvaKernel {

Body solidFromSurface(const Body&, const Vec3&) {
    // Sweeping curved sheets into solids is not built yet; refuse rather than guess.
    throw KernelError(KernelError::Kind::kernel, "Curved faces cannot be extruded yet.");
}

} // namespace TolvaKernel
