#pragma once
// Fixes for steps that would print badly, offered where the problem shows.
#include <optional>

#include "core/foundation/UUID.h"

namespace Quarvel {

class Editor;

/// Turns the open fillet command into a chamfer of the same edges and size: a chamfer on the
/// bed prints where a round would droop. Other commands stay as they are.
void useChamferInstead(Editor& editor);
/// The body's filament slot for multi-colour prints; none is the default slot. A body the
/// project does not list yet is listed first under its shown name.
void setFilament(Editor& editor, std::optional<int> filament, const TolvaCore::UUID& body);

} // namespace Quarvel
