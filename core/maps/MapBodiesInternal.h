#pragma once
// What flat maps, globes and previews share of the preparation: the value adjustments and the
// sentences several of them give.
#include "core/maps/MapImport.h"
#include "core/maps/MapPreparation.h"
#include "core/model/BuildFailure.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TolvaCore::MapBodies {

BuildFailure sizeFailure();
BuildFailure missingFile(const std::string& name);
BuildFailure noData();
BuildFailure allValuesEqual();

/// Finite and above 0.
bool positive(double v);

/// Values closer together than this count as one.
inline constexpr double sameValue = 1e-12;

/// The floor, the top clamp and the smoothing of the map, in that order, on nx × ny values.
void adjust(std::vector<double>& values, const MapImport& map, int nx, int ny);
/// The smallest and largest finite value; none when no value is finite.
std::optional<std::pair<double, double>> finiteRange(const std::vector<double>& values);
/// Every finite v becomes lo + hi − v.
void invert(std::vector<double>& values, std::pair<double, double> range);

/// The note for a contour field whose ground was left before it settled.
std::string unsettledGround();

/// A globe's longitudes × latitudes: about one point per `spacing` round the equator, reduced
/// to `largestGrid` points with a note.
GridSize globeGrid(double radius, double spacing);

} // namespace TolvaCore::MapBodies
