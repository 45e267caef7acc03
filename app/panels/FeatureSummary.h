#pragma once
// What the inspector shows of a step that is not edited in place: its settings as label and value
// rows, and its buttons (the edit button reopens the step's command). Made afresh from the editor.
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/foundation/UUID.h"

namespace Quarvel {

class Editor;

struct SummaryRow {
    std::string label;
    std::string value;
    friend bool operator==(const SummaryRow&, const SummaryRow&) = default;
};

struct FeatureSummary {
    std::vector<SummaryRow> rows;
    /// Play or Pause, and Stop while this step's gears turn: one row, side by side.
    std::vector<ButtonRow> spin;
    /// Each on a row of its own, after the spin controls; none for the imports.
    std::vector<ButtonRow> buttons;
};

/// The summary of the step; none for a kind edited in place and for an id the project lacks.
std::optional<FeatureSummary> featureSummary(Editor& editor, const TolvaCore::UUID& feature);

} // namespace Quarvel
