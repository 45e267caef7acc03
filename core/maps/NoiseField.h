#pragma once
// The deterministic landscape of a `NoiseSettings`, sampled on a flat grid or over a sphere.
#include "core/noise/NoiseKernels.h"
#include "core/maps/NoiseSettings.h"
#include "kernel/core/Vector.h"

#include <cstddef>
#include <vector>

namespace TolvaCore {

/// The noise tables of one sampling of a landscape; built once, then read by every sample.
struct NoiseField {
    NoiseSettings settings;
    GradientNoise noise;
    GradientNoise warpNoise;
    CellNoise cells;

    static NoiseField make(const NoiseSettings& settings);

    /// nx * ny heights in 0...1, row-major with x fastest; `size` is the extent in model units
    /// (`size.x` sets the spacing, `size.y` only places craters). Counts below 1 give none.
    std::vector<double> grid(int nx, int ny, TolvaKernel::Vec2 size) const;
    /// nx * ny heights in 0...1 over a sphere: rows from the south pole to the north pole,
    /// columns from -180° to +180° (the first and last coincide).
    std::vector<double> globe(int nx, int ny, double radius) const;
    /// The last stage of both samplings: rescaling to 0...1, edge falloff and terraces.
    void finish(std::vector<double>& heights, int nx, int ny) const;

private:
    double fractal(TolvaKernel::Vec2 p, double z, int64_t period, double stop) const;
    double warpedValue(TolvaKernel::Vec2 p, double z, double warpZ, int64_t period, double stop) const;
};

} // namespace TolvaCore
