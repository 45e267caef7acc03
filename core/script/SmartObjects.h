#pragma once
// Building a Place Copies step: where the copies go, the values of each copy, the smart object's
// body for each distinct set of values, and all copies united into one shape.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/UUID.h"
#include "core/model/BuildFailure.h"
#include "core/model/PlaceCopies.h"
#include "core/model/SmartObject.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"
#include "kernel/core/Vector.h"

namespace TolvaCore::SmartObjects {

/// Where one copy goes: its origin, where its local z axis points and where its local x axis
/// points before the step's turn.
struct Spot {
    TolvaKernel::Vec3 point;
    TolvaKernel::Vec3 normal{0, 0, 1};
    TolvaKernel::Vec3 xDir{1, 0, 0};
    friend bool operator==(const Spot&, const Spot&) = default;
};

/// A problem of the placement, one sentence; the step fails with it.
struct Failure : BuildFailure {
    using BuildFailure::BuildFailure;
};

/// The most copies one step makes.
constexpr int copyLimit = 2000;
/// How deep smart objects may place smart objects inside their own scripts.
constexpr int nestingLimit = 8;

using Values = std::map<std::string, double>;
using Shapes = std::map<UUID, TolvaKernel::ShapeRef>;
using PlaneResolver = std::function<TolvaKernel::Plane(const PlaneRef&)>;

/// The spots of a placement on the built bodies; a grid's plane comes from `resolvePlane`, whose
/// failures pass on.
std::vector<Spot> spots(const PlaceCopies::Placement& placement, const Shapes& shapes,
                        const PlaneResolver& resolvePlane);
/// Spots about `spacing` apart and at least `inset` from the borders of the listed faces (indices
/// the shape does not have are skipped), in face order. A spacing that is not a finite number above
/// 0.5 mm is 0.5; an inset that is not a positive finite number is 0.
std::vector<Spot> surfaceSpots(const TolvaKernel::Shape& shape, const std::vector<int64_t>& faces, double spacing,
                               double inset);
/// The values of every copy: the step's values, then its bindings evaluated at the spot.
std::vector<Values> values(const PlaceCopies& record, const std::vector<Spot>& spots);
/// The object's script run with the values written into its value lines, as one shape.
TolvaKernel::ShapeRef body(const SmartObject& object, const Values& values);

using BodyBuilder = std::function<TolvaKernel::ShapeRef(const SmartObject&, const Values&)>;
/// Every copy placed at its spot and turned, united into one shape. Copies whose values agree to
/// six decimals share one body from `build`.
TolvaKernel::ShapeRef copies(const PlaceCopies& record, const SmartObject& object, const std::vector<Spot>& spots,
                             const BodyBuilder& build = body);
} // namespace TolvaCore::SmartObjects
