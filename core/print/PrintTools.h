#pragma once
// Tools that prepare bodies for the bed: lay a face on it, arrange bodies side by side on it, and
// find the sharp footprint corners that get brim ears.
#include "core/model/Move.h"
#include "core/foundation/UUID.h"
#include "kernel/core/Shape.h"

#include <map>
#include <optional>
#include <vector>

namespace TolvaCore::PrintTools {

/// Angles about x, y and z in degrees of a rotation matrix read as Rz · Ry · Rx (about x first);
/// z is 0 where y is a quarter turn.
TolvaKernel::Vec3 euler(const TolvaKernel::Mat3& rotation);

/// The move that turns the body about its box's centre so that the face lies flat on z = 0 with
/// the body resting on it. Throws KernelError (input) for a face the body does not have.
Move layOnFace(const TolvaKernel::Shape& shape, int face, const UUID& body);

/// A body's box as the arrangement sees it.
struct BodyBox {
    UUID id;
    TolvaKernel::Vec3 min, max;
};

/// Translations that lay the bodies in rows on a bed of size (x, y) with `gap` between them, the
/// whole group centred on the origin and every body on z = 0; nothing when they do not fit.
std::optional<std::map<UUID, TolvaKernel::Vec3>> arrange(const std::vector<BodyBox>& boxes, TolvaKernel::Vec2 bed,
                                                         double gap);

/// The convex corners of the body's footprint on the bed sharper than `sharperThan` degrees,
/// sorted by x, then y.
std::vector<TolvaKernel::Vec2> sharpCorners(const TolvaKernel::Shape& shape, double sharperThan);

} // namespace TolvaCore::PrintTools
