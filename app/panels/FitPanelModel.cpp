/*
 * Turns the project's fit settings into the texts of the fit panel, and a printed test into a
 * suggested offset. FitTest works from its own three numbers and does not touch the project, while
 * fitPanelModel takes a fresh snapshot that has to be built again after the settings change. The
 * two actions at the end work on the editor itself.
 */
#include "app/panels/FitPanelModel.h"

#include "app/commands/CommandHooks.h"
#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"
#include "core/print/PrinterProfile.h"
#include "core/script/PartLibrary.h"

namespace Quarvel {

using TolvaCore::Fit;
using TolvaCore::FitSettings;

// Holes count from 1, so hole 1 has the start gap itself: with the defaults, hole 3 gives 0.1 +
// 0.1 * 2 = 0.3 mm.
double FitTest::measuredGap() const { return start + step * (hole - 1); }

double FitTest::suggestedOffset() const { return FitSettings::offsetSlidingAt(measuredGap()); }

std::string FitTest::result() const {
    return "Hole " + std::to_string(hole) + " has " + formatNumber(measuredGap()) + " mm a side: offset " +
           formatNumber(suggestedOffset()) + " mm";
}

FitPanelModel fitPanelModel(const Editor& editor) {
    FitPanelModel model;
    const FitSettings settings = editor.project->fitSettings();
    for (Fit fit : TolvaCore::allFits)
        model.gaps.push_back(
            {std::string(title(fit)), formatNumber(settings.gap(fit)) + " mm", std::string(hint(fit))});
    model.offset = settings.offset;
    model.note = "How much holes come out too small on " +
                 TolvaCore::PrinterProfile::named(editor.printSettings()->printer).name +
                 ", on each side. It is added to every fit in this project; new projects start with it.";
    return model;
}

void insertFitTest(Editor& editor) {
    if (const auto part = TolvaCore::PartLibrary::part(fitTestPartId)) commandHooks().placeLibraryPart(editor, *part);
}

// The flag is cleared before the revision goes up, so whatever reacts to the new revision already
// finds the panel closed.
void closeFitPanel(Editor& editor) {
    editor.fitPanelOpen = false;
    editor.bumpSceneRevision();
}

} // namespace Quarvel
