#pragma once
// The tool icons drawn in code: their layers, painting them, and one shared QIcon per glyph.
#include <QIcon>

#include "app/icons/GlyphPaths.h"
#include "app/tools/ToolGlyph.h"

class QPainter;

namespace Quarvel {

/// The glyph's layers in the 20 × 20 box, built afresh.
GlyphPaths paths(ToolGlyph glyph);

/// Paints the glyph into the 20 × 20 box of the painter's coordinates in its pen colour.
void draw(ToolGlyph glyph, QPainter& painter);

/// The glyph's icon, made on first use and shared for the rest of the run; it draws at any size
/// and pixel ratio in the application palette's text colour. Main thread only.
QIcon toolIcon(ToolGlyph glyph);

} // namespace Quarvel
