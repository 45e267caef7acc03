#pragma once
// Record of the scale step.
#include <vector>

#include "core/foundation/Json.h"
#include "kernel/core/Vector.h"

namespace TolvaCore {

struct Scale {
    std::vector<UUID> bodies;
    /// Factors along X, Y and Z.
    TolvaKernel::Vec3 factors{1, 1, 1};
    /// The point that stays fixed.
    TolvaKernel::Vec3 pivot;

    /// Scaling about the pivot. Throws DocumentError("Scale factors must be greater than 0.") when
    /// a factor is not greater than 1e-6 or not finite, as the matrix would flatten the body.
    std::vector<double> matrix() const;
    bool isUniform() const { return factors.x == factors.y && factors.y == factors.z; }

    friend bool operator==(const Scale&, const Scale&) = default;
};

Json toJSON(const Scale& record);
Scale fromJSON(const Json& json, Scale*);

} // namespace TolvaCore
