#pragma once
// The sections that edit a step's main values in place in the inspector: extrude, revolve,
// primitive, and fillet or chamfer. Each control writes the step's record back whole, changed in
// one value: one project edit and one regeneration. Made afresh from the editor.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/editor/Editor.h"
#include "app/panels/Binding.h"
#include "app/panels/FeatureSummary.h"
#include "app/panels/PanelRows.h"
#include "core/model/ResultMode.h"

namespace Quarvel {

/// A text written at every change, as the user types; the writes of one focus of the field carry
/// one merge key.
struct TextRow {
    std::string title;
    std::string text;
    std::function<void(const std::string&, MergeKey)> set;
};

/// A number field (`ValueRow`), a menu, a switch, a button, a labelled value or a text field.
using InPlaceRow = std::variant<ValueRow, PickerRow, ToggleRow, ButtonRow, SummaryRow, TextRow>;

struct InPlaceSection {
    /// "Extrude", "Revolve", the primitive's kind; empty for a fillet or chamfer.
    std::string header;
    std::vector<InPlaceRow> rows;
    /// How the body combines with the others, and with which body; none for a fillet or chamfer.
    std::optional<Binding<TolvaCore::ResultMode>> mode;
    std::optional<Binding<std::optional<TolvaCore::UUID>>> target;
};

/// The section of the step; none for a kind without one and for an id the project lacks.
std::optional<InPlaceSection> inPlaceSection(Editor& editor, const TolvaCore::UUID& feature);

/// The smallest size a primitive or an edge treatment keeps, mm.
inline constexpr double minInPlaceSize = 0.01;
/// The fewest turns of a coil.
inline constexpr double minCoilTurns = 0.25;

} // namespace Quarvel
