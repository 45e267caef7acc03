#pragma once
// A map step's source turned into a height field ready to become a body: the raster window or
// generated grid sampled, the values adjusted and scaled to millimetres.
#include "core/maps/ContourMap.h"
#include "core/maps/MapImport.h"
#include "core/maps/MapRaster.h"
#include "core/foundation/SharedBytes.h"
#include "core/surface/HeightField.h"
#include "kernel/core/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TolvaCore::MapBodies {

/// The project's attached files by name.
using Attachments = std::map<std::string, SharedBytes>;

/// The most points a map field or a globe may have.
inline constexpr int64_t largestGrid = 1000000;

/// A height field ready to be built, with what the preparation found on the way.
struct Prepared {
    /// Heights in mm above the base plane; row 0 is the near (bottom) edge; NaN where no data.
    HeightField field;
    /// One flag per point, true where the map has data; absent when every point has.
    std::optional<std::vector<bool>> known;
    /// The share of points whose colour is on no part of the colour scale.
    double unknownShare = 0;
    /// Warnings, in the order they arose.
    std::vector<std::string> notes;
    /// The ground size of the raster window (metres when geographic), for georeferenced files.
    std::optional<TolvaKernel::Vec2> realSize;
    /// The smallest and largest value after the adjustments, in the value mode's unit.
    std::pair<double, double> valueRange;
};

/// The whole preparation. Throws `BuildFailure` with a sentence for the user.
Prepared prepare(const MapImport& map, const Attachments& attachments);

/// The decoded raster of an attachment; `BuildFailure` when it is missing or unreadable.
std::shared_ptr<const MapRaster> raster(const std::string& name, const Attachments& attachments);
/// The contour drawing of an attachment; `BuildFailure` when it is missing or unreadable.
ContourMap contourMap(const std::string& name, const Attachments& attachments);

struct GridSize {
    int nx = 0, ny = 0;
    std::vector<std::string> notes;
};
/// The grid for a map of width × depth mm at most `spacing` apart, never finer than the source's
/// columns × rows pixels unless `unlimited`, reduced to `largestGrid` points with a note.
GridSize gridSize(int columns, int rows, bool unlimited, double width, double depth, double spacing);

struct Sampled {
    std::vector<double> values;
    /// The share of points off the colour scale; 0 for the other value modes.
    double unknownShare = 0;
};
/// nx × ny values of the raster window whose top-left pixel is (x0, y0), row 0 its top row, by
/// value mode; values within 1e-9 of `noData` become NaN.
Sampled sampleValues(const MapRaster& raster, const MapImport::Values& mode, int x0, int y0, int columns, int rows,
                     int nx, int ny, std::optional<double> noData);

/// The raster's value over the cell whose top-left corner is (x, y) pixels: interpolated for
/// cells under 1.5 pixels, else the mean of its finite pixels; NaN when it has none.
double rasterValue(const MapRaster& raster, double x, double y, double cellWidth, double cellHeight);

/// Separable Gaussian smoothing over ⌈smoothing⌉ cells each way; points without data neither
/// change nor spread.
std::vector<double> smoothed(std::vector<double> values, int nx, int ny, double smoothing);

} // namespace TolvaCore::MapBodies
