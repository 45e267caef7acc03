#pragma once
// The smart-object commands' services that the panels read.
#include <string>

#include "core/model/PlaneRef.h"

namespace Quarvel {

class Editor;

/// "XY plane", "XZ plane + -2.5 mm" (the offset in the user's number format), or for a face
/// "Body 2, face 4": the body's name and the face counted from 1.
std::string describePlacement(const Editor& editor, const TolvaCore::PlaneRef& plane);

} // namespace Quarvel
