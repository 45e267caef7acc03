#pragma once
// The "Fit" choice of the commands that leave a gap between printed parts: no fit class or one of
// the six, and under it the gap the choice gives with the project's printer offset.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/model/Fit.h"

namespace Quarvel {

class Editor;

struct FitRow {
    /// "Fit": the no-fit entry first, then the six fits in their order.
    PickerRow picker;
    /// The gap of the chosen fit; none without a fit class.
    std::optional<std::string> caption;
    /// The row as the command panel lists it: the picker, then the caption as a note.
    std::vector<PanelRow> rows() const;
};

/// The row for `fit`: `none` names the no-fit entry ("Custom"), `note` follows the gap in the
/// caption ("between the parts"); `set` receives the choice.
FitRow fitRow(const Editor& editor, std::optional<TolvaCore::Fit> fit, std::string none, std::string_view note,
              std::function<void(std::optional<TolvaCore::Fit>)> set);
/// "0.3 mm between the parts, printer offset 0.1 included. Slides and turns by hand."
std::string fitCaption(TolvaCore::Fit fit, const TolvaCore::FitSettings& settings, std::string_view note);

} // namespace Quarvel
