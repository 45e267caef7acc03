// A name of a megabyte, as a damaged or hostile file may hold, reaches every place that shows a
// step's, a body's or an object's name cut short: laying it out whole stalls the window.
#include <gtest/gtest.h>

#include <functional>

#include "app/editor/ShownName.h"
#include "app/features/PrintFixes.h"
#include "app/fieldviews/FieldViews.h"
#include "app/fieldviews/SplitFields.h"
#include "app/panels/BrowserModel.h"
#include "app/panels/ExportSheetModel.h"
#include "app/panels/FeatureSummary.h"
#include "app/panels/InspectorModel.h"
#include "app/panels/PrintCheckModel.h"
#include "app/panels/ViewOptions.h"
#include "app/scripts/SmartObjectCommands.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/FieldViewFixtures.h"
#include "app/viewport/HintText.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaCore::Feature;

// 1 << 20 is 1,048,576, so the name has 1,048,580 bytes, far beyond the limit of 200 that each
// shown text must stay under.
const std::string longName = "Long" + std::string(1 << 20, 'a');
// "Long" and 19 letters make 23 characters, and the ellipsis is the 24th. The whole name doesn't
// contain this text, since it has no ellipsis.
const std::string cutName = "Long" + std::string(19, 'a') + "\u2026";
// Longer than any text below with the name cut short.
constexpr size_t shortText = 200;

// A rectangle extruded taller than any printer's bed, a hole on its side and copies of an object,
// every name a megabyte long.
struct LongNames {
    CommandHarness h;
    Project project;
    UUID sketch, extrude, hole, copies;
    std::shared_ptr<Editor> editor;

    LongNames() {
        // Each later step needs an id made earlier: the extrude takes the sketch's, and the copies
        // take the object's.
        sketch = project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                                  TolvaCore::Sketch::rectangle({-10, -5}, {10, 5})});
        extrude = project.append(TolvaCore::Extrude{sketch, {{0, 0}}, {}, 400, false});
        hole = project.append(
            TolvaCore::Hole::make(TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xz), {{0, 0}}));
        const UUID object = UUID::random();
        project.setObjects({TolvaCore::SmartObject{object, longName, "box 4, 4, 4 on xy at (0, 0)\n"}});
        copies = project.append(TolvaCore::PlaceCopies::make(object, {}));
        // Names are set once the steps are all appended, so the loop reaches each of them. The
        // body's name is stored apart from the steps, under the id of the extrude that makes it.
        // The editor opens last and so gets the finished project.
        for (Feature& f : project.features) f.name = longName;
        project.bodies[extrude].name = longName;
        editor = h.open(project);
    }
};

TEST(LongNames, AreShownCutShortWhereverTheWindowShowsThem) {
    // The place goes into the failure message. The function brings a fresh editor to the state
    // that shows the name, and returns the text found there.
    struct Case {
        const char* place;
        std::function<std::string(LongNames&)> text;
    };
    const Case cases[] = {
        {"hint bar, an edit whose step went away",
         [](LongNames& n) {
             // The extrude is opened for editing, then the editor is given a document without it.
             // Committing now has no step to change, and the hint that follows names the lost one.
             // A missing hint becomes an empty string, which fails the search for the cut name.
             editFeature(*n.editor, n.extrude);
             Project undone = n.project;
             undone.remove(n.extrude);
             n.editor->documentChanged(undone);
             n.h.finishRegeneration();
             n.editor->commitCommand();
             return hintText(*n.editor).value_or("");
         }},
        {"hint bar, a hole given a pointed top",
         [](LongNames& n) {
             makeTeardrop(*n.editor, n.hole);
             return hintText(*n.editor).value_or("");
         }},
        {"print check, a spot's row",
         [](LongNames& n) {
             // The report is filled in by hand with a single spot, so no print check has to run.
             // The spot refers to the body by id, and its row has to look the name up.
             TolvaCore::PrintReport report;
             report.spots.push_back({});
             report.spots.back().body = n.extrude;
             n.editor->printReport = report;
             return printCheckModel(*n.editor).report->spots.at(0).text;
         }},
        {"print check, a hole's row",
         [](LongNames& n) {
             // The hook is replaced by one that returns a single fix, so the row doesn't depend on
             // a search for holes. The feature is captured by value because the hook is called
             // after this copy's source expression is gone.
             const Feature hole = *n.editor->project.get()[n.hole];
             commandHooks().sidewaysHoleFixes = [hole](const Editor&) {
                 return std::vector<SidewaysHoleFix>{{hole, 6}};
             };
             return printCheckModel(*n.editor).holes.at(0).text;
         }},
        {"print check, a fillet's row",
         [](LongNames& n) {
             // The project has no fillet, so the extrude takes its place in the fix. The row's
             // text is checked for the name, and the extrude carries the same long one.
             const Feature fillet = *n.editor->project.get()[n.extrude];
             commandHooks().bedFilletFixes = [fillet](const Editor&) {
                 return std::vector<BedFilletFix>{{fillet, {}, 50}};
             };
             return printCheckModel(*n.editor).fillets.at(0).text;
         }},
        {"export sheet, a body's row",
         [](LongNames& n) { return exportBodyRows(n.editor->result.get(), n.editor->projectWithDraft()).at(0).name; }},
        {"browser, a body's menu", [](LongNames& n) { return bodyMenu(*n.editor, n.extrude, {}).at(0).title; }},
        {"inspector, a picked face",
         [](LongNames& n) {
             // Face 0 of the extrude's body is selected directly, without a click in the view. The
             // first line of the inspector's selection has to name that body.
             n.editor->selection = Selection{Pick{Pick::Face{n.extrude, 0}}};
             return inspectorModel(*n.editor).selection.at(0);
         }},
        {"inspector, the object of placed copies",
         [](LongNames& n) { return featureSummary(*n.editor, n.copies)->rows.at(0).value; }},
        {"view options, a body too big for the bed",
         [](LongNames& n) {
             // The extrude is 400 high, which is what brings up the notice once the bed is shown.
             // Without a notice the text would be empty and the case would fail.
             n.editor->showBed = true;
             return ViewOptions::overBedNotice(*n.editor).value_or(OverBedNotice{}).text;
         }},
        {"split, the sketch that cuts",
         [](LongNames& n) {
             // This split is never added to the project. The text is made from its reference to
             // the sketch, whose name is looked up in the editor.
             TolvaCore::Split split;
             split.mode = TolvaCore::Split::Mode::wholeSketch;
             split.curves = TolvaCore::CurveRef{n.sketch, {}};
             return curvesText(*n.editor, split);
         }},
        {"place copies, the object picker",
         [](LongNames& n) {
             // The picker belongs to the open command, so the copies are opened for editing first.
             // The project has one object, which makes it option 0.
             editFeature(*n.editor, n.copies);
             return rowOf<PickerRow>(*fieldViewRows(*n.editor, *n.editor->command.get()), "picker:Object")
                 .options.at(0);
         }},
    };
    for (const Case& c : cases) {
        // Each case gets its own editor and project, so a step removed or a command opened in one
        // doesn't show up in the next.
        LongNames names;
        const std::string text = c.text(names);
        // The message quotes at most 200 bytes, or a failure would print the whole megabyte.
        EXPECT_NE(text.find(cutName), std::string::npos) << c.place << ": " << text.substr(0, shortText);
        // Finding the cut name is not enough: a text could hold it and the whole name as well. The
        // length rules that out.
        EXPECT_LT(text.size(), shortText) << c.place;
    }
}

} // namespace
} // namespace Quarvel
