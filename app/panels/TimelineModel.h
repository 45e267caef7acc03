#pragma once
// The timeline bar: one chip per step in timeline order, coloured by the step's status in the
// last regeneration, and the rollback marker between the last active step and the first rolled
// back one. Made afresh from the editor whenever the timeline, the selection or the result
// changes; the bar keeps nothing of its own.
#include <string>
#include <vector>

#include "app/panels/MenuEntry.h"
#include "app/tools/ToolGlyph.h"
#include "core/foundation/UUID.h"

namespace Quarvel {

class Editor;

struct TimelineChip {
    /// The first that applies: a warning, a failure, the selection, else the secondary colour.
    enum class Tone { secondary, accent, warning, failure };
    TolvaCore::UUID feature;
    /// The step's name as shown (`shownName`).
    std::string name;
    ToolGlyph glyph = ToolGlyph::sketch;
    Tone tone = Tone::secondary;
    bool selected = false;
    /// Drawn struck through.
    bool suppressed = false;
    /// Drawn faded.
    bool rolledBack = false;
    /// The status message of a warning or failure, else the step's name as shown.
    std::string help;
    friend bool operator==(const TimelineChip&, const TimelineChip&) = default;
};

struct TimelineBarModel {
    std::vector<TimelineChip> chips;
    /// The marker stands before the chip of this index; the number of chips puts it at the end.
    size_t marker = 0;
};

TimelineBarModel timelineBar(const Editor& editor);

/// A click on a chip: the step becomes the inspector's.
void selectChip(Editor& editor, const TolvaCore::UUID& feature);
/// A double click: selects the step and opens it for editing.
void openChip(Editor& editor, const TolvaCore::UUID& feature);
/// Edit, Suppress or Unsuppress, Edit Library Part…, Roll Back to Here, Roll Forward to End, Delete.
std::vector<MenuEntry> chipMenu(Editor& editor, const TolvaCore::UUID& feature);

/// The help text of the rollback marker.
inline constexpr std::string_view rollbackMarkerHelp = "Features after this marker are rolled back";

} // namespace Quarvel
