#pragma once
// The size rows of a primitive's kind and its place on the plane. Sizes stored as radii are shown
// and typed as diameters; every size is at least 0.01 mm (a coil at least a quarter turn).
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/document/Primitive.h"

namespace Quarvel {

class Editor;

std::vector<PanelRow> primitiveFields(Editor& editor, const TolvaCore::Primitive& primitive);

/// Stores the position in the open primitive draft, then refreshes and regenerates; nothing
/// without an open draft.
void setPosition(Editor& editor, TolvaKernel::Vec2 position);

} // namespace Quarvel
