#pragma once
// The Place Copies tool's draft as its field view changes it.
#include <functional>
#include <vector>

#include "core/model/PlaceCopies.h"
#include "core/script/ScriptParameters.h"

namespace Quarvel {

class Editor;

/// Changes the open Place Copies draft, then refreshes the result mode and regenerates; other
/// drafts are written back unchanged, and without a draft nothing happens.
void changePlaceCopies(Editor& editor, const std::function<void(TolvaCore::PlaceCopies&)>& change);
/// Binds the first of the smart object's values to the copy's distance: "20 + d / 10" for a
/// first value of 20. An empty list changes nothing.
void addBinding(Editor& editor, const std::vector<TolvaCore::ScriptParameter>& parameters);

} // namespace Quarvel
