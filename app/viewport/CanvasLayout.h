#pragma once
// Where the value boxes over the viewport go and what the sketch's heads-up row shows: the
// caption and unit of each field, the point the row hangs from and the row's centre.
#include <optional>
#include <string_view>

#include "app/editor/Editor.h"

namespace Quarvel {

/// "Length", "Angle", "Width", "Height", "Ø", "Radius".
std::string_view hudTitle(HUDField field);
/// "mm", or "°" for the angle.
std::string_view hudUnit(HUDField field);

/// The view point the heads-up row hangs from: the constrained cursor, else the last drafted
/// point, on the sketch plane; none while no fields are offered or the point is behind the camera.
std::optional<TolvaKernel::Vec2> hudAnchor(const Editor& editor);
/// The centre of a row of `fields` boxes hanging from `anchor`: right of and below it, clear of
/// the cursor.
TolvaKernel::Vec2 hudRowCentre(TolvaKernel::Vec2 anchor, size_t fields);

} // namespace Quarvel
