#pragma once
// Colour-scale maps read back into values: colour tables from a legend bar or a preset ramp,
// matched in CIE L*a*b* so that the tolerance is a perceptual distance.
#include "core/maps/MapImport.h"
#include "core/maps/MapRaster.h"
#include "kernel/core/Vector.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TolvaCore {

/// A colour in L*a*b* and its place on the scale: 0 at the low end, 1 at the high end.
struct ColourStop {
    TolvaKernel::Vec3 lab;
    double t = 0;
};
using ColourTable = std::vector<ColourStop>;

/// The built-in ramps: sRGB stops evenly spaced from the low end to the high end.
namespace ColourRamps {
struct Preset {
    std::string name;
    std::vector<TolvaKernel::Vec3> colors;
};
/// "Viridis", "Turbo", "Jet", "Terrain", "Blue–Red", made once.
const std::vector<Preset>& presets();
/// The 128-entry table of the preset of exactly this name.
std::optional<ColourTable> table(std::string_view name);
} // namespace ColourRamps

namespace MapBodies {

/// An sRGB colour (0...1 channels) in CIE L*a*b* with the D65 white point.
TolvaKernel::Vec3 lab(TolvaKernel::Vec3 rgb);

/// The table of a legend marked in the picture, or of a preset. Throws `BuildFailure`.
ColourTable colourTable(const MapImport::ColourScale::Ramp& ramp, bool stepped, const MapRaster& raster);

/// Points not marked known and without a finite value take the mean of their known neighbours,
/// spreading one cell per pass, then are smoothed over their 3×3 neighbourhood.
std::vector<double> fillOffScale(std::vector<double> values, std::vector<bool> known, int nx, int ny);

/// Values of a window of a colour picture read through a colour scale.
struct ScaleValues {
    std::vector<double> values;
    /// The share of grid points whose colour is on no part of the scale.
    double offScale = 0;
};
/// The nx × ny values of the window whose top-left pixel is (x0, y0), `columns` × `rows`
/// pixels, each cell read at the pixel under its centre. Throws `BuildFailure`.
ScaleValues colourScaleValues(const MapRaster& raster, const MapImport::ColourScale& scale, int x0, int y0, int columns,
                              int rows, int nx, int ny);

} // namespace MapBodies
} // namespace TolvaCore
