#pragma once
// The rows of a body made from a map: its source (a map file, a contour drawing or a generated
// landscape) with the picture, how the heights are adjusted and scaled, the body made of them, its
// outline, plane and target, and the heights saved as an image.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/maps/ContourMap.h"
#include "core/maps/MapImport.h"

namespace Quarvel {

class Editor;
struct Command;

std::vector<PanelRow> mapFields(Editor& editor, const Command& command, const TolvaCore::MapImport& map);

/// The contour map of a drawing, read once while the drawing asked for stays the same (null when
/// it is not one); the contour rows list its loops.
std::shared_ptr<const TolvaCore::ContourMap> contourMapOf(const std::vector<uint8_t>& svg);

/// The picture's size on screen, points: at most 272 wide and 160 high, in the preview's aspect.
TolvaKernel::Vec2 pictureSize(int width, int height);
/// A point of the picture shown `shown` points large, in pixels of the `source`-sized raster.
TolvaKernel::Vec2 rasterPoint(TolvaKernel::Vec2 at, TolvaKernel::Vec2 shown, TolvaKernel::Vec2 source);

/// Calibrating the colour scale on the picture: "From the Legend…" waits for two clicks, the low
/// end of the legend and then its high end. It lasts while the panel shows one command's map.
struct LegendPick {
    bool picking = false;
    std::optional<TolvaKernel::Vec2> start;
};
/// "From the Legend…": waits for the low end, also when a calibration was under way.
void startLegendPick(Editor& editor);
/// A click on the picture at a raster point: the first end is kept, the second stores the legend.
void setLegendPoint(Editor& editor, TolvaKernel::Vec2 point);
/// The calibration of the open command.
LegendPick legendPick(const Editor& editor);

} // namespace Quarvel
