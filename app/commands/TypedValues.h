#pragma once
// One number into the open command, by the key it stands for: typed, dragged or set in a panel
// row alike. Values are bounded per key; a value that would leave a number that is not finite in
// the project changes nothing.
#include "app/editor/Command.h"

namespace Quarvel {

class Editor;

void setValue(Editor& editor, double value, ValueKey key);
/// Moves the plane of a sketch being created; only redraws.
void setSketchOffset(Editor& editor, double offset);

} // namespace Quarvel
