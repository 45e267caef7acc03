#pragma once
// The smart-object commands' services that the panels read.
#include <string>
#include <vector>

#include "core/document/Project.h"
#include "core/model/PlaneRef.h"

namespace Quarvel {

class Editor;

/// "XY plane", "XZ plane + -2.5 mm" (the offset in the user's number format), or for a face
/// "Body 2, face 4": the body's name and the face counted from 1.
std::string describePlacement(const Editor& editor, const TolvaCore::PlaneRef& plane);
/// The Place Copies steps of the whole timeline that place the object, suppressed and rolled-back
/// ones included, in timeline order; the object is placed while the list is not empty.
std::vector<TolvaCore::Feature> isSmartObjectPlaced(const Editor& editor, const TolvaCore::UUID& object);
/// Removes every smart object with the id, keeping the order of the others.
void removeSmartObject(TolvaCore::Project& project, const TolvaCore::UUID& object);

} // namespace Quarvel
