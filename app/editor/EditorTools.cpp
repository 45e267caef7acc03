// Choosing the sketch tool, and the heads-up display's typed values, Return and Esc.
#include "app/editor/Editor.h"

#include <cmath>

namespace Quarvel {

using TolvaKernel::Vec2;

void Editor::selectTool(SketchTool chosen) {
    // Has to come first, while the tool still reads spline and the draft is not yet emptied.
    if (tool.get() == SketchTool::spline && chosen != SketchTool::spline) finishSpline();
    tool = chosen;
    draft.set({});
    lastTools.modify([&](auto& last) { last[family(chosen)] = chosen; });
}

SketchTool Editor::lastTool(SketchToolFamily f) const {
    const auto it = lastTools->find(f);
    // A family with no tool chosen yet falls back to its first listed tool, so tools(f) must not
    // be empty.
    return it != lastTools->end() ? it->second : tools(f).front();
}

std::vector<HUDField> Editor::hudFields() const {
    if (!mode->is<EditorMode::Sketch>() || command->has_value()) return {};
    return SketchHUD::fields(tool, draft->size());
}

std::optional<Vec2> Editor::constrainedCursor() const {
    if (hudFields().empty()) return cursor.get();
    return SketchHUD::constrainedCursor(tool, draft.get(), cursor.get(), hudLocks.get());
}

std::optional<double> Editor::hudValue(HUDField field) const {
    // A typed value wins over a measured one; the other fields are measured at the constrained
    // cursor, so they follow the locks.
    if (const auto it = hudLocks->find(field); it != hudLocks->end()) return it->second;
    const auto c = constrainedCursor();
    if (!c) return std::nullopt;
    return SketchHUD::measured(field, tool, draft.get(), *c);
}

void Editor::setHUDLock(HUDField field, std::optional<double> value) {
    // An infinite or undefined length would carry into the sketch as a point nobody can see.
    if (value && !std::isfinite(*value)) return;
    hudLocks.modify([&](SketchHUD::Locks& locks) {
        if (value)
            locks[field] = *value;
        else
            locks.erase(field);
    });
    bumpSceneRevision();
}

void Editor::acceptTypedPoint() {
    // Read before the locks are cleared, because the point depends on them. Without a point the
    // typed values stay.
    const auto c = constrainedCursor();
    if (!c) return;
    sketchTap(*c);
    hudLocks.set({});
    bumpSceneRevision();
}

void Editor::escape() {
    // Typed values go on every press, plus one further layer. In a sketch with no command and a
    // started draft, the first press empties the draft, the second returns to select and the third
    // clears the selection. The tool is set directly, so lastTools keeps the previous one.
    hudLocks.set({});
    if (command->has_value())
        cancelCommand();
    else if (!draft->empty())
        draft.set({});
    else if (mode->is<EditorMode::PickSketchFace>())
        mode = EditorMode::model();
    else if (mode->is<EditorMode::Model>() || tool.get() == SketchTool::select)
        selection = Selection{};
    else
        tool = SketchTool::select;
    bumpSceneRevision();
}

} // namespace Quarvel
