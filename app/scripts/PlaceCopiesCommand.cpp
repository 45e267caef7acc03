/*
 * Changes the open draft through updateDraft; addBinding takes the same path to append a formula
 * text that starts from the first value's current number.
 */
#include "app/scripts/PlaceCopiesCommand.h"

#include "app/commands/CommandsInternal.h"

namespace Quarvel {

using namespace TolvaCore;

void changePlaceCopies(Editor& editor, const std::function<void(PlaceCopies&)>& change) {
    updateDraft<PlaceCopies>(editor, change);
}

void addBinding(Editor& editor, const std::vector<ScriptParameter>& parameters) {
    if (parameters.empty()) return;
    const ScriptParameter& first = parameters.front();
    changePlaceCopies(editor, [&](PlaceCopies& copies) {
        copies.bindings.push_back({first.name, ScriptParameters::format(first.value) + " + d / 10"});
    });
}

} // namespace Quarvel
