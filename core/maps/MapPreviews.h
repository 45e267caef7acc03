#pragma once
// Pictures of a map for the map tool: a quick look at its source, and the prepared heights as a
// 16-bit grey PNG.
#include "core/maps/MapImport.h"
#include "core/maps/MapPreparation.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace TolvaCore::MapBodies {

/// An RGBA picture, rows top to bottom, and the size of what it shows in pixels or grid points.
struct Thumbnail {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    int sourceWidth = 0, sourceHeight = 0;
};

/// The map's source alone (no crop, value mode or adjustments), at most `longest` pixels on its
/// longer side and never larger than a raster; none when the source cannot be read.
std::optional<Thumbnail> thumbnail(const MapImport& map, const Attachments& attachments, int longest);

/// The prepared heights as a 16-bit grey PNG, the highest point white, the far edge at the top.
/// The preparation's `BuildFailure`s pass through.
std::vector<uint8_t> png(const MapImport& map, const Attachments& attachments);

} // namespace TolvaCore::MapBodies
