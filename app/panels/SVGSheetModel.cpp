/*
 * Keeps the insert size of a drawing as a width plus a fixed aspect, and maps the drawing's curves
 * into canvas coordinates for the preview. Height is never stored: setting it converts to a width,
 * so the proportions cannot drift.
 */
#include "app/panels/SVGSheetModel.h"

#include <algorithm>
#include <cmath>

#include "app/commands/NumberText.h"

namespace Quarvel {

namespace {

/// Drawing sizes are raised to this before dividing by them.
constexpr double tinyExtent = 1e-9;
/// The share of the canvas's limiting side the drawing fills.
constexpr double previewFill = 0.9;
constexpr int previewSegmentsPerCircle = 72;

double roundedToHundredths(double value) { return std::round(value * 100) / 100; }

} // namespace

SVGInsertSize::SVGInsertSize(const TolvaCore::SVGDrawing& drawing) : extent_(drawing.size()) {
    // The check for a positive width keeps the division valid; otherwise the aspect stays 1.
    if (drawing.bounds && drawing.bounds->second.x > drawing.bounds->first.x) aspect_ = extent_.y / extent_.x;
    width_ = roundedToHundredths(std::max(extent_.x, smallestStart));
}

void SVGInsertSize::setWidth(double width) {
    if (std::isfinite(width)) width_ = std::max(width, smallest);
}

// With an aspect of 0.5, a height of 50 stores a width of 100. The floor under the aspect avoids
// dividing by zero for a flat drawing.
void SVGInsertSize::setHeight(double height) {
    if (std::isfinite(height)) width_ = std::max(height, smallest) / std::max(aspect_, tinyExtent);
}

std::string SVGInsertSize::fileSizeText() const {
    return formatNumber(extent_.x) + " × " + formatNumber(extent_.y) + " mm";
}

std::vector<std::vector<TolvaKernel::Vec2>> svgPreviewLines(const TolvaCore::SVGDrawing& drawing, double width,
                                                            double height) {
    std::vector<std::vector<TolvaKernel::Vec2>> lines;
    if (!drawing.bounds) return lines;
    const auto [low, high] = *drawing.bounds;
    const TolvaKernel::Vec2 extent = high - low;
    const TolvaKernel::Vec2 centre = (low + high) * 0.5;
    // The tighter side decides: a 100 × 50 drawing in a 300 × 200 canvas allows 3 across and 4
    // down, so the scale is 2.7 and it fills 270 × 135.
    const double scale =
        previewFill * std::min(height / std::max(extent.y, tinyExtent), width / std::max(extent.x, tinyExtent));
    for (const TolvaCore::SketchEntity& entity : drawing.entities)
        for (const auto& polyline : entity.geometry.polylines(previewSegmentsPerCircle)) {
            if (polyline.size() < 2) continue;
            std::vector<TolvaKernel::Vec2>& line = lines.emplace_back();
            // Subtracting the y term flips the drawing, since the canvas counts y downwards.
            for (const TolvaKernel::Vec2& p : polyline)
                line.push_back({width / 2 + scale * (p.x - centre.x), height / 2 - scale * (p.y - centre.y)});
        }
    return lines;
}

} // namespace Quarvel
