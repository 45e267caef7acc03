#pragma once
// The named symbols of buttons, labels and rows ("magnifyingglass", "xmark.octagon.fill", the
// icon names of timeline steps and library parts), drawn in code like the tool glyphs.
#include <optional>
#include <string_view>

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

#include "app/icons/GlyphPaths.h"

class QPainter;

namespace Quarvel {

/// The named symbol's layers in the 20 × 20 box, none for a name the set lacks.
std::optional<GlyphPaths> symbolPaths(std::string_view name);

/// The symbol's icon, made once per name and shared, in the application palette's text colour;
/// a name the set lacks gives a neutral placeholder. Main thread only.
QIcon symbolIcon(std::string_view name);

/// Paints the symbol, or the placeholder, in the painter's pen colour, scaled into the largest
/// square centred in `box`.
void drawSymbol(QPainter& painter, std::string_view name, const QRectF& box);

/// The symbol in one colour on a clear square of `side` points, at the screen's `ratio`: the
/// icons of warnings and failures, which keep their colour whatever the palette.
QPixmap symbolPixmap(std::string_view name, const QColor& color, int side, qreal ratio);

} // namespace Quarvel
