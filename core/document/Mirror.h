#pragma once
// Record of the mirror step: bodies mirrored in a plane.
#include <optional>
#include <vector>

#include "core/model/PlaneRef.h"
#include "kernel/core/Plane.h"

namespace TolvaCore {

struct Mirror {
    std::vector<UUID> bodies;
    std::optional<PlaneRef> plane;
    /// Each image is joined to the body it mirrors; otherwise it becomes a new body.
    bool join = true;

    /// The reflection in the plane (its origin and normal; the normal of any non-zero length), as
    /// an affine matrix. Throws DocumentError when the normal has no length.
    static std::vector<double> matrix(const TolvaKernel::Plane& plane);

    friend bool operator==(const Mirror&, const Mirror&) = default;
};

Json toJSON(const Mirror& record);
Mirror fromJSON(const Json& json, Mirror*);

} // namespace TolvaCore
