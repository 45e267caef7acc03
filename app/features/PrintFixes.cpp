#include "app/features/PrintFixes.h"

#include "app/commands/Commands.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {
const TolvaKernel::Vec3f defaultBodyColour{0.7f, 0.7f, 0.7f};
}

void useChamferInstead(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || open->kind != Command::Kind::fillet || !open->draft || !open->draft->operation.is<Fillet>()) return;
    const std::string chamferName = editor.project->nextName("Chamfer");
    editor.command.modify([&](std::optional<Command>& c) {
        c->kind = Command::Kind::chamfer;
        Feature& draft = *c->draft;
        if (draft.name.starts_with("Fillet")) draft.name = chamferName;
        draft.operation = FeatureOperation::chamfer(draft.operation.get<Fillet>());
    });
    refreshResultMode(editor);
    editor.regenerate();
}

void setFilament(Editor& editor, std::optional<int> filament, const UUID& body) {
    BodyInfo start;
    if (!editor.project->bodies.contains(body)) {
        const auto& shown = editor.projectWithDraft().bodies;
        const auto entry = shown.find(body);
        start = entry != shown.end() ? entry->second
                                     : BodyInfo{editor.bodyName(body), defaultBodyColour, false, std::nullopt};
    }
    editor.updateProject([&](Project& project) {
        auto [entry, added] = project.bodies.try_emplace(body, start);
        entry->second.filament = filament;
    });
}

} // namespace Quarvel
