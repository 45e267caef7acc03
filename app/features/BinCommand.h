#pragma once
// A storage bin on the 42 mm grid with a pocket shaped like each closed outline of a sketch,
// placed as a library part so that its values can be changed before OK; a warning when it is
// bigger than the printer's bed.
#include <vector>

#include "core/exchange/PhotoOutline.h"

namespace Quarvel {

class Editor;

/// A bin for the outlines of the selected sketch, else of the last photo outline, else of the
/// last sketch with closed outlines.
void makeBin(Editor& editor);
/// Commits the open photo outline, then places a bin for what it traced; a commit that waits for
/// the running regeneration places the bin once it has been made, and one that is not made none.
void commitAndMakeBin(Editor& editor);
/// Places the bin part for the outlines (mm, on the XY plane).
void placeBin(Editor& editor, const std::vector<TolvaCore::PhotoOutline::Outline>& outlines);

} // namespace Quarvel
