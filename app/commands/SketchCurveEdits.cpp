// The sketch curve edit: move, pattern or offset the picked curves of the open sketch.
#include <algorithm>

#include "app/commands/CommandStarts.h"
#include "app/commands/CommandModel.h"
#include "app/commands/Commands.h"
#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// Copies sit half an extent apart; a curve shorter than this spaces as if this long, mm.
constexpr double minExtent = 1;
constexpr double spacingPerExtent = 1.5;

} // namespace

void beginSketchPattern(Editor& editor, SketchPattern::Kind kind) {
    const auto sketch = editor.mode->sketchID();
    const Feature* feature = sketch ? (*editor.project)[*sketch] : nullptr;
    if (!feature) return;
    std::set<UUID> curves;
    for (const Pick& pick : editor.selection.get())
        if (pick.is<Pick::SketchEntity>()) curves.insert(pick.get<Pick::SketchEntity>().id);
    editor.draft = std::vector<TolvaKernel::Vec2>{};
    SketchPattern pattern = SketchPattern::make(kind);
    if (const auto box = sketchCurveBounds(curves, *feature)) {
        const auto step = [](double extent) { return spacingPerExtent * std::max(extent, minExtent); };
        pattern.spacing = {step(box->second.x - box->first.x), step(box->second.y - box->first.y)};
        if (kind != SketchPattern::Kind::circular) pattern.center = (box->first + box->second) * 0.5;
    }
    Command command;
    command.kind = Command::Kind::sketchModify;
    command.editing = *sketch;
    command.draft = *feature;
    command.stepBefore = *feature;
    command.pattern = pattern;
    command.curves = curves;
    Selection picked;
    for (const Pick& pick : curvePicks(command)) picked.insert(pick);
    begin(editor, std::move(command));
    applySketchPattern(editor);
    editor.selection = std::move(picked);
}

} // namespace Quarvel
