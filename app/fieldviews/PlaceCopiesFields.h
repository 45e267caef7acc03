#pragma once
// The rows of Place Copies: which smart object, where the copies go (points, a grid or faces of a
// body) with its numbers, the object's values for every copy and the formulas that drive a value
// per copy, the turn of each copy and the result operation.
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/model/PlaceCopies.h"
#include "core/script/ScriptParameters.h"

namespace Quarvel {

class Editor;

std::vector<PanelRow> placeCopiesFields(Editor& editor, const TolvaCore::PlaceCopies& copies);

/// The object's numbers and switches with the draft's values written in, in script order; none
/// when the project no longer holds the object.
std::vector<TolvaCore::ScriptParameter> listedValues(const Editor& editor, const TolvaCore::PlaceCopies& copies);

/// Another smart object for the copies: the values and formulas of the last one are dropped.
/// Choosing the object already placed changes nothing.
void chooseSmartObject(Editor& editor, const TolvaCore::UUID& object);

} // namespace Quarvel
