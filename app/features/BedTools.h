#pragma once
// Preparing bodies for the bed at once, as Move steps in the timeline: a body laid down on one of
// its faces, and the visible bodies arranged side by side on the printer's bed.
#include "core/foundation/UUID.h"

namespace Quarvel {

class Editor;

/// Lays the selected face down at once; without one, opens the command that waits for a face.
void startLayOnFace(Editor& editor);
/// Appends "Lay on Face N" and selects it, closing any open command; a face the body lacks only
/// says so and leaves everything open.
void layOnFace(Editor& editor, const TolvaCore::UUID& body, int face);
/// One "Arrange N" step per visible body that moves, `gap` mm apart, then shows the bed; bodies
/// that do not fit together only get a message.
void arrangeOnBed(Editor& editor, double gap);

} // namespace Quarvel
