#pragma once
// The three layers every small icon is drawn from, in a 20 × 20 box (y downward).
#include <QPainterPath>

class QPainter;

namespace Quarvel {

/// An icon's drawing: `tint` is filled half-transparent (even-odd), `stroke` outlined, `solid`
/// filled opaque (non-zero); any of them may be empty.
struct GlyphPaths {
    QPainterPath stroke;
    QPainterPath tint;
    QPainterPath solid;
};

/// The side of the box the paths are drawn in, and the width of the stroke layer's lines.
inline constexpr double glyphBox = 20;
inline constexpr double glyphStrokeWidth = 1.45;

/// Paints tint, then stroke, then solid in the painter's pen colour, in the painter's current
/// coordinates (so the 20 × 20 box lands where the caller's transform puts it).
void paintLayers(QPainter& painter, const GlyphPaths& paths);

} // namespace Quarvel
