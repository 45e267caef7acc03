#pragma once
// The hint bar at the top of the viewport: the editor's message, else what the user is asked
// to do; shown with a spinner while a regeneration runs and absent when it has nothing to show.
#include <optional>
#include <string>

#include "app/editor/Editor.h"

namespace Quarvel {

/// The bar's text: the message, the face-picking prompt, or the active sketch tool's hint.
std::optional<std::string> hintText(const Editor& editor);
/// Whether the bar is shown at all: with a text or while regenerating.
bool hintBarShown(const Editor& editor);

} // namespace Quarvel
