/*
 * Builds the titles and selected positions for the two pickers from a mode and a stored target.
 * Each position is an index into the list built beside it, so the two must stay in step.
 */
#include "app/panels/ResultModeChoices.h"

#include <algorithm>

#include "app/editor/Editor.h"

namespace Quarvel {

ResultModeChoices resultModeChoices(const Editor& editor, TolvaCore::ResultMode mode,
                                    const std::optional<TolvaCore::UUID>& target) {
    ResultModeChoices choices;
    for (const TolvaCore::ResultMode each : TolvaCore::allResultModes) {
        // Taken before the title is appended, so the size is the index this mode is about to get.
        if (each == mode) choices.selectedMode = int(choices.modes.size());
        choices.modes.emplace_back(TolvaCore::title(each));
    }
    if (mode == TolvaCore::ResultMode::newBody) return choices;
    choices.targets.push_back({"Most recent body", std::nullopt});
    for (const TolvaCore::BodyResult& body : editor.result->bodies)
        choices.targets.push_back({editor.bodyName(body.id), body.id});
    // An empty target matches the first entry, whose body is empty too.
    const auto stored = std::ranges::find(choices.targets, target, &TargetChoice::body);
    if (stored != choices.targets.end()) choices.selectedTarget = int(stored - choices.targets.begin());
    return choices;
}

} // namespace Quarvel
