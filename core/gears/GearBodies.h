#pragma once
// Printable solids of a gear system: one body per shaft with its gears, hub and bore, and the base
// plate with its pins or rod holes.
#include "core/gears/GearLayout.h"
#include "core/gears/GearSystem.h"
#include "core/model/Fit.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"
#include "kernel/core/Vector.h"

#include <string>
#include <vector>

namespace TolvaCore::GearBodies {

/// One printable body with its name and display colour.
struct Body {
    std::string name;
    TolvaKernel::ShapeRef shape;
    TolvaKernel::Vec3f color;
};

/// The shaft bodies in shaft order, then the base plate, with notes on printability.
struct Result {
    std::vector<Body> bodies;
    std::vector<std::string> notes;
};

/// Builds the layout of a system on its resolved plane (layout positions are plane coordinates).
/// Throws a `BuildFailure` with the user's sentence; kernel failures pass through unchanged.
Result build(const GearSystem& system, const GearLayout& layout, const TolvaKernel::Plane& plane,
             const FitSettings& fit);

} // namespace TolvaCore::GearBodies
