#pragma once
// The view options panel's model: whether it shows, the notice about a body too big for the bed,
// and the edits of the overhang, layer-line and section aids. Every edit redraws the view, also
// when the stored value stays the same; values that are not finite are ignored.
#include <optional>
#include <string>

#include "core/foundation/UUID.h"
#include "core/model/PlaneRef.h"

namespace Quarvel {

class Editor;

struct OverBedNotice {
    TolvaCore::UUID body;
    /// "Bracket is too big for the Prusa MK4".
    std::string text;
    friend bool operator==(const OverBedNotice&, const OverBedNotice&) = default;
};

namespace ViewOptions {

/// Degrees.
inline constexpr double minOverhangLimit = 10;
inline constexpr double maxOverhangLimit = 89;

/// The last body too big for the printer, while the bed is shown and no command is open.
std::optional<OverBedNotice> overBedNotice(const Editor& editor);
/// Some aid, panel or notice is on.
bool shown(const Editor& editor);
/// "XY", "XZ", "YZ".
std::string planeLabel(TolvaCore::StandardPlane plane);

void setOverhangLimit(Editor& editor, double degrees);
void hideOverhangs(Editor& editor);
void setLayerHeight(Editor& editor, double layer);
void hideLayers(Editor& editor);
// These change the section only while one is shown.
void setSectionPlane(Editor& editor, TolvaCore::StandardPlane plane);
/// Any finite offset, negative ones included.
void setSectionOffset(Editor& editor, double offset);
void flipSection(Editor& editor);
void hideSection(Editor& editor);

} // namespace ViewOptions
} // namespace Quarvel
