#pragma once
// The outer outlines of a regenerated sketch's closed regions, for a bin made from any sketch.
#include "core/exchange/PhotoOutline.h"
#include "core/regen/RegenResult.h"

#include <vector>

namespace TolvaCore::PhotoOutline {

/// The counter-clockwise outer outline of each region not enclosed by another, in plane
/// coordinates and region order.
std::vector<Outline> outerOutlines(const std::vector<SketchRegion>& regions);

} // namespace TolvaCore::PhotoOutline
