/*
 * Takes commands through their whole life: begun or reopened on a stored step, held during a
 * regeneration, then committed, cancelled or refused. Beginning a command starts a regeneration,
 * and an OK given while it runs is held until it has finished, so most tests finish the
 * regeneration at a chosen point to decide which path is taken. A commit turns the draft into a
 * step of the project, or puts the panel's change on the step being edited. The ResultMode tests
 * at the end check how the draft's mode and target are chosen when a command begins.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandModel.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// A ready extrude of the fixture's rectangle, 5 mm up.
Command readyExtrude(const ExtrudedRectangle& r) {
    // The profile is named by a point inside the region: (0, 0) lies within the rectangle, which
    // spans x from -10 to 10 and y from -5 to 5.
    return commandOf(Kind::extrude, Extrude{r.sketch, {{0, 0}}, {}, 5});
}

TEST(CommandLifecycle, BeginReplacesTheCommandAndClearsSelectionHoverAndMessage) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    editor->selection = Selection{Pick::face(r.extrude, 0)};
    editor->hover = Pick::face(r.extrude, 1);
    editor->message = std::string("Old news.");
    begin(*editor, commandOf(Kind::move, Move{}));
    // Begins over a command that is still open, without a cancel in between, and the later one has
    // to win.
    begin(*editor, readyExtrude(r));
    EXPECT_EQ(editor->command.get()->kind, Kind::extrude);
    EXPECT_TRUE(editor->selection->empty());
    EXPECT_EQ(editor->hover.get(), std::nullopt);
    EXPECT_EQ(editor->message.get(), std::nullopt);
    // Beginning returns while the regeneration is still running. The tests on held commits depend
    // on this.
    EXPECT_TRUE(editor->regenerating.get());
}

TEST(CommandLifecycle, ReopeningAStepPicksItsFirstInput) {
    const UUID body = UUID::random();
    Split curves = Split::make(body, std::nullopt);
    curves.mode = Split::Mode::curves;
    Split bed = Split::make(body, std::nullopt);
    bed.mode = Split::Mode::bed;
    struct Case {
        FeatureOperation operation;
        Kind kind;
        Field field;
        bool perAxis;
    };
    // The active field is an input that the step's kind or mode asks for: a split by curves wants
    // its path, a combine that has its target wants tools. Scaling is per axis only where the
    // factors differ, so {2, 2, 2} gives false and {1, 2, 1} gives true.
    const Case cases[] = {
        {Scale{{body}, {2, 2, 2}}, Kind::scale, Field::bodies, false},
        {Scale{{body}, {1, 2, 1}}, Kind::scale, Field::bodies, true},
        {curves, Kind::split, Field::path, false},
        {bed, Kind::split, Field::bodies, false},
        {Combine{body}, Kind::combine, Field::tools, false},
        {Hole{}, Kind::hole, Field::points, false},
        {FunctionBody{}, Kind::function, Field::center, false},
        {Extrude{}, Kind::extrude, Field::profiles, false},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        Project project;
        const UUID id = project.append(c.operation, "Step");
        auto editor = h.open(project);
        editFeature(*editor, id);
        ASSERT_TRUE(editor->command.get());
        const Command& command = *editor->command.get();
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.activeField, c.field);
        EXPECT_EQ(command.perAxis, c.perAxis);
        EXPECT_EQ(command.editing, id);
        // A stored step has its mode and axis settled already, so both count as chosen and
        // reopening does not work out a new mode.
        EXPECT_TRUE(command.modeLocked && command.axisPicked);
        EXPECT_EQ(command.draft, *(*editor->project)[id]);
    }
}

TEST(CommandLifecycle, ReopeningASketchOpensItAndImportsAndUnknownIdsDoNothing) {
    CommandHarness h;
    Project project;
    const UUID sketch = project.append(Sketch{});
    const UUID mesh = project.append(MeshImport{});
    auto editor = h.open(project);
    editFeature(*editor, mesh);
    editFeature(*editor, UUID::random());
    EXPECT_FALSE(editor->command.get());
    editFeature(*editor, sketch);
    // A sketch is edited in the editor's sketch mode and not through a command, so the mode
    // carries its id and no command is open.
    EXPECT_FALSE(editor->command.get());
    EXPECT_EQ(editor->mode->sketchID(), sketch);
}

TEST(CommandLifecycle, OkDuringARegenerationCommitsOnceAfterItAndCancelPreventsIt) {
    for (const bool cancel : {false, true}) {
        CommandHarness h;
        const auto r = ExtrudedRectangle::make();
        auto editor = h.open(r.project);
        begin(*editor, readyExtrude(r));
        const UUID draft = editor->command.get()->draft->id;
        editor->commitCommand();
        // The held OK is stored as the id of its command, so it belongs to that command alone.
        // Until the regeneration ends, the draft is not in the project.
        EXPECT_EQ(editor->commitWhenRegenerated.get(), editor->command.get()->id);
        EXPECT_FALSE((*editor->project)[draft]);
        if (cancel) editor->cancelCommand();
        h.finishRegeneration();
        EXPECT_EQ((*editor->project)[draft] != nullptr, !cancel);
        EXPECT_FALSE(editor->command.get());
        if (!cancel) {
            EXPECT_EQ(editor->selectedFeature.get(), draft);
            // The fixture's sketch and extrude plus one new step. A commit that ran twice would
            // make four.
            EXPECT_EQ(editor->project->features.size(), 3u);
        }
    }
}

// What waits for an OK held by the regeneration (a save) runs once the step is in the project, or
// once the command was cancelled; after an OK whose step failed to build it never runs, the
// command staying open.
TEST(CommandLifecycle, WorkAfterAHeldOkWaitsForItAndNeverFollowsOneThatCameToNothing) {
    // The optional tells three outcomes apart: true if the work ran with the step in the project,
    // false if it ran without it, and empty if it never ran.
    struct Case {
        const char* what;
        Vec2 profile;
        bool cancel;
        std::optional<bool> ranWithStep;
    };
    // The point (50, 50) is outside the rectangle, so that step fails to build and the held commit
    // cannot go through.
    const Case cases[] = {
        {"applied", {0, 0}, false, true},
        {"cancelled", {0, 0}, true, false},
        {"failed", {50, 50}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        const auto r = ExtrudedRectangle::make();
        auto editor = h.open(r.project);
        begin(*editor, commandOf(Kind::extrude, Extrude{r.sketch, {c.profile}, {}, 5}));
        const UUID draft = editor->command.get()->draft->id;
        editor->commitCommand();
        ASSERT_TRUE(editor->commitWhenRegenerated.get()) << c.what;
        std::optional<bool> ranWithStep;
        editor->afterHeldCommit([&] { ranWithStep = (*editor->project)[draft] != nullptr; });
        // Time alone must not release the waiting work; only the end of the regeneration or a
        // cancel may.
        h.loop.advance(1s);
        EXPECT_FALSE(ranWithStep) << c.what;
        if (c.cancel) editor->cancelCommand();
        h.finishRegeneration();
        // Finishing the regeneration settles the commit, but the waiting work runs from the loop,
        // so the loop has to advance before the result is read.
        h.loop.advance(1s);
        EXPECT_EQ(ranWithStep, c.ranWithStep) << c.what;
        // The command stays open in just the case where the work never ran, which is the failed
        // build.
        EXPECT_EQ(editor->command.get().has_value(), !c.ranWithStep) << c.what;
    }
    CommandHarness h;
    auto editor = h.open(ExtrudedRectangle::make().project);
    bool ran = false;
    // With no OK held there is nothing to wait for, so the work runs inside the call, without the
    // loop being advanced.
    editor->afterHeldCommit([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// What waits for a held OK runs in the order asked, also where the OK went in between two asks:
// a save and an undo pressed after it, or an undo and a redo, keep their order.
TEST(CommandLifecycle, WorkAfterAHeldOkRunsInTheOrderAsked) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    begin(*editor, readyExtrude(r));
    editor->commitCommand();
    ASSERT_TRUE(editor->commitWhenRegenerated.get());
    std::string order;
    editor->afterHeldCommit([&] { order += 'a'; });
    h.finishRegeneration();
    ASSERT_FALSE(editor->commitWhenRegenerated.get());
    // At this point the OK has gone in but the first piece of work is still queued. Looking only
    // at the held OK would run this one at once and give "ba", so it has to queue behind the
    // first.
    editor->afterHeldCommit([&] { order += 'b'; });
    h.loop.advance(1s);
    EXPECT_EQ(order, "ab");
    editor->afterHeldCommit([&] { order += 'c'; });
    EXPECT_EQ(order, "abc"); // nothing waits any more
}

TEST(CommandLifecycle, ACommandThatIsNotReadyOrFailedStaysOpen) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    // A distance of 0 makes no solid, so the command is not ready and an OK leaves it open even
    // with no regeneration running.
    begin(*editor, commandOf(Kind::extrude, Extrude{r.sketch, {{0, 0}}, {}, 0}));
    h.finishRegeneration();
    editor->commitCommand();
    EXPECT_TRUE(editor->command.get());

    // A profile point outside every region fails to build.
    begin(*editor, commandOf(Kind::extrude, Extrude{r.sketch, {{50, 50}}, {}, 5}));
    h.finishRegeneration();
    ASSERT_TRUE(draftHasError(*editor));
    // A full copy, so that the comparison after the refused OK covers the whole project and not
    // only the number of steps.
    const Project before = editor->project;
    editor->commitCommand();
    EXPECT_TRUE(editor->command.get());
    EXPECT_EQ(editor->project.get(), before);
}

TEST(CommandLifecycle, ANewStepLandsAtTheRollbackMarker) {
    CommandHarness h;
    auto r = ExtrudedRectangle::make();
    // The marker stands after the first step, so the sphere goes in at index 1, between the sketch
    // and the extrude. The marker then moves to 2 to take in the new step; left at 1 it would roll
    // that step back at once.
    r.project.rollback = 1;
    auto editor = h.open(r.project);
    begin(*editor,
          commandOf(Kind::primitive, Primitive{{Primitive::Kind::Sphere{3}}, PlaneRef::standard(StandardPlane::xy)}));
    const UUID draft = editor->command.get()->draft->id;
    h.finishRegeneration();
    editor->commitCommand();
    EXPECT_EQ(editor->project->index(draft), 1u);
    EXPECT_EQ(editor->project->rollback, 2);
}

TEST(CommandLifecycle, CommittingANewBedSplitNamesPiecesAfterTheFirst) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    Split split = Split::make(r.extrude, std::nullopt);
    split.mode = Split::Mode::bed;
    begin(*editor, commandOf(Kind::split, split));
    h.finishRegeneration();
    const UUID feature = editor->command.get()->draft->id;
    // A result made by hand takes the place of a real bed split with three pieces. It is put in
    // after the regeneration has finished, so that it is not overwritten, and the draft's status
    // is set to ok because a draft with an error is not committed.
    RegenResult shown = editor->result;
    shown.bedLayouts[feature].labels = {"A1", "A2", "A3"};
    for (int piece = 0; piece < 3; ++piece)
        shown.partInfo[Split::partID(piece, feature, r.extrude)] = BodyInfo{"Piece " + std::to_string(piece)};
    shown.status[feature] = FeatureStatus::ok();
    editor->result = shown;
    editor->commitCommand();
    const auto& bodies = editor->project->bodies;
    // The first piece keeps the id and the name of the body that was split. Only pieces 1 and 2
    // get entries under ids made from the piece number, the step and the body.
    EXPECT_NE(bodies.at(r.extrude).name, "Piece 0");
    EXPECT_EQ(bodies.at(Split::partID(2, feature, r.extrude)).name, "Piece 2");
    EXPECT_EQ(bodies.count(Split::partID(1, feature, r.extrude)), 1u);
}

TEST(CommandLifecycle, ASketchCommandAppendsAnEmptySketchOnItsOffsetPlaneAndOpensIt) {
    CommandHarness h;
    auto editor = h.open();
    Command sketch = commandOf(Kind::sketch);
    sketch.plane = PlaneRef::standard(StandardPlane::xz, 1);
    // The command's offset is added to the one the plane already has: 1 + 2 = 3 on the finished
    // sketch.
    sketch.offset = 2;
    begin(*editor, sketch);
    editor->commitCommand();
    h.finishRegeneration();
    // The OK is given once before the regeneration is finished and once after it. Together they
    // must leave exactly one sketch in the project.
    editor->commitCommand();
    ASSERT_EQ(editor->project->features.size(), 1u);
    const Feature& made = editor->project->features[0];
    EXPECT_EQ(made.operation.get<Sketch>().plane, PlaneRef::standard(StandardPlane::xz, 3));
    EXPECT_EQ(made.name, "Sketch 1");
    EXPECT_EQ(editor->mode->sketchID(), made.id);
}

TEST(CommandLifecycle, MeasureDoneClosesAndCurveEditsClearTheSelection) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    begin(*editor, commandOf(Kind::measure));
    h.finishRegeneration();
    editor->commitCommand();
    EXPECT_FALSE(editor->command.get());
    // Measuring makes no step, so closing it leaves the project equal to the one that was opened.
    EXPECT_EQ(editor->project.get(), r.project);

    // An edit of curves carries three things: the id of the sketch, a copy of that step as the
    // draft, and the ids of the curves it works on.
    Command edit = commandOf(Kind::sketchModify);
    edit.editing = r.sketch;
    edit.draft = *r.project[r.sketch];
    edit.curves = {edit.draft->operation.get<Sketch>().entities[0].id};
    begin(*editor, edit);
    editor->selection = Selection{Pick::sketchEntity(*edit.curves.begin())};
    h.finishRegeneration();
    editor->commitCommand();
    EXPECT_FALSE(editor->command.get());
    EXPECT_TRUE(editor->selection->empty());
    EXPECT_EQ(editor->selectedFeature.get(), r.sketch);
}

TEST(CommandLifecycle, AnEditWhoseStepWasUndoneMeanwhileSaysItWasNotKept) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    // Selected beforehand so that the end of the test can show that an edit which came to nothing
    // leaves the selected step alone.
    editor->selectedFeature = r.sketch;
    editFeature(*editor, r.extrude);
    editor->command.modify([](std::optional<Command>& c) { c->draft->operation.get<Extrude>().distance = 3; });
    h.finishRegeneration();
    // Plays the part of an undo that takes away the step while its panel is still open.
    Project undone = r.project;
    undone.remove(r.extrude);
    editor->documentChanged(undone);
    h.finishRegeneration();
    editor->commitCommand();
    EXPECT_FALSE(editor->command.get());
    // The draft must not bring the removed step back, so the project stays exactly as the undo
    // left it, without the distance of 3.
    EXPECT_EQ(editor->project.get(), undone);
    EXPECT_EQ(editor->message.get(), "\u201CExtrude 1\u201D is no longer in the timeline; the change was not kept.");
    EXPECT_EQ(editor->selectedFeature.get(), r.sketch);
}

// An undo or redo while a panel edits a step: OK makes the panel's own change on the step as it is
// then, so the stored step is what the timeline showed plus that change.
TEST(CommandLifecycle, OkMakesThePanelsChangeOnTheStepAsAnUndoOrRedoLeftIt) {
    using Box = Primitive::Kind::Box;
    // Returns a reference, so that the edits below write into the step itself. Without the
    // explicit return type the lambda would return a copy and they would change nothing.
    const auto size = [](Feature& f) -> Vec3& { return std::get<Box>(f.operation.get<Primitive>().kind.value).size; };
    const auto rename = [](Feature& f) { f.name = "Zed"; };
    const auto widen = [&](Feature& f) { size(f).x = 55; };
    const auto suppress = [](Feature& f) { f.suppressed = true; };
    const auto deepen = [&](Feature& f) { size(f).y = 25; };
    const auto narrow = [&](Feature& f) { size(f).x = 40; };
    const auto none = [](Feature&) {};
    // The step as it was when the panel opened, what the undo or redo made of it, and the panel's
    // own edit. Each is applied to the same original box.
    struct Case {
        const char* what;
        std::function<void(Feature&)> opened, changed, panel;
    };
    // In the second case the panel opens on a width of 55, the undo returns it to 10 and the panel
    // sets the depth to 25, so (10, 25, 30) is stored. Storing the panel's whole draft would bring
    // the 55 back. In the last case both touch the width, and the panel's 40 wins.
    const Case cases[] = {
        {"undone rename, panel depth", rename, none, deepen},
        {"undone width, panel depth", widen, none, deepen},
        {"undone suppression, panel depth", suppress, none, deepen},
        {"redone rename, panel depth", none, rename, deepen},
        {"undone width, panel width", widen, none, narrow},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        Project original;
        const UUID box =
            original.append(Primitive{{Box{{10, 20, 30}}}, PlaneRef::standard(StandardPlane::xy)}, "Box 1");
        // Starts from the untouched original each time, so edits never pile up, and the step keeps
        // its id, which lets the open panel still find it.
        const auto with = [&](const std::function<void(Feature&)>& edit) {
            Project p = original;
            p.update(box, edit);
            return p;
        };
        auto editor = h.open(with(c.opened));
        editFeature(*editor, box);
        h.finishRegeneration();
        const Project changed = with(c.changed);
        editor->documentChanged(changed);
        h.finishRegeneration();
        editor->command.modify([&](std::optional<Command>& open) { c.panel(*open->draft); });
        h.finishRegeneration();
        editor->commitCommand();
        ASSERT_FALSE(editor->command.get()) << c.what;
        // Built from the step as the undo or redo left it plus the panel's edit, and compared as a
        // whole so that the name and the suppression are covered too.
        Feature expected = *changed[box];
        c.panel(expected);
        EXPECT_EQ(*(*editor->project)[box], expected) << c.what;
    }
}

TEST(CommandLifecycle, CancellingANewGearSystemStopsItsSpinButAReEditKeepsIt) {
    for (const bool reEdit : {false, true}) {
        CommandHarness h;
        Project project;
        const UUID stored = project.append(GearSystem{}, "Gears");
        auto editor = h.open(project);
        if (reEdit) {
            editFeature(*editor, stored);
        } else {
            begin(*editor, commandOf(Kind::gearSystem, GearSystem{}));
        }
        // The spin is tied to the draft's id. When a stored step is edited that is the step's own
        // id, which is still in the project after the cancel, so the spin goes on; a new system's
        // draft is gone. The drag ends either way.
        editor->gearSpin = GearSpin{editor->command.get()->draft->id, 10};
        editor->gearDrag = GearDrag{GearDrag::Input{}};
        editor->cancelCommand();
        EXPECT_EQ(editor->gearSpin->has_value(), reEdit);
        EXPECT_FALSE(editor->gearDrag->has_value());
        EXPECT_FALSE(editor->command.get());
    }
}

// Result mode: the fixture's body spans x −10…10, y −5…5, z 0…10; the new extrude's rectangle
// reaches from `left` to x = 20 on the xy plane at height `level`.
struct SweptCase {
    double left;
    double level;
    double distance;
    bool hidden;
    ResultMode mode;
};

TEST(ResultMode, ANewExtrudeJoinsCutsOrStandsAloneByItsSweptBox) {
    // A gap of 0.0005 beside the body still counts as touching and joins, while 0.002 does not.
    // Starting at height 10 and going down 4 sweeps z from 6 to 10, inside the body, and so cuts.
    // The last case would overlap the body, but a hidden body is passed over.
    const SweptCase cases[] = {
        {10.0005, 0, 10, false, ResultMode::join}, {10.002, 0, 10, false, ResultMode::newBody},
        {0, 10, -4, false, ResultMode::cut},       {10.002, 10, -4, false, ResultMode::newBody},
        {0, 0, 10, true, ResultMode::newBody},
    };
    for (const SweptCase& c : cases) {
        CommandHarness h;
        auto r = ExtrudedRectangle::make();
        if (c.hidden) r.project.bodies[r.extrude].hidden = true;
        const UUID beside = r.project.append(
            sketchOn(PlaneRef::standard(StandardPlane::xy, c.level), Sketch::rectangle({c.left, -5}, {20, 5})));
        auto editor = h.open(r.project);
        // The profile point (15, 0) lies between every left edge in the table and x = 20, so the
        // same point picks the region in all cases.
        begin(*editor, commandOf(Kind::extrude, Extrude{beside, {{15, 0}}, {}, c.distance}));
        EXPECT_EQ(editor->command.get()->draft->operation.get<Extrude>().mode, c.mode) << c.left << " " << c.distance;
    }
}

TEST(ResultMode, ASymmetricExtrudeSweepsHalfEachWay) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    // The last value makes it symmetric: a distance of 10 is split into 5 below the sketch plane
    // and 5 above it, not 10 each way.
    begin(*editor, commandOf(Kind::extrude, Extrude{r.sketch, {{0, 0}}, {}, 10, true}));
    const auto box = extrudeSweptBox(*editor);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->min.z, -5);
    EXPECT_DOUBLE_EQ(box->max.z, 5);
    EXPECT_DOUBLE_EQ(box->min.x, -10);
}

TEST(ResultMode, ARevolveJoinsTheBodyOfItsFaceAndForgetsAFormerTarget) {
    CommandHarness h;
    auto r = ExtrudedRectangle::make();
    const UUID upright =
        r.project.append(sketchOn(PlaneRef::standard(StandardPlane::xz), Sketch::rectangle({20, 0}, {30, 5})));
    auto editor = h.open(r.project);

    // The sketch id belongs to no step, so the face alone ties this revolve to a body, and that
    // body becomes the target.
    Revolve onFace{UUID::random(), {}, {FaceRef{r.extrude, 0}}, Revolve::Axis::sketchY(), 360};
    begin(*editor, commandOf(Kind::revolve, onFace));
    // Refers into the open command's draft, so it must not be read after the next begin replaces
    // that command.
    const auto& joined = editor->command.get()->draft->operation.get<Revolve>();
    EXPECT_EQ(joined.mode, ResultMode::join);
    EXPECT_EQ(joined.target, r.extrude);

    // Starts out with a join and a target to show that both are worked out anew. Its profile runs
    // from 20 to 30 along x, clear of the body that ends at 10, so the mode becomes a new body and
    // the old target is cleared.
    Revolve free{upright, {{25, 2}}, {}, Revolve::Axis::sketchY(), 360, ResultMode::join, r.extrude};
    begin(*editor, commandOf(Kind::revolve, free));
    const auto& alone = editor->command.get()->draft->operation.get<Revolve>();
    EXPECT_EQ(alone.mode, ResultMode::newBody);
    EXPECT_EQ(alone.target, std::nullopt);
}

TEST(ResultMode, LockedCommandsAndOtherDraftsAreLeftAloneAndAnUnchangedModeIsNotWritten) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    Command locked = commandOf(Kind::extrude, Extrude{r.sketch, {{0, 0}}, {}, 5, false, ResultMode::cut});
    // The lock keeps the mode that was given, whatever the swept shape would suggest.
    locked.modeLocked = true;
    begin(*editor, locked);
    EXPECT_EQ(editor->command.get()->draft->operation.get<Extrude>().mode, ResultMode::cut);

    // A primitive keeps its mode even without the lock.
    Primitive sphere{{Primitive::Kind::Sphere{3}}, PlaneRef::standard(StandardPlane::xy), {}, ResultMode::intersect};
    begin(*editor, commandOf(Kind::primitive, sphere));
    EXPECT_EQ(editor->command.get()->draft->operation.get<Primitive>().mode, ResultMode::intersect);

    begin(*editor, commandOf(Kind::extrude, Extrude{r.sketch, {{0, 0}}, {}, 5, false, ResultMode::join}));
    // Counting starts after the command has begun, so only writes from the refresh are seen. The
    // mode comes out the same as before, and writing it again would announce a change to observers
    // for nothing.
    const int* writes = countAnnouncements(editor->command);
    refreshResultMode(*editor);
    EXPECT_EQ(*writes, 0);
}

} // namespace
} // namespace Quarvel
