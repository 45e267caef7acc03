// The rows of a split into printable pieces on a real editor: typed sizes and counts against the
// draft's grid and connector, the captions, and the bodies too big for the printer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/commands/CommandStarts.h"
#include "app/features/SplitCommand.h"
#include "app/fieldviews/BedSplitFields.h"
#include "app/fieldviews/FieldViews.h"
#include "app/panels/PanelModel.h"
#include "app/tests/CommandPickFixtures.h"
#include "app/tests/FieldViewFixtures.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using CKind = SplitConnector::Kind;

// A bed split of the 20 mm box.
struct BedSplit {
    // Owns the open editor that the other members read through, so the draft and its rows live as
    // long as this fixture.
    BoxView view;
    // Opens the command with no plane, then switches its mode to bed. Tests can dereference
    // `split().bed` straight away because of this second step.
    BedSplit() {
        view.open(commandOf(Kind::split, Split::make(view.editor->result->bodies.front().id, std::nullopt)));
        setSplitMode(*view.editor, Split::Mode::bed);
    }
    Editor& editor() { return *view.editor; }
    const Split& split() { return draftRecord<Split>(view.editor); }
    // Built anew from the draft on each call. A row kept from an earlier call still shows the
    // values of that moment, so tests ask again after a change.
    std::vector<PanelRow> rows() { return *fieldViewRows(editor(), *editor().command.get()); }
    // Finds the row by its key in a fresh list and hands it the number as typed; the row's setter
    // does any limiting before the draft is written.
    void type(const std::string& key, double typed) { rowOf<ValueRow>(rows(), key).set(typed); }
};

// Values out of range are stored at the nearest limit rather than refused: a piece of 5 becomes
// 10, 5000 becomes 2000, and 300 stays.
TEST(BedSplitFields, PiecesAndCountsAreKeptInRange) {
    BedSplit s;
    const std::pair<double, double> pieces[] = {{5, 10}, {5000, 2000}, {300, 300}};
    for (const auto& [typed, stored] : pieces) {
        s.type("value:Piece Y", typed);
        EXPECT_EQ(s.split().bed->piece.y, stored) << typed;
    }
    // Counts are whole numbers from 1 to 12: 0 is raised to 1, 2.5 rounds up to 3, and 40 is cut
    // to 12.
    const std::pair<double, int> counts[] = {{0, 1}, {2.5, 3}, {40, 12}};
    for (const auto& [typed, stored] : counts) {
        s.type("value:Pieces up", typed);
        EXPECT_EQ(s.split().bed->z, stored) << typed;
    }
    // The button is enabled only while the axis has a typed count. Pressing it empties the count,
    // which means automatic, and so disables the button.
    EXPECT_TRUE(rowOf<ButtonRow>(s.rows(), "button:Auto up").enabled);
    rowOf<ButtonRow>(s.rows(), "button:Auto up").press();
    EXPECT_EQ(s.split().bed->z, std::nullopt);
    EXPECT_FALSE(rowOf<ButtonRow>(s.rows(), "button:Auto up").enabled);
    // No layout yet: automatic axes show one piece, and no caption.
    EXPECT_EQ(rowOf<ValueRow>(s.rows(), "value:Pieces along X").value, 1);
    EXPECT_FALSE(hasRow(s.rows(), "note:pieces"));
}

// The count and the labels are set before the printer is chosen, so a grid built anew for the
// printer, rather than given just a new piece size, would lose them and fail here.
TEST(BedSplitFields, AnotherPrinterChangesOnlyThePieceSize) {
    BedSplit s;
    s.type("value:Pieces along X", 3);
    rowOf<ToggleRow>(s.rows(), "toggle:Labels on the cut faces").set(false);
    const auto& printers = PrinterProfile::all();
    // Stops the test here when there is no second printer, since `printers[1]` is read below.
    ASSERT_GE(printers.size(), 2u);
    rowOf<PickerRow>(s.rows(), "picker:Printer").choose(1);
    EXPECT_EQ(s.editor().printSettings()->printer, printers[1].id);
    EXPECT_EQ(s.split().bed->piece, BedGrid::make(printers[1]).piece);
    EXPECT_EQ(s.split().bed->x, 3);
    EXPECT_FALSE(s.split().bed->labels);
}

TEST(BedSplitFields, ConnectorsKeepTheirOwnValuesAndStartFromTheKinds) {
    BedSplit s;
    // Option 0 is no connector, 1 a pin and 2 a magnet.
    const auto kind = [&](int option) { rowOf<PickerRow>(s.rows(), "picker:Connectors").choose(option); };
    kind(0);
    EXPECT_EQ(s.split().connector, std::nullopt);
    EXPECT_FALSE(hasRow(s.rows(), "value:Ø"));
    kind(1);
    // Diameter is held to 1 to 30 and depth to 0.5 to 40; each limit is tried from just outside.
    s.type("value:Ø", 0.5);
    EXPECT_EQ(s.split().connector->diameter, 1);
    s.type("value:Ø", 31);
    EXPECT_EQ(s.split().connector->diameter, 30);
    s.type("value:Depth each side", 0.2);
    EXPECT_EQ(s.split().connector->depth, 0.5);
    s.type("value:Depth each side", 41);
    EXPECT_EQ(s.split().connector->depth, 40);
    // Choosing the current kind again must not load its starting values, or the 30 would fall back
    // to 1.75.
    kind(1); // the kind it has: kept
    EXPECT_EQ(s.split().connector->diameter, 30);
    kind(2);
    // A change of kind replaces the whole connector, so the pin's 30 and 40 do not carry over to
    // the magnet.
    EXPECT_EQ(s.split().connector, (SplitConnector{CKind::magnet, 6, 2, Fit::press, std::nullopt}));
    EXPECT_TRUE(hasRow(s.rows(), "value:Thickness"));
    // Coming back to pins gives the starting 1.75 by 6, not the sizes typed earlier.
    kind(1);
    EXPECT_EQ(s.split().connector, (SplitConnector{CKind::pin, 1.75, 6, Fit::slide, std::nullopt}));
    // The gap counts on both sides: 1.75 + 2 × 0.2 = 2.15.
    EXPECT_EQ(rowOf<NoteRow>(s.rows(), "note:fit").text,
              "0.2 mm all round: a Ø 2.15 mm hole. Slides and turns by hand.");
    // A pin reaches 6 mm into each side, hence 12 mm.
    EXPECT_EQ(rowOf<NoteRow>(s.rows(), "note:connector").text,
              "Pins up to 12 mm long. Glue them into one piece first.");

    // Switching the count on starts it at 2, typed values then follow the same 1 to 12 rounding as
    // pieces, and switching it off empties it.
    rowOf<ToggleRow>(s.rows(), "toggle:Count per cut face").set(true);
    EXPECT_EQ(s.split().connector->count, 2);
    s.type("value:Per cut face", 2.5);
    EXPECT_EQ(s.split().connector->count, 3);
    s.type("value:Per cut face", 40);
    EXPECT_EQ(s.split().connector->count, 12);
    rowOf<ToggleRow>(s.rows(), "toggle:Count per cut face").set(false);
    EXPECT_EQ(s.split().connector->count, std::nullopt);
}

TEST(BedSplitFields, ASizeNamesItsPresetOrReadsCustom) {
    BedSplit s;
    rowOf<PickerRow>(s.rows(), "picker:Connectors").choose(1);
    // Diameter 2 with the pin's depth of 6 matches no preset, so the picker falls to "Custom".
    s.type("value:Ø", 2);
    auto size = rowOf<PickerRow>(s.rows(), "picker:Size");
    EXPECT_EQ(size.options[size_t(size.selected)], "Custom");
    const auto dowel = std::ranges::find(size.options, "Dowel 3 mm") - size.options.begin();
    // A preset writes diameter and depth together: 3 and 8.
    size.choose(int(dowel));
    EXPECT_EQ(s.split().connector->diameter, 3);
    EXPECT_EQ(s.split().connector->depth, 8);
    // The selection is fixed when the row is made, so the row is fetched again to see the new one.
    size = rowOf<PickerRow>(s.rows(), "picker:Size");
    EXPECT_EQ(size.options[size_t(size.selected)], "Dowel 3 mm");
    size.choose(0); // "Custom" changes nothing
    EXPECT_EQ(s.split().connector->diameter, 3);
    rowOf<PickerRow>(s.rows(), "picker:Connectors").choose(2);
    // Option 1 is the first preset after "Custom", and the list depends on the connector kind.
    EXPECT_EQ(rowOf<PickerRow>(s.rows(), "picker:Size").options[1], "3 × 2 mm");
}

TEST(BedSplitFields, CaptionsOfPiecesAndFits) {
    // A grid of 3 × 2 × 1 gives 6 pieces. The caption rounds sizes to whole millimetres: 240.4
    // reads 240 and 197.5 reads 198.
    BedLayout layout{{3, 2, 1}, {240.4, 197.5, 250}, {"A1", "A2", "A3", "B1", "B2", "B3"}, 14};
    EXPECT_EQ(piecesCaption(layout, CKind::pin), "6 pieces, each up to 240 × 198 × 250 mm, 14 pins.");
    layout.connectors = 1;
    EXPECT_EQ(piecesCaption(layout, CKind::magnet), "6 pieces, each up to 240 × 198 × 250 mm, 1 magnet pairs.");
    // With no connectors the caption drops that part and ends after the sizes.
    layout.connectors = 0;
    EXPECT_EQ(piecesCaption(layout, CKind::pin), "6 pieces, each up to 240 × 198 × 250 mm.");
    const SplitConnector pin{CKind::pin, 1.75, 6, Fit::slide, std::nullopt};
    // An offset larger than the gap leaves none: the hole is the pin's size.
    EXPECT_EQ(fitCaption(pin, FitSettings{-0.5}), "0 mm all round: a Ø 1.75 mm hole. Slides and turns by hand.");
    const SplitConnector magnet{CKind::magnet, 6, 2, Fit::press, std::nullopt};
    // 6 + 2 × 0.1 = 6.2, and a magnet's hole is called a pocket.
    EXPECT_EQ(fitCaption(magnet, FitSettings{}),
              "0.1 mm all round: a Ø 6.2 mm pocket. Pressed in, stays: pins, magnets.");
}

TEST(BedSplitFields, ShowApartOnlyRegeneratesAndTheLayoutGivesTheCaption) {
    BedSplit s;
    rowOf<ToggleRow>(s.rows(), "toggle:Show apart").set(true);
    // The switch is kept on the command, not in the draft split.
    EXPECT_TRUE(s.editor().command.get()->showApart);
    RegenResult result = s.editor().result;
    // The layout is filed under the draft's id, which is how the rows find it. It is put into a
    // copy of the result, and the copy is then set as a whole.
    result.bedLayouts[s.editor().command.get()->draft->id] = BedLayout{{2, 1, 1}, {12, 20, 20}, {"A1", "A2"}, 2};
    s.editor().result = result;
    const auto rows = s.rows();
    // No count was typed for X, so the 2 comes from the layout.
    EXPECT_EQ(rowOf<ValueRow>(rows, "value:Pieces along X").value, 2);
    EXPECT_EQ(rowOf<NoteRow>(rows, "note:pieces").text, "2 pieces, each up to 12 × 20 × 20 mm, 2 pins.");
}

TEST(BedSplitFields, APlaneSplitWithoutATwistLockTakesItsConnectorsHere) {
    BoxView view;
    view.open(commandOf(Kind::split, Split::make(view.box, PlaneRef::standard(StandardPlane::xy))));
    Editor& editor = *view.editor;
    // Takes the rows from the whole panel model, so notes added outside the field view would show
    // up too.
    const auto rows = [&] { return PanelModel::make(editor, view.harness.layer, fieldViewRows)->rows; };
    EXPECT_FALSE(hasRow(rows(), "note:later"));
    rowOf<PickerRow>(rows(), "picker:Connectors").choose(2);
    EXPECT_EQ(draftRecord<Split>(view.editor).connector->kind, CKind::magnet);
    // Adding a connector must leave the split in plane mode.
    EXPECT_EQ(draftRecord<Split>(view.editor).mode, Split::Mode::plane);
    EXPECT_TRUE(hasRow(rows(), "value:Thickness"));
}

TEST(BodiesOverBed, HiddenBodiesAndABodyExactlyAsWideAsTheBedAreLeftOut) {
    const PrinterProfile& printer = PrinterProfile::all().front();
    // Makes a box of the given size on the xy plane, moved by `at` along the first axis.
    const auto box = [](double x, double y, double z, double at) {
        return Primitive{{Primitive::Kind::Box{{x, y, z}}}, PlaneRef::standard(StandardPlane::xy), {at, 0}};
    };
    Project project;
    // Exactly the bed's width still fits; the next box is 1 mm wider and the third 1 mm taller
    // than the printer allows.
    project.append(box(printer.bed.x, 10, 10, 0));
    project.append(box(printer.bed.x + 1, 10, 10, 1000));
    project.append(box(10, 10, printer.height + 1, 2000));
    project.append(box(printer.bed.x + 1, 10, 10, 3000)); // hidden below
    CommandHarness h;
    auto editor = h.open(project);
    // Bodies come in the order the boxes were appended, so index 3 is the last box. It is as wide
    // as the second, so only being hidden can leave it out.
    const UUID hiddenBody = editor->result->bodies[3].id;
    editor->project.modify([&](Project& p) { p.bodies[hiddenBody].hidden = true; });
    // The edit has to be regenerated before the bodies are checked.
    h.finishRegeneration();
    EXPECT_EQ(bodiesOverBed(*editor), (std::vector<UUID>{editor->result->bodies[1].id, editor->result->bodies[2].id}));
}

} // namespace
} // namespace Quarvel
