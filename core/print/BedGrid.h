#pragma once
// How a body too big for the printer is split into bed-sized pieces.
#include "core/foundation/Json.h"
#include "kernel/core/Vector.h"

#include <optional>

namespace TolvaCore {

/// The largest piece allowed and the piece counts per axis (absent: automatic).
struct BedGrid {
    /// Largest piece along x, y and z, mm.
    TolvaKernel::Vec3 piece;
    std::optional<int> x, y, z;
    /// Engrave a label into each piece.
    bool labels = true;

    friend bool operator==(const BedGrid&, const BedGrid&) = default;
};

Json toJSON(const BedGrid& grid);
BedGrid fromJSON(const Json& json, BedGrid*);

} // namespace TolvaCore
