#pragma once
// What the "Result" and "Target" pickers of an in-place section offer: the result modes, and when
// the body is combined, the bodies of the current result to combine it with.
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/UUID.h"
#include "core/model/ResultMode.h"

namespace Quarvel {

class Editor;

struct TargetChoice {
    std::string title;
    /// None for "Most recent body".
    std::optional<TolvaCore::UUID> body;
    friend bool operator==(const TargetChoice&, const TargetChoice&) = default;
};

struct ResultModeChoices {
    /// "New body", "Join", "Cut", "Intersect": the modes in case order.
    std::vector<std::string> modes;
    int selectedMode = 0;
    /// Empty for a new body: the "Target" picker is not shown.
    std::vector<TargetChoice> targets;
    /// None when the stored target is a body the result no longer has: nothing is selected and the
    /// stored id stays until the user chooses.
    std::optional<int> selectedTarget;
};

/// The choices for `mode` and `target`: "Most recent body", then every body of the editor's
/// result in its order, named as the editor names bodies.
ResultModeChoices resultModeChoices(const Editor& editor, TolvaCore::ResultMode mode,
                                    const std::optional<TolvaCore::UUID>& target);

} // namespace Quarvel
