#pragma once
// A regular grid of heights that data, function and map bodies become bodies from.
#include "kernel/core/Vector.h"

#include <utility>
#include <vector>

namespace TolvaCore {

/// nx × ny heights (mm), row by row: column i of row j is z[i + j·nx]; a height that is not finite
/// marks a gap.
struct HeightField {
    int nx = 0;
    int ny = 0;
    TolvaKernel::Vec2 spacing;
    std::vector<double> z;
    friend bool operator==(const HeightField&, const HeightField&) = default;

    double& operator()(int i, int j) { return z[size_t(i) + size_t(j) * size_t(nx)]; }
    double operator()(int i, int j) const { return z[size_t(i) + size_t(j) * size_t(nx)]; }
    /// spacing ⊙ (nx − 1, ny − 1).
    TolvaKernel::Vec2 size() const { return {spacing.x * (nx - 1), spacing.y * (ny - 1)}; }
    /// The smallest and largest finite height; (0, 0) when none is finite.
    std::pair<double, double> range() const;
    /// Closes every gap from its rim inward with the mean of its finite neighbours; what no pass
    /// reaches becomes 0.
    void fillGaps();
};

} // namespace TolvaCore
