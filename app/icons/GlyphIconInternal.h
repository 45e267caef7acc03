#pragma once
// The icon of a set of glyph layers: drawn afresh at every size and pixel ratio, as a mask in
// the palette's text colour.
#include <QIcon>

#include "app/icons/GlyphPaths.h"

namespace Quarvel {

/// `key` names the drawing in the pixmap cache; it must differ between drawings.
QIcon glyphIcon(GlyphPaths paths, QString key);

} // namespace Quarvel
