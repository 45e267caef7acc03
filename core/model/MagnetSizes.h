#pragma once
// The fixed table of round magnets that holes and split connectors are sized for.
#include <string_view>
#include <vector>

namespace TolvaCore {

/// A round magnet: its name ("6 × 2"), diameter and thickness, mm.
struct MagnetSize {
    std::string_view name;
    double d, t;
};

/// The magnets offered, smallest first.
const std::vector<MagnetSize>& magnetSizes();

} // namespace TolvaCore
