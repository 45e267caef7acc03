#pragma once
// Warnings of an open emboss about printing: a depth of only a layer or two, and strokes of the
// text narrower than two nozzle lines. Measuring the strokes is costly, so each measurement is
// kept on the editor under what it depends on.
#include <string>
#include <vector>

#include "core/document/Emboss.h"

namespace Quarvel {

class Editor;

/// Up to two sentences: the depth warning, then the stroke warning.
std::vector<std::string> embossStrokeCheck(Editor& editor, const TolvaCore::Emboss& emboss);

} // namespace Quarvel
