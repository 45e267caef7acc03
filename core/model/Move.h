#pragma once
// Record of the move step: bodies turned about a pivot (X, then Y, then Z) and shifted.
#include <vector>

#include "core/foundation/Json.h"
#include "kernel/core/Vector.h"

namespace TolvaCore {

struct Move {
    std::vector<UUID> bodies;
    TolvaKernel::Vec3 translation;
    /// Degrees about the world X, Y and Z axes.
    TolvaKernel::Vec3 rotation;
    TolvaKernel::Vec3 pivot;
    /// The moved bodies are copies; the originals stay.
    bool copy = false;

    /// The move as one affine matrix: p goes to R (p - pivot) + pivot + translation with
    /// R = Rz Ry Rx. Throws DocumentError when a value is not finite.
    std::vector<double> matrix() const;

    friend bool operator==(const Move&, const Move&) = default;
};

Json toJSON(const Move& record);
Move fromJSON(const Json& json, Move*);

} // namespace TolvaCore
