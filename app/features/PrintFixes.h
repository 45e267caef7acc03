#pragma once
// Fixes for steps that would print badly, offered where the problem shows.
namespace Quarvel {

class Editor;

/// Turns the open fillet command into a chamfer of the same edges and size: a chamfer on the
/// bed prints where a round would droop. Other commands stay as they are.
void useChamferInstead(Editor& editor);

} // namespace Quarvel
