/*
 * Takes the first text that applies, so a message hides the face-picking prompt and the tool hint
 * while it is set, and bases the bar's visibility on that same choice.
 */
#include "app/viewport/HintText.h"

namespace Quarvel {

std::optional<std::string> hintText(const Editor& editor) {
    if (editor.message.get()) return *editor.message.get();
    if (editor.mode->is<EditorMode::PickSketchFace>()) return "Tap a flat face to sketch on it. Esc to cancel.";
    if (editor.mode->sketchID()) return std::string(hint(editor.tool.get()));
    return std::nullopt;
}

bool hintBarShown(const Editor& editor) { return editor.regenerating.get() || hintText(editor).has_value(); }

} // namespace Quarvel
