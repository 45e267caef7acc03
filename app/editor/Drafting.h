#pragma once
// The shapes the sketch tools make from tapped points, shared by the taps and the rubber-band
// preview.
#include "app/editor/SketchTool.h"
#include "core/sketch/Sketch.h"

#include <optional>
#include <span>
#include <vector>

namespace Quarvel::Drafting {

/// The polygon tool's settings.
struct PolygonOptions {
    int sides = 6;
    bool inscribed = true;
    friend bool operator==(const PolygonOptions&, const PolygonOptions&) = default;
};

/// Taps after which the tool's shape is complete; 0 for a tool that makes nothing (`select`).
int tapsToComplete(SketchTool tool);

/// The entities `tool` makes from the points tapped so far (fresh ids), or absent when they make
/// no shape. `sketch` is the sketch being drawn in, whose open curve ends a tangent arc leaves.
std::optional<std::vector<TolvaCore::SketchEntity>> shapeEntities(SketchTool tool,
                                                                  std::span<const TolvaKernel::Vec2> points,
                                                                  PolygonOptions polygon,
                                                                  const TolvaCore::Sketch* sketch);

/// The unit direction leaving the newest open curve of `sketch` that ends at `p`, so that a curve
/// continued from there runs on smoothly; absent when no open curve ends there.
std::optional<TolvaKernel::Vec2> tangentDirection(const TolvaCore::Sketch& sketch, TolvaKernel::Vec2 p);

} // namespace Quarvel::Drafting
