#pragma once
// What a finished bed split reports back for the application to show.
#include <array>
#include <string>
#include <vector>

#include "kernel/core/Vector.h"

namespace TolvaCore {

/// The piece counts a bed split used, the largest finished piece, the label of every piece and
/// the connector holes made. Never stored; one per bed-split step in the regeneration result.
struct BedLayout {
    /// Pieces along x, y and z.
    std::array<int, 3> counts{1, 1, 1};
    /// The largest extent of any piece along each axis, measured axis by axis, mm.
    TolvaKernel::Vec3 largest;
    /// One label per kept piece, in piece order.
    std::vector<std::string> labels;
    /// Connector holes drilled; a pair across a cut counts once.
    int connectors = 0;
    friend bool operator==(const BedLayout&, const BedLayout&) = default;
};

} // namespace TolvaCore
