#include "core/sketch/SketchText.h"

namespace TolvaCore {

// Stand-in until glyph layout is wired to sketch text: a text has no outlines yet, so it draws
// nothing and forms no profile.
std::vector<std::vector<TolvaKernel::Segment>> SketchText::contours() const { return {}; }

} // namespace TolvaCore
