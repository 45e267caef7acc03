/*
 * Checks the functions that start a split and change its settings on a live editor. A test either
 * opens a project in a CommandHarness and calls beginSplit on a selection, or takes a SplitView,
 * which has a split along curves open already. The functions write to the draft and to the command
 * around it, such as the active field and the selected lock, and the checks read both back. Later
 * steps of a test build on the draft that earlier ones left, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/commands/CommandStarts.h"
#include "app/features/SplitCommand.h"
#include "app/tests/SplitFixtures.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

TEST(SplitCommand, StartsFromTheSelection) {
    auto r = ExtrudedRectangle::make();
    CommandHarness h;
    auto editor = h.open(r.project);
    const UUID body = r.extrude;
    struct Case {
        const char* what;
        Selection selection;
        std::optional<UUID> body;
        std::optional<PlaneRef> plane;
        Field field;
    };
    // A picked face supplies the body but not the cutting plane, so the plane field is active
    // next. With nothing picked the body is asked for first.
    const Case cases[] = {
        {"a face", {Pick::face(body, 2)}, body, std::nullopt, Field::plane},
        {"nothing", {}, std::nullopt, std::nullopt, Field::bodies},
        {"a face and the xz plane",
         {Pick::face(body, 2), Pick::originPlane(StandardPlane::xz)},
         body,
         PlaneRef::standard(StandardPlane::xz),
         Field::plane},
    };
    for (const Case& c : cases) {
        editor->selection = c.selection;
        // All cases share one editor, so each start must replace the draft before it: the empty
        // selection has to give no body although the first case set one.
        beginSplit(*editor);
        const Split& split = draftRecord<Split>(editor);
        EXPECT_EQ(split.body, c.body) << c.what;
        EXPECT_EQ(split.plane, c.plane) << c.what;
        EXPECT_EQ(split.mode, Split::Mode::plane) << c.what;
        EXPECT_EQ(editor->command.get()->activeField, c.field) << c.what;
    }
}

TEST(SplitCommand, CurvesPickedInASketchStartASplitAlongThem) {
    auto r = ExtrudedRectangle::make();
    const auto a = line({0, 0}, {5, 0}), b = line({5, 0}, {5, 5}), c = line({5, 5}, {0, 5});
    const UUID sketch = r.project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {a, b, c}));
    CommandHarness h;
    auto editor = h.open(r.project);
    editor->enterSketch(sketch);
    // The order of the picks becomes the order of the ids in the curve reference.
    editor->selection = Selection{Pick::sketchEntity(a.id), Pick::sketchEntity(b.id), Pick::sketchEntity(c.id)};
    beginSplit(*editor);
    const Split& split = draftRecord<Split>(editor);
    EXPECT_EQ(split.mode, Split::Mode::curves);
    EXPECT_EQ(split.curves, (CurveRef{sketch, {a.id, b.id, c.id}}));
    EXPECT_EQ(split.body, std::nullopt);
    // The curves are known but no body is, so the body is asked for, and the sketch is left so
    // that one can be picked.
    EXPECT_EQ(editor->command.get()->activeField, Field::bodies);
    EXPECT_FALSE(editor->mode->sketchID());
}

TEST(SplitCommand, ABedSplitTakesThePrinterGridPinsAndShowsTheBed) {
    SplitView s;
    // A lock is selected beforehand so that the change of mode can be seen to clear it.
    s.editor().command.modify([](std::optional<Command>& c) { c->selectedLock = 2; });
    setSplitMode(s.editor(), Split::Mode::bed);
    const auto& printer = PrinterProfile::all().front();
    ASSERT_TRUE(s.split().bed);
    EXPECT_EQ(s.split().bed->piece, (Vec3{printer.bed.x - 10, printer.bed.y - 10, printer.height - 5}));
    // The same size in plain numbers: a bed of 256 by 256 less 10 each way, and a height of 256
    // less 5. It fails if another printer becomes the first profile.
    EXPECT_EQ(s.split().bed->piece, (Vec3{246, 246, 251}));
    EXPECT_EQ(s.split().connector, (SplitConnector{SplitConnector::Kind::pin, 1.75, 6, Fit::slide, std::nullopt}));
    EXPECT_TRUE(s.editor().showBed.get());
    EXPECT_EQ(s.editor().command.get()->activeField, Field::bodies);
    EXPECT_EQ(s.editor().command.get()->selectedLock, std::nullopt);

    // Back and forth keeps what was set.
    changeSplitBed(s.editor(), [](BedGrid& grid) { grid.x = 3; });
    changeSplitConnector(s.editor(), [](SplitConnector& c) { c.diameter = 3; });
    // Both edits differ from what the first switch to bed mode filled in, so filling in those
    // values again on the way back would show.
    const Split before = s.split();
    setSplitMode(s.editor(), Split::Mode::plane);
    setSplitMode(s.editor(), Split::Mode::bed);
    EXPECT_EQ(s.split().bed, before.bed);
    EXPECT_EQ(s.split().connector, before.connector);
}

TEST(SplitCommand, WholeSketchKeepsTheSketchAndCurvesThenDropsIt) {
    SplitView s;
    setSplitMode(s.editor(), Split::Mode::wholeSketch);
    // The reference keeps its sketch with an empty list of curves, which is how a whole sketch is
    // written.
    EXPECT_EQ(s.split().curves, (CurveRef{s.sketch, {}}));
    EXPECT_EQ(s.editor().command.get()->activeField, Field::path);
    setSplitMode(s.editor(), Split::Mode::curves);
    EXPECT_EQ(s.split().curves, std::nullopt);
}

TEST(SplitCommand, ConnectorsAndTwistLocksExcludeEachOther) {
    SplitView s;
    setSplitTwist(s.editor(), true);
    changeSplitTwist(s.editor(), [](TwistLock& t) { t.lugs = 5; });
    // Clearing a connector that is not set must leave the twist lock alone; only choosing a kind,
    // as below, drops it.
    setSplitConnector(s.editor(), std::nullopt);
    ASSERT_TRUE(s.split().twist);
    setSplitConnector(s.editor(), SplitConnector::Kind::magnet);
    EXPECT_EQ(s.split().twist, std::nullopt);
    EXPECT_EQ(s.split().connector, SplitConnector::make(SplitConnector::Kind::magnet));

    // changeSplit writes the record directly, which leaves a connector and a twist lock side by
    // side for the next call to sort out.
    changeSplit(s.editor(), [](Split& split) {
        split.twist = TwistLock{};
        split.twist->lugs = 4;
    });
    setSplitTwist(s.editor(), true);
    EXPECT_EQ(s.split().connector, std::nullopt);
    // Switching the twist on keeps the one already there with its 4 lugs instead of making a new
    // one.
    EXPECT_EQ(s.split().twist->lugs, 4);
    setSplitTwist(s.editor(), false);
    EXPECT_EQ(s.split().twist, std::nullopt);
    // Without a twist lock there is nothing to change, and the call must not create one.
    changeSplitTwist(s.editor(), [](TwistLock& t) { t.lugs = 6; });
    EXPECT_EQ(s.split().twist, std::nullopt);
}

TEST(SplitCommand, AMovedLockIsKeptToAThousandthOfItsEdge) {
    struct Case {
        int index;
        double to;
        double stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Places are rounded to three decimals, so 0.12345 gives 0.123 and 0.99951 gives 1. A NaN
    // place or an index other than that of the one override leaves the stored 0.4.
    const Case cases[] = {{0, 0.12345, 0.123}, {0, 0.99951, 1.0}, {1, 0.5, 0.4}, {0, nan, 0.4}, {-1, 0.5, 0.4}};
    for (const Case& c : cases) {
        SplitView s;
        // Starting the move already stores an override that moves the lock to where it stands,
        // 0.4.
        beginSplitLockMove(s.editor(), lockAt(1, 0, 0.4, {}, {}));
        moveSplitLockOverride(s.editor(), c.index, c.to);
        ASSERT_EQ(s.split().overrides.size(), 1u);
        // The first 0.4 is the place the lock was built at and names the lock, so it stays while
        // the target changes.
        EXPECT_EQ(s.split().overrides[0], (Split::LockOverride{0, 0.4, Split::LockOverride::Change::move(c.stored)}))
            << c.index << " " << c.to;
    }
}

TEST(SplitCommand, NoLockIsSelectedWhileThePiecesAreShownApart) {
    SplitView s;
    s.show({{}, {{{-20, 0, 0}, {20, 0, 0}}}, {lockAt(1, 0, 0.5, {0, 0, 0}, {0, 2, 0})}});
    s.editor().command.modify([](std::optional<Command>& c) { c->selectedLock = 1; });
    ASSERT_TRUE(selectedSplitLock(s.editor()));
    s.editor().command.modify([](std::optional<Command>& c) { c->showApart = true; });
    // The lock's number is not cleared here; the lookup alone answers with none while the pieces
    // are apart.
    EXPECT_EQ(selectedSplitLock(s.editor()), std::nullopt);
}

TEST(SplitCommand, SettersWithoutASplitChangeNothing) {
    TopView o;
    o.open(commandOf(Kind::extrude, Extrude{}));
    // Counted after the command is open, so that only work queued by the two setters could change
    // it.
    const size_t waiting = o.h.regen.waiting();
    setSplitMode(*o.editor, Split::Mode::bed);
    addSplitLock(*o.editor, 0, 0.5);
    EXPECT_EQ(o.h.regen.waiting(), waiting);
    EXPECT_FALSE(o.editor->showBed.get());
    EXPECT_TRUE(o.editor->command.get()->draft->operation.is<Extrude>());
}

} // namespace
} // namespace Quarvel
