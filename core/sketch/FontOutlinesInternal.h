#pragma once
// The font service behind sketch text: fontconfig chooses the face, FreeType outlines it.
#include "core/sketch/Path2D.h"

#include <string_view>
#include <vector>

namespace TolvaCore::FontOutlines {

/// One glyph laid out on a single line at the size where a capital letter is 100 units tall.
struct GlyphOutline {
    Path2D path;     ///< already moved to its place on the line
    double minX = 0; ///< pen position where the glyph starts
    double maxX = 0; ///< that position plus the advance
};

/// Lays `text` (UTF-8) out in the font named `font`, a family or "Family-Style" name such as
/// "Helvetica-Bold". The name only ever selects among installed fonts. Characters the font
/// lacks come from a fallback face; characters no face has are left out.
std::vector<GlyphOutline> layout(std::string_view text, std::string_view font);

} // namespace TolvaCore::FontOutlines
