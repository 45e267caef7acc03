// The command panel's model on a real editor: the frame (title, banners, OK), the shared rows'
// texts, and what each kind's rows write into the draft.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "app/commands/CommandStarts.h"
#include "app/commands/DraftSetters.h"
#include "app/commands/PlaneResolution.h"
#include "app/panels/PanelModel.h"
#include "app/panels/ValueField.h"
#include "app/tools/RibbonTools.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/PanelFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// Sets the process's number format for one test.
struct NumericLocale {
    // `setlocale` with a null pointer only asks for the current name. The name is copied into a
    // string, because the next call to `setlocale` may overwrite the buffer it came from.
    explicit NumericLocale(const char* name) : saved(std::setlocale(LC_NUMERIC, nullptr)) {
        // A locale that is not installed gives null and leaves the format as it was, so a test can
        // look at `available` and skip itself.
        available = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // Runs on each way out of the test, also after a skip or a failed assertion. The format
    // belongs to the whole process and would otherwise reach the tests that follow.
    ~NumericLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    std::string saved;
    bool available = false;
};

// ---- Frame -------------------------------------------------------------------------------

TEST(PanelFrame, NoCommandShowsNoPanelAndAMeasurementEndsWithDone) {
    // `h.commands` is the command layer the panel asks whether OK may be pressed; here a test sets
    // its `ready` flag directly. Without a command no model is made at all, whereas a measurement
    // has one, with "Done" in place of "OK".
    Harness h;
    auto editor = h.make();
    EXPECT_FALSE(PanelModel::make(*editor, h.commands));
    editor->command = commandOf(Kind::measure);
    h.commands.ready = true;
    const PanelModel model = panel(*editor, h.commands);
    EXPECT_EQ(model.okTitle, "Done");
    EXPECT_TRUE(model.okEnabled);
    EXPECT_EQ(RibbonIcon(model.icon), RibbonIcon(ToolGlyph::measure));
    editor->command = commandOf(Kind::shell, Shell{});
    EXPECT_EQ(panel(*editor, h.commands).okTitle, "OK");
}

// The first two fields set the scene and the last two are what the panel must show. An empty
// `status` means that the result has no entry for the draft, as before its first build.
struct OkCase {
    bool ready;
    std::optional<FeatureStatus> status;
    bool okEnabled;
    std::vector<std::string> failures;
};

// OK needs both a ready command and a draft whose build did not fail. A missing status or a
// warning does not block it. A failure is listed even while picks are missing, as the last case
// shows, and a warning is not listed among the failures.
TEST(PanelFrame, OkWaitsForEveryPickAndABuildThatDidNotFail) {
    const OkCase cases[] = {
        {false, std::nullopt, false, {}},
        {true, std::nullopt, true, {}},
        {true, FeatureStatus::ok(), true, {}},
        {true, FeatureStatus::warning("Thin wall."), true, {}},
        {true, FeatureStatus::failed("The shell cut the body apart."), false, {"The shell cut the body apart."}},
        {false, FeatureStatus::failed("No face."), false, {"No face."}},
    };
    for (const OkCase& c : cases) {
        Harness h;
        auto editor = h.make();
        h.commands.ready = c.ready;
        editor->command = commandOf(Kind::shell, Shell{});
        // The status is filed under the draft's id, so the command has to be set before this line.
        if (c.status)
            editor->result.modify([&](RegenResult& r) { r.status[editor->command.get()->draft->id] = *c.status; });
        const PanelModel model = panel(*editor, h.commands);
        EXPECT_EQ(model.okEnabled, c.okEnabled) << c.ready;
        EXPECT_EQ(model.failures, c.failures);
    }
}

TEST(PanelFrame, ALibraryPartShowsItsFirstFailedStepThenTheDraftsOwnFailure) {
    Harness h;
    auto editor = h.make();
    Command command = commandOf(Kind::libraryPart, Shell{});
    const UUID fine = UUID::random(), first = UUID::random(), second = UUID::random();
    // The order of `added` decides which step counts as the first. `fine` only warns and is passed
    // over, `first` is told, and `second` is left out although it failed too.
    command.library = LibraryDraft{.part = {.title = "Hinge"}, .added = {fine, first, second}};
    editor->command = command;
    editor->result.modify([&](RegenResult& r) {
        r.status[fine] = FeatureStatus::warning("Close to the edge.");
        r.status[first] = FeatureStatus::failed("The pin does not reach.");
        r.status[second] = FeatureStatus::failed("The leaf is too thin.");
        // The draft's own failure is a separate entry after the step's, so the user reads the
        // cause before the outcome.
        r.status[command.draft->id] = FeatureStatus::failed("The part failed.");
    });
    EXPECT_EQ(panel(*editor, h.commands).failures,
              (std::vector<std::string>{"The pin does not reach.", "The part failed."}));
}

TEST(PanelFrame, TheHeaderOfALibraryPartShowsThePartsOwnSymbol) {
    Harness h;
    auto editor = h.make();
    Command command = commandOf(Kind::libraryPart, Shell{});
    // The draft holds a shell, yet the header must take the symbol from the library part: a part's
    // own symbol goes before the glyph of its operation.
    command.library = LibraryDraft{.part = {.title = "Screw-top jar", .symbol = "cylinder.split.1x2"}};
    editor->command = command;
    EXPECT_EQ(RibbonIcon(panel(*editor, h.commands).icon), RibbonIcon(std::string("cylinder.split.1x2")));
}

TEST(PanelFrame, KindsOfLaterPanelsSayTheirSettingsAreNotInThisBuild) {
    Harness h;
    auto editor = h.make();
    // These commands carry no operation. Each gives exactly one row, a note, so the panel is not
    // left blank.
    for (Kind kind : {Kind::function, Kind::map, Kind::gearSystem, Kind::measure}) {
        editor->command = commandOf(kind);
        const PanelModel model = panel(*editor, h.commands);
        ASSERT_EQ(model.rows.size(), 1u);
        EXPECT_EQ(std::get<NoteRow>(model.rows[0].content).text, notInThisBuild);
    }
}

TEST(PanelFrame, AKindShowsNoRowsForADraftOfAnotherOperation) {
    Harness h;
    auto editor = h.make();
    // A command's kind and its draft's operation are separate fields and can disagree, so the rows
    // have to look at the operation before they read it. A rib serves as the wrong operation
    // because `Kind::rib` is not in this list; the second half leaves the operation out
    // altogether.
    for (Kind kind : {Kind::extrude, Kind::revolve, Kind::fillet, Kind::chamfer,  Kind::primitive, Kind::move,
                      Kind::pattern, Kind::scale,   Kind::hole,   Kind::shell,    Kind::mirror,    Kind::offsetFaces,
                      Kind::combine, Kind::split,   Kind::thread, Kind::sweep,    Kind::pipe,      Kind::loft,
                      Kind::emboss,  Kind::texture, Kind::waves,  Kind::brimEars, Kind::data}) {
        editor->command = commandOf(kind, Rib{});
        EXPECT_TRUE(panel(*editor, h.commands).rows.empty()) << int(kind);
        editor->command = commandOf(kind);
        EXPECT_TRUE(panel(*editor, h.commands).rows.empty()) << int(kind);
    }
    // A curve edit shows its rows only while it has a pattern.
    editor->command = commandOf(Kind::sketchModify, Sketch{});
    EXPECT_TRUE(panel(*editor, h.commands).rows.empty());
}

TEST(PanelFrame, TheHeaderShowsTheCurvePatternsGlyphOverItsDraft) {
    Harness h;
    auto editor = h.make();
    // The draft is a plain sketch and the pattern is circular, so a ring glyph shows that the
    // pattern was asked first. Without a pattern the glyph is that of the command: sketch, then
    // hole.
    Command command = commandOf(Kind::sketchModify, Sketch{});
    command.pattern = SketchPattern::make(SketchPattern::Kind::circular);
    editor->command = command;
    EXPECT_EQ(RibbonIcon(panel(*editor, h.commands).icon), RibbonIcon(ToolGlyph::sketchRing));
    editor->command = commandOf(Kind::sketch);
    EXPECT_EQ(RibbonIcon(panel(*editor, h.commands).icon), RibbonIcon(ToolGlyph::sketch));
    editor->command = commandOf(Kind::hole, Hole{});
    EXPECT_EQ(RibbonIcon(panel(*editor, h.commands).icon), RibbonIcon(ToolGlyph::hole));
}

// ---- Shared rows -------------------------------------------------------------------------

TEST(ValueField, ReadsFiniteNumbersInTheCFormatAndADecimalComma) {
    // Spaces and tabs around the number are dropped, and one comma may stand for the decimal
    // point. Text is refused as a whole if anything is left over: a second mark as in "1.234,5", a
    // second sign or a unit. "inf", "nan" and "1e999", which is too large for a double, are
    // refused because the result must be finite.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2,5", 2.5},
        {" 7\t", 7},
        {"1e2", 100},
        {"-0.5", -0.5},
        {"+3", 3},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.234,5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"+-3", std::nullopt},
        {"3 mm", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ValueField::parse(text), expected) << text;
}

TEST(ValueField, RefusedTextIsPutBackAndUntouchedTextCommitsNothing) {
    ValueField field;
    // Two decimals are shown, so the text "12.35" is no longer the value 12.345. That is why a
    // field commits only what was typed.
    field.show(12.345);
    EXPECT_EQ(field.text(), "12.35");
    // Focus in and out without typing: the rounded display must not become the value.
    field.focusIn();
    EXPECT_EQ(field.focusOut(), std::nullopt);
    EXPECT_EQ(field.commit(), std::nullopt);

    // A refused text gives no value and the last shown text comes back. The field keeps the focus,
    // so the "4" typed next is read as usual.
    field.focusIn();
    field.edit("abc");
    EXPECT_EQ(field.commit(), std::nullopt);
    EXPECT_EQ(field.text(), "12.35");
    field.edit("4");
    EXPECT_EQ(field.commit(), 4);
    // Return leaves the typed text; committing again sets nothing.
    EXPECT_EQ(field.text(), "4");
    // The 4 was already handed over by the commit above. Leaving the field must not give it a
    // second time, or one entry would be written twice.
    EXPECT_EQ(field.focusOut(), std::nullopt);
}

// While the field has the focus, `show` does not touch the typed text: 11 arrives, "4" stays, and
// leaving the field commits 4 over it. Once the focus is gone, new values replace the text again,
// so 6 is shown.
TEST(ValueField, AFocusedFieldKeepsItsTextWhileTheValueChangesElsewhere) {
    ValueField field;
    field.show(10);
    field.focusIn();
    field.edit("4");
    field.show(11); // a drag in the viewport
    EXPECT_EQ(field.text(), "4");
    EXPECT_EQ(field.focusOut(), 4);
    field.show(4);
    field.show(6);
    EXPECT_EQ(field.text(), "6");
}

// The locale is set before the field formats its value, because the decimal mark is chosen at that
// moment. Reading works with the comma here just as it does under the C format.
TEST(ValueField, ShowsTheUsersDecimalMark) {
    NumericLocale german("de_DE.UTF-8");
    if (!german.available) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ValueField field;
    field.show(12.345);
    EXPECT_EQ(field.text(), "12,35");
    field.edit("2,5");
    EXPECT_EQ(field.commit(), 2.5);
}

TEST(PanelLabels, CountsAndPlanes) {
    // Zero reads "None" whatever the noun, one takes the singular, and "body" needs its irregular
    // plural.
    const std::tuple<size_t, const char*, const char*> counts[] = {
        {0, "edge", "None"},     {1, "edge", "1 edge"},  {2, "edge", "2 edges"},       {1, "body", "1 body"},
        {3, "body", "3 bodies"}, {4, "face", "4 faces"}, {2, "profile", "2 profiles"},
    };
    for (const auto& [count, noun, text] : counts) EXPECT_EQ(countLabel(count, noun), text);

    Harness h;
    Project project;
    const UUID body = UUID::random();
    project.bodies[body].name = "Body 2";
    auto editor = h.make(project);
    EXPECT_EQ(planeLabel(*editor, std::nullopt), "None");
    // The offset is appended with its own sign, hence "+ -2.5", and left out when it is zero.
    EXPECT_EQ(planeLabel(*editor, PlaneRef::standard(StandardPlane::xz, -2.5)), "XZ plane + -2.5 mm");
    EXPECT_EQ(planeLabel(*editor, PlaneRef::standard(StandardPlane::yz)), "YZ plane");
    // Faces are counted from 0 in the model and from 1 in the label, so index 3 reads "face 4". A
    // body that is not in the project has no name and is called just "Body".
    EXPECT_EQ(planeLabel(*editor, PlaneRef::face(body, 3, 1)), "Body 2, face 4");
    EXPECT_EQ(planeLabel(*editor, PlaneRef::face(UUID::random(), 0)), "Body, face 1");
}

// ---- Sketch, extrude, revolve --------------------------------------------------------------

TEST(PanelRows, TheSketchOffsetFlipsAndIsOnlyOfferedOnAPlane) {
    // An offset needs a plane to start from. Without one its field is disabled and the Flip button
    // is absent; with one the button is there but disabled as long as the offset is 0, since there
    // is nothing to turn over.
    Harness h;
    auto editor = h.make();
    editor->command = commandOf(Kind::sketch);
    PanelModel model = panel(*editor, h.commands);
    EXPECT_FALSE(rowOf<ValueRow>(model, "value:Offset").enabled);
    EXPECT_FALSE(findRow(model, "button:Flip Offset"));

    editor->command.modify([](std::optional<Command>& c) { c->plane = PlaneRef::standard(StandardPlane::xy); });
    EXPECT_FALSE(rowOf<ButtonRow>(panel(*editor, h.commands), "button:Flip Offset").enabled);
    // The panel is built again for each step: the button is enabled only in a model made after the
    // 3 was written. The press then turns it into -3.
    rowOf<ValueRow>(panel(*editor, h.commands), "value:Offset").set(3);
    rowOf<ButtonRow>(panel(*editor, h.commands), "button:Flip Offset").press();
    EXPECT_EQ(editor->command.get()->offset, -3);

    // Clearing the plane also resets the offset, so an old distance is not applied to the plane
    // picked next.
    rowOf<SelectionRow>(panel(*editor, h.commands), "selection:Plane").clear();
    EXPECT_FALSE(editor->command.get()->plane);
    EXPECT_EQ(editor->command.get()->offset, 0);
}

TEST(PanelRows, ExtrudeProfilesFlipAndTheAutomaticCut) {
    CommandHarness h;
    auto r = ExtrudedRectangle::make();
    // The sketch lies at z = 10, and the extrusion below starts there with a distance of 10,
    // pointing up. Flipping it sends it down instead.
    const UUID onTop =
        r.project.append(sketchOn(PlaneRef::standard(StandardPlane::xy, 10), Sketch::rectangle({-5, -2}, {5, 2})));
    auto editor = h.open(r.project);
    // Two profiles and one face feed the same input, so the row counts both kinds in a single
    // text.
    begin(*editor, commandOf(Kind::extrude, Extrude{onTop, {{0, 0}, {1, 0}}, {FaceRef{r.extrude, 0}}, 10}));
    EXPECT_EQ(rowOf<SelectionRow>(panel(*editor, h.layer), "selection:Profiles").value, "2 profiles, 1 face");

    // The press changes two fields: the distance becomes -10, and the mode turns to a cut on its
    // own because nobody has chosen one yet.
    rowOf<ButtonRow>(panel(*editor, h.layer), "button:Flip").press();
    EXPECT_EQ(draftRecord<Extrude>(editor).distance, -10);
    EXPECT_EQ(draftRecord<Extrude>(editor).mode, ResultMode::cut);

    // A mode the user chose stays through later flips.
    rowOf<PickerRow>(panel(*editor, h.layer), "picker:Operation").choose(0);
    // Two presses take the distance from -10 to 10 and back to -10, the very place where the mode
    // turned to a cut before. It stays a new body, so the user's choice holds.
    rowOf<ButtonRow>(panel(*editor, h.layer), "button:Flip").press();
    rowOf<ButtonRow>(panel(*editor, h.layer), "button:Flip").press();
    EXPECT_EQ(draftRecord<Extrude>(editor).mode, ResultMode::newBody);

    // Symmetric is a flag of its own; the distance keeps its value and its sign.
    rowOf<PickerRow>(panel(*editor, h.layer), "picker:Direction").choose(1);
    EXPECT_TRUE(draftRecord<Extrude>(editor).symmetric);
    EXPECT_EQ(draftRecord<Extrude>(editor).distance, -10);

    // Clears the profiles and the face together; if either were left, the row would show a count
    // in place of "None".
    rowOf<SelectionRow>(panel(*editor, h.layer), "selection:Profiles").clear();
    const auto profiles = rowOf<SelectionRow>(panel(*editor, h.layer), "selection:Profiles");
    EXPECT_EQ(profiles.value, "None");
    EXPECT_TRUE(profiles.cleared);
}

// A picked input that is cleared reads "None", on orange, and takes the viewport's clicks again.
struct ClearCase {
    Command command;
    std::string row;
    std::string before;
};

TEST(PanelRows, ClearedPicksReadNoneAndBecomeTheActiveInput) {
    // These commands are assigned whole and not picked step by step, so the state that picks would
    // leave, such as `axisPicked`, is filled in by hand.
    Command revolve = commandOf(Kind::revolve, Revolve{UUID::random(), {}, {}, Revolve::Axis::world(2), 360});
    revolve.axisPicked = true;
    Command mirror = commandOf(Kind::mirror, Mirror{{UUID::random()}, PlaneRef::standard(StandardPlane::yz)});
    // The bodies are made active so that the Plane row starts inactive; otherwise the check before
    // the clear would fail.
    mirror.activeField = Field::bodies;
    Command hole = commandOf(Kind::hole, Hole::make(PlaneRef::standard(StandardPlane::xz, -2.5), {{0, 0}, {1, 1}}));
    // The same hole command appears twice because its points and its face are two inputs, each
    // cleared on its own.
    const ClearCase cases[] = {
        {revolve, "selection:Axis", "Z axis"},
        {mirror, "selection:Plane", "YZ plane"},
        {hole, "selection:Holes", "2 holes"},
        {hole, "selection:Face", "XZ plane + -2.5 mm"},
    };
    for (const ClearCase& c : cases) {
        Harness h;
        auto editor = h.make();
        editor->command = c.command;
        auto row = rowOf<SelectionRow>(panel(*editor, h.commands), c.row);
        EXPECT_EQ(row.value, c.before);
        EXPECT_FALSE(row.active);
        // `clear` acts on the open draft, not on this copy of the row, so the row has to be
        // fetched again to see the new text and flags.
        row.clear();
        row = rowOf<SelectionRow>(panel(*editor, h.commands), c.row);
        EXPECT_EQ(row.value, "None") << c.row;
        EXPECT_TRUE(row.cleared);
        EXPECT_TRUE(row.active);
    }
}

// An angle of 540, more than a full turn, is stored as it is: this row does not limit the number.
// The axis is made the active field first, so that activating the profiles is a visible change.
TEST(PanelRows, ARevolvesAngleIsWrittenAsTypedAndItsProfilesActivate) {
    Harness h;
    auto editor = h.make();
    Command command = commandOf(Kind::revolve, Revolve{UUID::random(), {}, {}, Revolve::Axis::world(2), 360});
    command.activeField = Field::axis;
    editor->command = command;
    rowOf<ValueRow>(panel(*editor, h.commands), "value:Angle").set(540);
    EXPECT_EQ(editor->command.get()->draft->operation.get<Revolve>().angle, 540);
    rowOf<SelectionRow>(panel(*editor, h.commands), "selection:Profiles").activate();
    EXPECT_EQ(editor->command.get()->activeField, Field::profiles);
}

// ---- Fillet and chamfer ------------------------------------------------------------------

struct BedFilletCase {
    // `angle` is how far the round's underside should lean and `limit` is the overhang allowed.
    // `all` tells whether all the fillet's edges lie on the bed. An empty `warning` means that no
    // note may be shown.
    double angle;
    double limit;
    bool all;
    std::optional<std::string> warning;
    bool button;
};

TEST(PanelRows, AFilletOnTheBedWarnsPastTheOverhangLimit) {
    // The lean of 71.6 is rounded to whole degrees for the text.
    const std::string droops = ": the round's underside leans 72° one layer up (supports past 45°), so it droops. "
                               "A chamfer prints clean.";
    const BedFilletCase cases[] = {
        {71.6, 45, true, "On the bed" + droops, true},
        {71.6, 45, false, "2 of the edges on the bed" + droops, false},
        {71.6, 71.6, true, std::nullopt, false},
        {40, 45, true, std::nullopt, false},
    };
    for (const BedFilletCase& c : cases) {
        Harness h;
        auto editor = h.make();
        editor->command = commandOf(Kind::fillet, FeatureOperation::fillet({UUID::random(), {1, 2, 3, 4, 5}, 4}));
        const double layer = editor->printSettings()->layer;
        // The radius is worked back from the wanted angle, using sin(angle) = 1 - layer / radius.
        // For 71.6° the sine is about 0.949, so with a layer of 0.2 mm the radius would be about
        // 3.9 mm. Taking the layer from the settings keeps the cases valid if its default changes.
        PrintAware::BedFillet bed{
            UUID::random(), {1, 2}, c.all, layer / (1 - std::sin(c.angle * std::numbers::pi / 180))};
        editor->result.modify([&](RegenResult& r) { r.bedFillets[editor->command.get()->draft->id] = bed; });
        // The limit as the record's own angle, so "at the limit" is exact.
        editor->overhangLimit = c.limit == c.angle ? bed.overhang(layer) : c.limit;
        const PanelModel model = panel(*editor, h.commands);
        const PanelRow* warning = findRow(model, "note:bedFillet");
        // The note may be missing, so its pointer is turned into an optional text and compared in
        // one step. The content is read only when the row exists.
        EXPECT_EQ(warning ? std::optional(std::get<NoteRow>(warning->content).text) : std::nullopt, c.warning);
        EXPECT_EQ(findRow(model, "button:Use a Chamfer Instead") != nullptr, c.button);
    }
}

TEST(PanelRows, UseAChamferInsteadGivesChamferRowsWithTheSameEdgesAndSize) {
    Harness h;
    Project project;
    // One chamfer is already in the project, so the new feature must be called "Chamfer 2": the
    // name is made afresh and not taken over from "Fillet 1".
    project.append(Chamfer{}, "Chamfer 1");
    auto editor = h.make(project);
    Command command = commandOf(Kind::fillet, FeatureOperation::fillet({UUID::random(), {1, 2}, 3}));
    command.draft->name = "Fillet 1";
    editor->command = command;
    const PanelModel fillet = panel(*editor, h.commands);
    EXPECT_FALSE(findRow(fillet, "button:Edges on the Bed"));
    // A negative radius is raised to 0.01. This is also the size the chamfer must take over below,
    // so the check follows an edited value and not the 3 the fillet began with.
    rowOf<ValueRow>(fillet, "value:Radius").set(-3);
    EXPECT_EQ(editor->command.get()->draft->operation.get<Fillet>().value, 0.01);

    // The button is offered only with a bed record for this draft, with all edges on the bed and a
    // lean past the limit. The local `command` still has the id of the draft in the editor, since
    // the edit above changed only its value.
    editor->result.modify([&](RegenResult& r) {
        r.bedFillets[command.draft->id] = PrintAware::BedFillet{UUID::random(), {1, 2}, true, 5};
    });
    rowOf<ButtonRow>(panel(*editor, h.commands), "button:Use a Chamfer Instead").press();
    // Taken after the press, because the press puts another command in place of the fillet.
    const Command& chamfer = *editor->command.get();
    EXPECT_EQ(chamfer.kind, Kind::chamfer);
    EXPECT_EQ(chamfer.draft->name, "Chamfer 2");
    EXPECT_EQ(chamfer.draft->operation.get<Chamfer>().edges, (std::vector<int>{1, 2}));
    EXPECT_EQ(chamfer.draft->operation.get<Chamfer>().value, 0.01);
    const PanelModel rows = panel(*editor, h.commands);
    // The list checks that the panel has changed over completely: the Radius row is gone, and the
    // chamfer brings its own button for picking the bed's edges.
    EXPECT_EQ(keys(rows), (std::vector<std::string>{"selection:Edges", "button:Edges on the Bed", "value:Distance"}));
    EXPECT_EQ(rowOf<SelectionRow>(rows, "selection:Edges").value, "2 edges");
}

// ---- Move, scale, mirror ------------------------------------------------------------------

TEST(PanelRows, ACopyMovesTheFirstBodyAndAScaleStaysPositive) {
    Harness h;
    auto editor = h.make();
    const UUID a = UUID::random(), b = UUID::random(), c = UUID::random();
    // Three bodies, so that switching to a copy has two to drop. Only the first one picked is
    // kept.
    editor->command = commandOf(Kind::move, Move{{a, b, c}});
    EXPECT_EQ(rowOf<SelectionRow>(panel(*editor, h.commands), "selection:Bodies").value, "3 bodies");
    rowOf<ToggleRow>(panel(*editor, h.commands), "toggle:Create copy").set(true);
    EXPECT_EQ(editor->command.get()->draft->operation.get<Move>().bodies, std::vector<UUID>{a});
    // Angles and distances of a move are stored as typed: 400° is not wrapped to 40°, and a
    // negative distance is allowed.
    rowOf<ValueRow>(panel(*editor, h.commands), "value:Rotate Y").set(400);
    rowOf<ValueRow>(panel(*editor, h.commands), "value:Z").set(-25);
    const Move& move = editor->command.get()->draft->operation.get<Move>();
    EXPECT_EQ(move.rotation.y, 400);
    EXPECT_EQ(move.translation.z, -25);

    editor->command = commandOf(Kind::scale, Scale{{a}});
    // A factor must stay above zero, so -2 becomes 0.001, and the single Factor row writes it to
    // all three axes.
    rowOf<ValueRow>(panel(*editor, h.commands), "value:Factor").set(-2);
    EXPECT_EQ(editor->command.get()->draft->operation.get<Scale>().factors, (Vec3{0.001, 0.001, 0.001}));
    // This is kept on the command as `perAxis`, not in the draft. It only splits the one row into
    // three; the factors stay as they are until an axis is typed.
    rowOf<ToggleRow>(panel(*editor, h.commands), "toggle:Uniform").set(false);
    EXPECT_TRUE(editor->command.get()->perAxis);
    rowOf<ValueRow>(panel(*editor, h.commands), "value:X").set(2);
    rowOf<ValueRow>(panel(*editor, h.commands), "value:Y").set(3);
    EXPECT_EQ(editor->command.get()->draft->operation.get<Scale>().factors, (Vec3{2, 3, 0.001}));
    // Going back to one factor takes the one of X for all the axes: {2, 3, 0.001} becomes {2, 2,
    // 2}.
    rowOf<ToggleRow>(panel(*editor, h.commands), "toggle:Uniform").set(true);
    EXPECT_EQ(editor->command.get()->draft->operation.get<Scale>().factors, (Vec3{2, 2, 2}));
    EXPECT_TRUE(findRow(panel(*editor, h.commands), "value:Factor"));
}

// ---- Patterns ----------------------------------------------------------------------------

struct CountCase {
    // The kind matters beside the row's key, because both kinds have a row called "value:Count"
    // but keep it in different fields with different limits.
    BodyPattern::Kind kind;
    std::string row;
    double typed;
    double stored;
};

TEST(PanelRows, PatternCountsRoundAndStayInRange) {
    // Counts are rounded to whole numbers, with 2.5 going up to 3 and 2.4 down to 2. They are held
    // at 1 or more, up to 100 in a grid and 360 in a ring. The angle stops at one full turn either
    // way, while a spacing keeps its fraction and its sign.
    const CountCase cases[] = {
        {BodyPattern::Kind::rectangular, "value:Count", 2.5, 3},
        {BodyPattern::Kind::rectangular, "value:Count", 2.4, 2},
        {BodyPattern::Kind::rectangular, "value:Count", 0, 1},
        {BodyPattern::Kind::rectangular, "value:Count 2", 1000, 100},
        {BodyPattern::Kind::circular, "value:Count", 1000, 360},
        {BodyPattern::Kind::circular, "value:Angle", -400, -360},
        {BodyPattern::Kind::rectangular, "value:Spacing 2", -7.5, -7.5},
    };
    for (const CountCase& c : cases) {
        Harness h;
        auto editor = h.make();
        BodyPattern pattern;
        pattern.kind = c.kind;
        editor->command = commandOf(Kind::pattern, pattern);
        rowOf<ValueRow>(panel(*editor, h.commands), c.row).set(c.typed);
        const BodyPattern& p = editor->command.get()->draft->operation.get<BodyPattern>();
        // Finds the field that the typed row should have written. The key decides first; for a
        // plain "value:Count" the kind tells a ring's `count` from a grid's `count1`.
        const double stored = c.row == "value:Count 2"                ? p.count2
                              : c.row == "value:Spacing 2"            ? p.spacing2
                              : c.row == "value:Angle"                ? p.sweep
                              : c.kind == BodyPattern::Kind::circular ? p.count
                                                                      : p.count1;
        EXPECT_EQ(stored, c.stored) << c.row << " " << c.typed;
    }
}

// The axis of a ring pattern is required and cannot be emptied. Its row is not marked as cleared,
// and `clear` only makes the axis the active input: the old axis stays in use until another is
// picked.
TEST(PanelRows, APatternsDirectionsAreSegmentsAndItsAxisIsNeverEmpty) {
    Harness h;
    auto editor = h.make();
    editor->command = commandOf(Kind::pattern, BodyPattern{});
    const PickerRow direction = rowOf<PickerRow>(panel(*editor, h.commands), "picker:Direction 2");
    EXPECT_TRUE(direction.segmented);
    direction.choose(2);
    EXPECT_EQ(editor->command.get()->draft->operation.get<BodyPattern>().direction2, 2);

    BodyPattern ring;
    ring.kind = BodyPattern::Kind::circular;
    ring.axis = Revolve::Axis::world(1);
    editor->command = commandOf(Kind::pattern, ring);
    const auto axis = rowOf<SelectionRow>(panel(*editor, h.commands), "selection:Axis");
    EXPECT_FALSE(axis.cleared);
    axis.clear();
    EXPECT_EQ(editor->command.get()->activeField, Field::axis);
    EXPECT_EQ(editor->command.get()->draft->operation.get<BodyPattern>().axis, Revolve::Axis::world(1));
}

// A curve edit of a one-line sketch with its line picked.
struct CurveEdit {
    // The members depend on this order: the harness makes the editor, and the line has to exist
    // before the constructor puts it into the sketch.
    Harness h;
    std::shared_ptr<Editor> editor = h.make();
    SketchEntity picked = line({0, 0}, {10, 0});

    // `stepBefore` holds the sketch without the pattern, the state each change is applied to, so
    // edits do not pile up. The line's id goes into both the command's curves and the editor's
    // selection, as after a click, and the two have to agree.
    explicit CurveEdit(SketchPattern::Kind kind) {
        Command command;
        command.kind = Kind::sketchModify;
        command.stepBefore = draftOf(sketchOn(PlaneRef::standard(StandardPlane::xy), {picked}));
        command.pattern = SketchPattern::make(kind);
        command.curves = {picked.id};
        editor->command = command;
        editor->selection = Selection{Pick::sketchEntity(picked.id)};
    }
    PanelModel model() { return panel(*editor, h.commands); }
    // The reference leads into the open command, so tests fetch it again after each write.
    const SketchPattern& pattern() { return *editor->command.get()->pattern; }
};

// A grid's counts stay within 1 and 100 on each axis. A ring holds at most 360 copies and at most
// one full turn in either direction, so -500 becomes -360.
TEST(PanelRows, CurveGridsAndRingsKeepTheirCountsInRange) {
    CurveEdit grid(SketchPattern::Kind::rectangular);
    rowOf<ValueRow>(grid.model(), "value:X count").set(250);
    EXPECT_EQ(grid.pattern().countX, 100);
    rowOf<ValueRow>(grid.model(), "value:Y count").set(0);
    EXPECT_EQ(grid.pattern().countY, 1);

    CurveEdit ring(SketchPattern::Kind::circular);
    rowOf<ValueRow>(ring.model(), "value:Count").set(720);
    rowOf<ValueRow>(ring.model(), "value:Angle").set(-500);
    EXPECT_EQ(ring.pattern().count, 360);
    EXPECT_EQ(ring.pattern().sweep, -360);
}

TEST(PanelRows, ClearingTheCurvesEmptiesThemAndTheSelectionAndAppliesAgain) {
    CurveEdit edit(SketchPattern::Kind::move);
    // A real move comes first. Only when the draft differs from the sketch before it can the check
    // at the end show that clearing applied the pattern again, now to no curves.
    rowOf<ValueRow>(edit.model(), "value:X").set(5);
    EXPECT_NE(edit.editor->command.get()->draft, edit.editor->command.get()->stepBefore);
    // Three places must change together: the command's curves, the editor's selection and the
    // active field. A curve left in the selection would still look picked.
    rowOf<SelectionRow>(edit.model(), "selection:Curves").clear();
    const Command& command = *edit.editor->command.get();
    EXPECT_TRUE(command.curves.empty());
    EXPECT_TRUE(edit.editor->selection->empty());
    EXPECT_EQ(command.activeField, Field::profiles);
    // Applied to no curve, the sketch is as it was.
    EXPECT_EQ(command.draft->operation, command.stepBefore->operation);
    EXPECT_EQ(rowOf<SelectionRow>(edit.model(), "selection:Curves").value, "None");
}

// The coordinates are joined by a comma, so a decimal comma would make them ambiguous; the text
// has to use the point under any number format. With six significant digits 12.345678 reads
// "12.3457", and 0 has no decimals.
TEST(PanelRows, TheCentreReadsInSixDigitsWhateverTheLocaleAndClearsToTheOrigin) {
    NumericLocale german("de_DE.UTF-8");
    CurveEdit ring(SketchPattern::Kind::circular);
    setPatternCenter(*ring.editor, {12.345678, 0});
    auto centre = rowOf<SelectionRow>(ring.model(), "selection:Centre");
    EXPECT_EQ(centre.value, "12.3457, 0");
    EXPECT_FALSE(centre.active);
    EXPECT_TRUE(rowOf<SelectionRow>(ring.model(), "selection:Curves").active);
    // The centre and the curves share the viewport's clicks, so activating one row must deactivate
    // the other. Clearing the centre gives the origin, "0, 0", and not "None": a ring needs a
    // centre.
    centre.activate();
    EXPECT_FALSE(rowOf<SelectionRow>(ring.model(), "selection:Curves").active);
    centre.clear();
    EXPECT_EQ(rowOf<SelectionRow>(ring.model(), "selection:Centre").value, "0, 0");

    CurveEdit offset(SketchPattern::Kind::offset);
    // The pattern starts at a distance of 2, and the press only turns its sign.
    rowOf<ButtonRow>(offset.model(), "button:Flip").press();
    EXPECT_EQ(offset.pattern().distance, -2);
}

// ---- Hole ------------------------------------------------------------------------------

// A hole draft on the fixture body's face that looks down, or on the xy plane.
struct HoleDraft {
    // The order counts: the harness and the fixture body are made before the constructor opens the
    // editor on that body's project.
    CommandHarness h;
    ExtrudedRectangle r = ExtrudedRectangle::make();
    std::shared_ptr<Editor> editor;

    // The hole gets its plane and its single point here, so a test sets only sizes and kind. The
    // face is looked up after the editor is open, because its plane is resolved there.
    explicit HoleDraft(Hole hole, bool underside = false) {
        editor = h.open(r.project);
        hole.plane = PlaneRef::standard(StandardPlane::xy, 10);
        if (underside) hole.plane = bottomFace();
        hole.points = {{0, 0}};
        begin(*editor, commandOf(Kind::hole, hole));
    }
    // Searches by direction, so the tests do not rely on how the body's faces are numbered. A
    // normal with z below -0.7 looks down, within about 45° of straight down. Indices that do not
    // resolve are skipped, and the result is empty if no face fits.
    std::optional<PlaneRef> bottomFace() const {
        for (int face = 0; face < 10; ++face) {
            const auto resolved = plane(*editor, PlaneRef::face(r.extrude, face));
            if (resolved && resolved->normal.z < -0.7) return PlaneRef::face(r.extrude, face);
        }
        return std::nullopt;
    }
    PanelModel model() { return panel(*editor, h.layer); }
    const Hole& hole() { return draftRecord<Hole>(editor); }
    // Chooses by the label, not by a fixed index, so a new option in the list does not shift the
    // tests. A label that is not offered throws and names itself, in place of choosing a wrong
    // entry.
    void choose(const std::string& picker, const std::string& option) {
        const PickerRow row = rowOf<PickerRow>(model(), "picker:" + picker);
        const auto at = std::ranges::find(row.options, option);
        if (at == row.options.end()) throw std::runtime_error("No option " + option);
        row.choose(int(at - row.options.begin()));
    }
};

TEST(HoleRows, ACaptiveNutFromBelowGetsItsPocketAndABridgeLayer) {
    HoleDraft draft(Hole{}, true);
    // The search for the lower face can come back empty, and without that face the rest of the
    // test would mean nothing.
    ASSERT_TRUE(draft.hole().plane);
    // The use comes first: the Size picker is there only once the hole has a fastener. Each choice
    // then fills in several fields, and the nut's flats and pocket depth are stored as the counter
    // diameter and depth.
    draft.choose("For", "Captive nut");
    draft.choose("Size", "M4");
    const Hole& hole = draft.hole();
    EXPECT_EQ(hole.kind, Hole::Kind::nutTrap);
    EXPECT_EQ(hole.diameter, 4);
    EXPECT_EQ(hole.counterDiameter, 7);
    EXPECT_EQ(hole.counterDepth, 3.5);
    EXPECT_EQ(hole.fit, Fit::tight);
    EXPECT_TRUE(hole.throughAll);
    // Set without being asked for, on a hole that enters a face looking down.
    EXPECT_EQ(hole.bridgeLayer, 0.2);
    const PanelModel model = draft.model();
    EXPECT_EQ(rowOf<ValueRow>(model, "value:Nut flats").value, 7);
    EXPECT_EQ(rowOf<ValueRow>(model, "value:Pocket depth").value, 3.5);
    EXPECT_EQ(rowOf<ValueRow>(model, "value:Layer").value, 0.2);
    // A hole through all has no depth to type, so that row must be gone.
    EXPECT_FALSE(findRow(model, "value:Depth"));
}

// Choosing the screw sets the diameter and the fit, and raises the depth from 5 to 9 because the
// hole was too shallow for it. The hole stays blind, and the Size picker starts at M3.
TEST(HoleRows, ASelfTappingScrewDeepensAShallowHole) {
    Hole shallow;
    shallow.depth = 5;
    HoleDraft draft(shallow);
    draft.choose("For", "Self-tapping screw");
    EXPECT_EQ(draft.hole().diameter, 2.5);
    EXPECT_EQ(draft.hole().depth, 9);
    EXPECT_FALSE(draft.hole().throughAll);
    EXPECT_EQ(draft.hole().fit, Fit::exact);
    EXPECT_EQ(rowOf<PickerRow>(draft.model(), "picker:Size")
                  .options[size_t(rowOf<PickerRow>(draft.model(), "picker:Size").selected)],
              "M3");
}

TEST(HoleRows, TypedSizesClearTheFastenerAndStayInRange) {
    // A counterbored hole that still belongs to a fastener, so that a size typed by hand has a
    // link to break.
    Hole bored;
    bored.kind = Hole::Kind::counterbore;
    bored.diameter = 3;
    bored.counterDiameter = 6;
    bored.fastener = Fastener::make(Fastener::Kind::socketHead);
    HoleDraft draft(bored);
    EXPECT_EQ(rowOf<PickerRow>(draft.model(), "picker:For").selected, 2);
    // The bore must not be narrower than the hole. At a diameter of 8 the bore of 6 is widened to
    // 8; in the other direction, further down, a bore typed as 2 stops at 8. A typed size no
    // longer matches the screw, so the fastener is dropped and the Size picker goes with it.
    rowOf<ValueRow>(draft.model(), "value:Diameter").set(8);
    EXPECT_EQ(draft.hole().counterDiameter, 8);
    EXPECT_FALSE(draft.hole().fastener);
    EXPECT_EQ(rowOf<PickerRow>(draft.model(), "picker:For").selected, 0);
    EXPECT_FALSE(findRow(draft.model(), "picker:Size"));

    rowOf<ValueRow>(draft.model(), "value:Bore Ø").set(2);
    EXPECT_EQ(draft.hole().counterDiameter, 8);
    draft.choose("Type", "Countersink");
    // The rows depend on the type, so the test changes it to reach each limit: the sink angle ends
    // at 150, the bridge layer starts at 0.05 and the bore depth at 0.1.
    rowOf<ValueRow>(draft.model(), "value:Sink angle").set(200);
    EXPECT_EQ(draft.hole().sinkAngle, 150);
    draft.choose("Type", "Counterbore");
    rowOf<ToggleRow>(draft.model(), "toggle:Bridge layer").set(true);
    rowOf<ValueRow>(draft.model(), "value:Layer").set(0);
    EXPECT_EQ(draft.hole().bridgeLayer, 0.05);
    rowOf<ValueRow>(draft.model(), "value:Bore depth").set(-1);
    EXPECT_EQ(draft.hole().counterDepth, 0.1);

    rowOf<ToggleRow>(draft.model(), "toggle:Through all").set(false);
    // There is no flag for the drill point in the record: without one the tip angle is 180°, a
    // flat bottom.
    rowOf<ToggleRow>(draft.model(), "toggle:Drill point").set(false);
    EXPECT_EQ(draft.hole().tipAngle, 180);
}

// The diameter is no exact metric size. The nearest to 5.9 is 6, and its nut gives the pocket: 10
// across the flats and 5.5 deep.
TEST(HoleRows, ANutTrapIsSizedFromTheNearestMetricRow) {
    Hole hole;
    hole.diameter = 5.9;
    HoleDraft draft(hole);
    draft.choose("Type", "Nut trap");
    EXPECT_EQ(draft.hole().counterDiameter, 10);
    EXPECT_EQ(draft.hole().counterDepth, 5.5);
}

// The clearance is counted on each side, so it enters a diameter twice. The slide fit's 0.2 and
// the printer's 0.05 make 0.25 a side: 3.4 + 0.5 = 3.9 for the hole and 6 + 0.5 = 6.5 for the top.
// The caption tells the drilled sizes, while the record keeps the typed ones.
TEST(HoleRows, TheFitCaptionTellsTheDrilledSizesUnderThePrinterOffset) {
    Hole hole;
    hole.kind = Hole::Kind::counterbore;
    hole.diameter = 3.4;
    hole.counterDiameter = 6;
    hole.fit = Fit::slide;
    HoleDraft draft(hole);
    draft.editor->updateProjectFit(0.05);
    // The model is a temporary that lives until the comparison is done, so the text can be read
    // through the pointer without a copy.
    EXPECT_EQ(std::get<NoteRow>(findRow(draft.model(), "note:fit")->content).text,
              "0.25 mm a side (printer offset 0.05 included): drilled Ø 3.9, top Ø 6.5.");
    EXPECT_EQ(std::get<NoteRow>(findRow(draft.model(), "note:top")->content).text,
              "Top shapes holes going into a side face; this hole stands upright and stays round.");
    // Without a fit nothing is added to the typed sizes, so the caption has nothing to tell.
    draft.choose("Fit", "None (drill as typed)");
    EXPECT_FALSE(findRow(draft.model(), "note:fit"));
}

// ---- Shell and offset faces --------------------------------------------------------------

TEST(PanelRows, AShellsFacesStayClearableOnceItHasABody) {
    // What an empty list of faces means depends on the body. Without a body the input still waits
    // for a pick and is marked as cleared. With one, a shell without open faces is a valid closed
    // shell: the row reads "None" but is not marked.
    Harness h;
    auto editor = h.make();
    editor->command = commandOf(Kind::shell, Shell{});
    auto faces = rowOf<SelectionRow>(panel(*editor, h.commands), "selection:Open faces");
    EXPECT_EQ(faces.value, "None");
    EXPECT_TRUE(faces.cleared);
    editor->command = commandOf(Kind::shell, Shell{UUID::random(), {3}});
    faces = rowOf<SelectionRow>(panel(*editor, h.commands), "selection:Open faces");
    EXPECT_EQ(faces.value, "1 face");
    faces.clear();
    faces = rowOf<SelectionRow>(panel(*editor, h.commands), "selection:Open faces");
    EXPECT_EQ(faces.value, "None");
    EXPECT_FALSE(faces.cleared);
    rowOf<ValueRow>(panel(*editor, h.commands), "value:Wall").set(-1);
    EXPECT_EQ(editor->command.get()->draft->operation.get<Shell>().thickness, 0.1);

    // Here an empty list is marked as cleared even though a body is set, unlike in the shell:
    // there is no face to offset.
    editor->command = commandOf(Kind::offsetFaces, OffsetFaces{UUID::random(), {}});
    EXPECT_TRUE(rowOf<SelectionRow>(panel(*editor, h.commands), "selection:Faces").cleared);
    // The distance may be negative, to move the faces inwards, so -0.5 is kept and Flip turns it
    // into 0.5. The shell's wall above is not: there -1 becomes 0.1.
    rowOf<ValueRow>(panel(*editor, h.commands), "value:Distance").set(-0.5);
    rowOf<ButtonRow>(panel(*editor, h.commands), "button:Flip").press();
    EXPECT_EQ(editor->command.get()->draft->operation.get<OffsetFaces>().distance, 0.5);
}

} // namespace
} // namespace Quarvel
