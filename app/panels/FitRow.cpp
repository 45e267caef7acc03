/*
 * Builds the fit picker shared by several commands, with the caption that explains the chosen gap.
 * The choice travels as a menu index, where 0 means no fit, and goes back to the caller's callback
 * as an optional fit. The caption is fixed when the row is built, so a new choice or offset needs
 * a new row.
 */
#include "app/panels/FitRow.h"

#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using TolvaCore::Fit;

std::vector<PanelRow> FitRow::rows() const {
    // The qualifier is needed because the member named picker hides the function of that name
    // here.
    std::vector<PanelRow> rows{Quarvel::picker(picker)};
    if (caption) rows.push_back(note("fit", {*caption, NoteRow::Style::caption}));
    return rows;
}

FitRow fitRow(const Editor& editor, std::optional<Fit> fit, std::string none, std::string_view note,
              std::function<void(std::optional<Fit>)> set) {
    FitRow row;
    row.picker.title = "Fit";
    row.picker.options.push_back(std::move(none));
    for (Fit each : TolvaCore::allFits) row.picker.options.emplace_back(title(each));
    // Entry 0 is the no-fit one, so the fit with value 2 sits at 3, and the callback takes the 1
    // off again. This holds only while allFits lists the fits in the order of their values.
    row.picker.selected = fit ? int(*fit) + 1 : 0;
    row.picker.choose = [set = std::move(set)](int chosen) {
        set(chosen > 0 ? std::optional(TolvaCore::allFits[size_t(chosen - 1)]) : std::nullopt);
    };
    if (fit) row.caption = fitCaption(*fit, editor.project->fitSettings(), note);
    return row;
}

std::string fitCaption(Fit fit, const TolvaCore::FitSettings& settings, std::string_view note) {
    std::string text = formatNumber(settings.gap(fit)) + " mm " + std::string(note);
    // Without an offset the sentence ends right after the note; both branches supply the full stop
    // that the hint follows.
    text += settings.offset != 0 ? ", printer offset " + formatNumber(settings.offset) + " included." : ".";
    return text + " " + std::string(hint(fit)) + ".";
}

} // namespace Quarvel
