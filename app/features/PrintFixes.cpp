#include "app/features/PrintFixes.h"

#include "app/commands/Commands.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;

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

} // namespace Quarvel
