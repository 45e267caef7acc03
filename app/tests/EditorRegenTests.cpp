/*
 * Drives an Editor through its model rebuilds and checks what it does before, during and after
 * each one. Most tests use a Harness, whose regenerator holds a job until release() and whose loop
 * applies results only in runPosted(), so a test can act between a request, the evaluation and the
 * applying of results. finishRegeneration() carries the rest through to the end. The last four
 * tests use WindowServices instead, where real worker threads do the building and the test waits
 * for the loop to receive something. Between them they cover folding and stopping runs, deferred
 * commits, document traffic, selection and drafts.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <utility>

#include "app/editor/Workers.h"
#include "app/tests/EditorFixtures.h"
#include "core/tests/LongWork.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaCore::Feature;
using TolvaCore::Project;
using TolvaCore::Split;

// Fills in only the kind and the draft. A test that needs editing, attachment or showApart sets
// them on the returned command before handing it to the editor.
Command openCommand(Command::Kind kind, std::optional<Feature> draft = std::nullopt) {
    Command c;
    c.kind = kind;
    c.draft = std::move(draft);
    return c;
}

// The first request starts a run and the ten that follow only mark that another is wanted, so
// eleven requests cost two runs. Each run evaluates the base project and the shown one, which
// gives 2 x 2 = 4 evaluations.
TEST(EditorRegen, RequestsDuringARunFoldIntoOneMoreRun) {
    Harness h;
    auto editor = h.make(ExtrudedRectangle::make().project);
    std::vector<bool> regenerating;
    // Each announcement is recorded, not just the final value, so a flicker to false between the
    // two runs would show up as extra entries.
    editor->regenerating.subscribe([&] { regenerating.push_back(editor->regenerating); });

    editor->regenerate();
    for (int i = 0; i < 10; ++i) editor->regenerate();
    EXPECT_EQ(h.regen.waiting(), 1u);
    h.regen.release();
    // Applying the first results on the loop is what starts the folded run, so one job is waiting
    // again straight afterwards.
    h.loop.runPosted();
    EXPECT_TRUE(editor->regenerating.get());
    EXPECT_EQ(h.regen.waiting(), 1u);
    h.finishRegeneration();

    EXPECT_EQ(h.regen.evaluations, 4); // base and shown, twice
    EXPECT_EQ(regenerating, (std::vector<bool>{true, false}));
    EXPECT_EQ(editor->result->bodies.size(), 1u);
}

// A view told of new results may ask for another run while they are applied: the editor stays
// regenerating until that run's results are in too.
TEST(EditorRegen, ARunAskedForWhileResultsAreAppliedKeepsItRegenerating) {
    Harness h;
    auto editor = h.make(ExtrudedRectangle::make().project);
    bool askAgain = true;
    // The exchange lets only the first announcement ask again. Without it every run that announced
    // a new scene would request the next.
    editor->sceneRevision.subscribe([&] {
        if (std::exchange(askAgain, false)) editor->regenerate();
    });
    editor->regenerate();
    h.regen.release();
    // The subscriber calls regenerate() from inside this call, while the first results are still
    // being applied. The flag may not be cleared after that on the strength of the first run
    // alone.
    h.loop.runPosted();
    EXPECT_EQ(h.regen.waiting(), 1u);
    EXPECT_TRUE(editor->regenerating.get());
    h.finishRegeneration();
    EXPECT_FALSE(editor->regenerating.get());
    EXPECT_EQ(h.regen.evaluations, 4);
}

// An OK given during a run is remembered in commitWhenRegenerated and carried out when no further
// run is pending. It belongs to the command that was open at the time, so cancelling or replacing
// that command drops it.
TEST(EditorRegen, ADeferredOkCommitsOnceAfterTheLastRun) {
    enum class Meanwhile { nothing, cancel, otherCommand };
    struct Case {
        Meanwhile meanwhile;
        int commits;
    };
    for (const Case& c : {Case{Meanwhile::nothing, 1}, Case{Meanwhile::cancel, 0}, Case{Meanwhile::otherCommand, 0}}) {
        Harness h;
        // The fake commands report a draft as ready only when told to.
        h.commands.ready = true;
        auto editor = h.make(ExtrudedRectangle::make().project);
        editor->command = openCommand(Command::Kind::extrude);
        editor->regenerate();
        // A run is under way, so this only records the wish. The count of commits is still 0 when
        // the first run has been applied.
        editor->commitCommand();
        editor->regenerate(); // a further change while the first run goes on
        if (c.meanwhile == Meanwhile::cancel) editor->cancelCommand();
        // The new command has the same kind and no draft, just like the old one, yet it must not
        // inherit the OK given to its predecessor.
        if (c.meanwhile == Meanwhile::otherCommand) editor->command = openCommand(Command::Kind::extrude);

        // Ends the first run only. The second request is still pending, so applying these results
        // queues another job instead of committing.
        h.regen.release();
        h.loop.runPosted();
        EXPECT_EQ(h.commands.commits, 0); // not before the last run
        h.finishRegeneration();
        EXPECT_EQ(h.commands.commits, c.commits);
        EXPECT_FALSE(editor->commitWhenRegenerated.get());
        // One more run shows that the wish was used up: were it still set, the count would rise
        // from 1 to 2, or from 0 to 1 in the dropped cases.
        editor->regenerate();
        h.finishRegeneration();
        EXPECT_EQ(h.commands.commits, c.commits); // once only
    }
}

// The preview under way is of a draft that is going: its run stops, its results are not shown, and
// the project without the draft is built next.
TEST(EditorRegen, CancellingTheCommandStopsTheRunUnderWay) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    editor->command = openCommand(Command::Kind::extrude);
    editor->regenerate();
    // Cancelling asks for the new run by itself. The test makes no further request, yet a job is
    // waiting once the stopped run has been dealt with.
    editor->cancelCommand();
    h.regen.release();
    h.loop.runPosted();
    // No earlier run has finished, so any body here could only have come from the cancelled
    // preview.
    EXPECT_TRUE(editor->result->bodies.empty());
    EXPECT_FALSE(editor->message.get()); // stopped, not failed
    EXPECT_TRUE(editor->regenerating.get());
    EXPECT_EQ(h.regen.waiting(), 1u);
    h.finishRegeneration();
    EXPECT_FALSE(editor->regenerating.get());
    EXPECT_EQ(editor->result->bodies.size(), 1u);
}

// A request for another project than the run under way builds stops that run at its next check:
// its results are never shown, and the newest value shows after the time of its own run.
TEST(EditorRegen, ANewerProjectStopsTheRunUnderWay) {
    // The first two change what is to be built and must stop the run. The third is the
    // counterpart: a repeated request for an equal project lets the run finish and show its
    // results before the folded one follows.
    enum class Meanwhile { edit, draft, sameProject };
    for (const Meanwhile meanwhile : {Meanwhile::edit, Meanwhile::draft, Meanwhile::sameProject}) {
        Harness h;
        h.commands.ready = true;
        const auto sample = ExtrudedRectangle::make();
        auto editor = h.make(sample.project);
        // Takes the feature by value and returns the changed copy, so the sample keeps its own
        // height for comparison.
        auto height = [&](Feature f, double distance) {
            f.operation.get<TolvaCore::Extrude>().distance = distance;
            return f;
        };
        editor->regenerate();
        switch (meanwhile) {
        case Meanwhile::edit:
            // updateProject() requests the run itself, which is why this case has no regenerate()
            // of its own.
            editor->updateProject(
                [&](Project& p) { p.update(sample.extrude, [&](Feature& f) { f = height(f, 20); }); });
            break;
        case Meanwhile::draft: {
            Command c = openCommand(Command::Kind::extrude, height(*sample.project[sample.extrude], 20));
            // Naming the edited step makes the draft stand in for it. The final result therefore
            // has one body of height 20, not the old body plus a new one.
            c.editing = sample.extrude;
            editor->command = c;
            editor->regenerate();
            break;
        }
        case Meanwhile::sameProject: editor->regenerate(); break;
        }
        h.regen.release();
        h.loop.runPosted();
        const bool stops = meanwhile != Meanwhile::sameProject;
        // The stop is already set when the job is released, so the run notices it before its first
        // evaluation. A repeated request for the same project sets no stop, and the count stays 0.
        EXPECT_EQ(h.regen.stoppedBeforeEvaluating, stops ? 1 : 0) << int(meanwhile);
        EXPECT_EQ(editor->result->bodies.empty(), stops) << int(meanwhile); // its results are not shown
        EXPECT_FALSE(editor->message.get());                                // stopped, not failed
        EXPECT_EQ(h.regen.waiting(), 1u);
        h.finishRegeneration();
        EXPECT_FALSE(editor->regenerating.get());
        ASSERT_EQ(editor->result->bodies.size(), 1u);
        // The sample's extrusion reaches z = 10, and both changes raise it to 20. The top of the
        // body thus tells which project the last run built.
        const double top = meanwhile == Meanwhile::sameProject ? 10 : 20;
        EXPECT_NEAR(editor->result->bodies[0].shape->bounds().max.z, top, 1e-9) << int(meanwhile);
    }
}

// The counterpart of the deferred OK: with no run under way there is nothing to wait for, so the
// commit happens inside the call, before the loop has run anything.
TEST(EditorRegen, OkWithoutARunningRegenerationCommitsAtOnce) {
    Harness h;
    h.commands.ready = true;
    auto editor = h.make();
    editor->command = openCommand(Command::Kind::extrude);
    editor->commitCommand();
    EXPECT_EQ(h.commands.commits, 1);
    EXPECT_FALSE(editor->commitWhenRegenerated.get());
}

// Follows a project both ways between editor and document. An edit goes out through onChange, and
// a project that comes in through documentChanged() is adopted without being sent out again.
TEST(EditorRegen, EditsReachTheDocumentAndItsEchoIsDropped) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    std::vector<Project> documents;
    editor->onChange = [&](const Project& p, MergeKey) { documents.push_back(p); };

    // The second feature of the sample is its extrusion. Even a mere rename is passed to the
    // document and queues a run.
    editor->updateProject([](Project& p) { p.features[1].name = "Plate"; });
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(h.regen.waiting(), 1u);
    h.finishRegeneration();

    // The document hands back the value the editor already holds. Comparing equal, it must not
    // start a run, or each edit would be built twice.
    editor->documentChanged(documents.back()); // the echo
    editor->updateProject([](Project&) {});    // no change
    EXPECT_EQ(h.regen.waiting(), 0u);

    // This value differs from the current one, so it is taken over and built. The number of
    // documents stays at 1, since reporting an undo as a new edit would send it back where it came
    // from.
    editor->documentChanged(sample.project); // undo
    EXPECT_EQ(editor->project.get(), sample.project);
    EXPECT_EQ(documents.size(), 1u);
    EXPECT_EQ(h.regen.waiting(), 1u);
}

// onChange is left unset here, so an edit has to cope with having nobody to tell and still update
// the project and queue its run.
TEST(EditorRegen, WithoutADocumentAnEditStillRegenerates) {
    Harness h;
    auto editor = h.make(ExtrudedRectangle::make().project);
    editor->updateProjectFit(0.2);
    EXPECT_EQ(editor->project->fit, TolvaCore::FitSettings{0.2});
    EXPECT_EQ(h.regen.waiting(), 1u);
}

TEST(EditorRegen, UndoThatRemovesTheOpenSketchEndsSketchMode) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    Project without = sample.project;
    // Removing the sketch from a copy gives the project as it was before the sketch existed, which
    // is what an undo would deliver.
    without.remove(sample.sketch);
    auto editor = h.make(sample.project);
    editor->mode = EditorMode::sketch(sample.sketch);
    editor->selectedFeature = sample.sketch;
    // One point is put in so that the test would notice if leaving the mode this way also cleared
    // the draft.
    editor->draft = {{1, 2}};

    editor->documentChanged(without);
    EXPECT_EQ(editor->mode.get(), EditorMode::model());
    EXPECT_FALSE(editor->selectedFeature.get());
    EXPECT_EQ(editor->draft->size(), 1u); // only the mode changes
}

// Picks are checked against the model when a run is applied. The sample is a box with 6 faces, 12
// edges and one sketch region, so valid indices end at 5, 11 and 0, and picks 6, 12 and 1 are the
// first ones out of range.
TEST(EditorRegen, PicksThatNoLongerExistLeaveTheSelection) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    const UUID line = sample.project[sample.sketch]->operation.get<TolvaCore::Sketch>().entities[0].id;
    const UUID body = sample.extrude;
    const UUID nowhere = UUID::random();
    // Valid picks are mixed with ones whose index, body, sketch or curve does not exist. Origin
    // planes and world axes depend on no feature and stay. The last pick names a real line, but
    // sketch entities count only while their sketch is open, so it goes too.
    editor->selection = Selection{Pick::face(body, 0),
                                  Pick::face(body, 6),
                                  Pick::edge(body, 11),
                                  Pick::edge(body, 12),
                                  Pick::face(nowhere, 0),
                                  Pick::originPlane(TolvaCore::StandardPlane::yz),
                                  Pick::axis(TolvaCore::Revolve::Axis::world(2)),
                                  Pick::region(sample.sketch, 0),
                                  Pick::region(sample.sketch, 1),
                                  Pick::region(nowhere, 0),
                                  Pick::curve(sample.sketch, line),
                                  Pick::curve(sample.sketch, nowhere),
                                  Pick::sketchEntity(line)};
    editor->regenerate();
    h.finishRegeneration();
    const Selection kept{Pick::face(body, 0),
                         Pick::edge(body, 11),
                         Pick::originPlane(TolvaCore::StandardPlane::yz),
                         Pick::axis(TolvaCore::Revolve::Axis::world(2)),
                         Pick::region(sample.sketch, 0),
                         Pick::curve(sample.sketch, line)};
    EXPECT_EQ(editor->selection.get(), kept);
    // Code that asks for the first selected item depends on pick order, so dropping the others
    // must leave this pick in front.
    EXPECT_EQ(*editor->selection->begin(), Pick::face(body, 0));

    // In sketch mode the sketch's own entities stay too.
    editor->mode = EditorMode::sketch(sample.sketch);
    editor->selection = Selection{Pick::sketchEntity(line), Pick::sketchEntity(nowhere)};
    // The model is the same as in the run before, so the check of the selection cannot depend on
    // the results having changed.
    editor->regenerate();
    h.finishRegeneration();
    EXPECT_EQ(editor->selection.get(), Selection{Pick::sketchEntity(line)});
}

// Each run evaluates two projects in a fixed order: first the base, in which the step being edited
// is suppressed, then the project with the draft in its place. They end up in baseResult and
// result.
TEST(EditorRegen, EditingAStepShowsTheDraftAndBuildsTheBaseWithoutIt) {
    Harness h;
    h.commands.ready = true;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    Feature draft = *sample.project[sample.extrude];
    draft.operation.get<TolvaCore::Extrude>().distance = 25;
    Command c = openCommand(Command::Kind::extrude, draft);
    c.editing = sample.extrude;
    editor->command = c;

    editor->regenerate();
    h.finishRegeneration();
    ASSERT_EQ(h.regen.evaluated.size(), 2u);
    // The step is suppressed in the base, not removed, so it can still be looked up there by its
    // id.
    EXPECT_TRUE(h.regen.evaluated[0][sample.extrude]->suppressed);
    EXPECT_EQ(h.regen.evaluated[1][sample.extrude]->operation.get<TolvaCore::Extrude>().distance, 25);
    // The extrusion is the only step that makes a body, so the base without it is empty while the
    // shown result has one body of height 25.
    EXPECT_TRUE(editor->baseResult->bodies.empty());
    ASSERT_EQ(editor->result->bodies.size(), 1u);
    EXPECT_NEAR(editor->result->bodies[0].shape->bounds().max.z, 25, 1e-9);
}

// Nothing sets ready here, so the extrude draft is left out and the project keeps its two
// features. The command's attachment is added all the same.
TEST(EditorRegen, ADraftThatIsNotReadyIsNotShown) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    Command c = openCommand(Command::Kind::extrude,
                            Feature{UUID::random(), "Extrude 2", false,
                                    TolvaCore::Extrude{sample.sketch, {{0, 0}}, {}, 5, false}, std::nullopt});
    c.attachment = CommandAttachment{"terrain.png", {1, 2, 3}};
    editor->command = c;
    Project expected = sample.project;
    expected.attachments["terrain.png"] = {1, 2, 3};
    EXPECT_EQ(editor->projectWithDraft(), expected);

    // A function or map draft shows before it is ready.
    editor->command.modify([](std::optional<Command>& open) { open->kind = Command::Kind::map; });
    // The two features of the sample plus the draft make three, although the fake commands still
    // report it as not ready.
    EXPECT_EQ(editor->projectWithDraft().features.size(), 3u);
}

// With showApart set, the preview may use another distance than the split's own 7. In these cases
// bed shows 2.5 times the size (10 gives 25), curves and wholeSketch show 3 times the size (4
// gives 12, 5 gives 15), and plane keeps the 7.
TEST(EditorRegen, SplitPiecesAreShownApart) {
    struct Case {
        Split::Mode mode;
        double size, apart, shown;
    };
    for (const Case& c : {Case{Split::Mode::bed, 10, 7, 25}, Case{Split::Mode::curves, 4, 7, 12},
                          Case{Split::Mode::wholeSketch, 5, 7, 15}, Case{Split::Mode::plane, 4, 7, 7}}) {
        Harness h;
        h.commands.ready = true;
        const auto sample = ExtrudedRectangle::make();
        auto editor = h.make(sample.project);
        Split split = Split::make(sample.extrude, std::nullopt);
        split.mode = c.mode;
        split.size = c.size;
        split.apart = c.apart;
        Command command = openCommand(Command::Kind::split, Feature{UUID::random(), "Split 1", false, split, {}});
        command.showApart = true;
        editor->command = command;
        // The change is visible in the project built for the preview, so no regeneration is needed
        // to check it.
        const Project shown = editor->projectWithDraft();
        ASSERT_EQ(shown.features.size(), 3u);
        EXPECT_EQ(shown.features[2].operation.get<Split>().apart, c.shown);
    }
}

// Only bodies that really move get a feature, and all of them arrive in one edit. That gives one
// onChange call and one queued run, however many moves are added.
TEST(EditorRegen, AnArrangementAppendsOneMovePerMovedBodyInOneRegeneration) {
    Harness h;
    auto editor = h.make();
    int documents = 0;
    editor->onChange = [&](const Project&, MergeKey) { ++documents; };
    const std::vector<TolvaCore::BodyResult> bodies{
        {UUID::random()}, {UUID::random()}, {UUID::random()}, {UUID::random()}};
    // The second offset is exactly zero and the fourth, 1e-10, is too small to count as a move, so
    // only the first and third bodies get a feature.
    editor->appendArrangement(bodies, {{bodies[0].id, {10, 0, 0}},
                                       {bodies[1].id, {0, 0, 0}},
                                       {bodies[2].id, {0, 5, 0}},
                                       {bodies[3].id, {1e-10, 0, 0}}});
    const auto& features = editor->project->features;
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0].name, "Arrange 1");
    // Numbering follows the features appended, not the position in the list: the third body gets
    // number 2 because the second one was skipped.
    EXPECT_EQ(features[1].name, "Arrange 2");
    EXPECT_EQ(features[0].operation.get<TolvaCore::Move>(),
              (TolvaCore::Move{{bodies[0].id}, {10, 0, 0}, {}, {}, false}));
    EXPECT_EQ(features[1].operation.get<TolvaCore::Move>().bodies, std::vector<UUID>{bodies[2].id});
    EXPECT_EQ(documents, 1);
    EXPECT_EQ(h.regen.waiting(), 1u);
}

TEST(EditorRegen, BodyNamesAndVisibility) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    editor->regenerate();
    // Visible bodies come from the results, so a run has to be applied before there is anything to
    // count.
    h.finishRegeneration();
    EXPECT_EQ(editor->visibleBodies().size(), 1u);
    EXPECT_EQ(editor->bodyName(UUID::random()), "Body");
    EXPECT_EQ(editor->bodyName(sample.extrude), sample.project.bodies.at(sample.extrude).name);
    // Hiding takes effect on visibleBodies() at once, before the run it queues has finished. The
    // status of the step still comes from the results of the earlier run.
    editor->updateProject([&](Project& p) { p.bodies[sample.extrude].hidden = true; });
    EXPECT_TRUE(editor->visibleBodies().empty());
    EXPECT_TRUE(editor->status(sample.extrude).is<TolvaCore::FeatureStatus::Ok>());
}

// A run asks the view for a frame only when something drawn changed: a rename, of a step or a
// body, made or undone, builds the same bodies and announces neither results nor a frame, which
// with a big mesh would cost the software renderer a redraw per keystroke.
TEST(EditorRegen, ARunAsksForAFrameOnlyWhenSomethingDrawnChanged) {
    using Edit = std::function<void(Project&, const ExtrudedRectangle&)>;
    struct Case {
        std::string_view name;
        Edit edit;
        bool throughDocument; // as an undo brings it
        // Announcements expected from the edit alone: of new results, and of a new scene revision,
        // which stands for a frame.
        int results, frames;
    };
    const Edit stepRenamed = [](Project& p, const ExtrudedRectangle& s) {
        p.update(s.extrude, [](Feature& f) { f.name = "Plate"; });
    };
    // at() throws for an unknown id where operator[] would add an entry, so these edits are sure
    // to change the body that exists.
    const Edit bodyRenamed = [](Project& p, const ExtrudedRectangle& s) { p.bodies.at(s.extrude).name = "Lid"; };
    const Edit recoloured = [](Project& p, const ExtrudedRectangle& s) { p.bodies.at(s.extrude).color = {1, 0, 0}; };
    const Edit hidden = [](Project& p, const ExtrudedRectangle& s) { p.bodies.at(s.extrude).hidden = true; };
    const Edit taller = [](Project& p, const ExtrudedRectangle& s) {
        p.update(s.extrude, [](Feature& f) { f.operation.get<TolvaCore::Extrude>().distance = 20; });
    };
    // Names affect neither shape nor picture. Colour and visibility change the picture but not the
    // bodies, so they cost a frame without new results. A new height changes both, whichever way
    // the edit arrives.
    const Case cases[] = {
        {"step renamed", stepRenamed, false, 0, 0},
        {"step renamed by undo", stepRenamed, true, 0, 0},
        {"body renamed", bodyRenamed, false, 0, 0},
        {"recoloured", recoloured, false, 0, 1},
        {"hidden", hidden, false, 0, 1},
        {"taller", taller, false, 1, 1},
        {"taller by undo", taller, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const auto sample = ExtrudedRectangle::make();
        auto editor = h.make(sample.project);
        editor->regenerate();
        h.finishRegeneration();
        // The counters are attached after the first run, so its announcements are not included.
        // They are read through the pointers once the edit has been built.
        const int* results = countAnnouncements(editor->result);
        const int* frames = countAnnouncements(editor->sceneRevision);
        if (c.throughDocument) {
            // An undo reaches the editor as a complete project, so the edit is made on a copy
            // outside it and then handed over.
            Project changed = sample.project;
            c.edit(changed, sample);
            editor->documentChanged(changed);
        } else {
            editor->updateProject([&](Project& p) { c.edit(p, sample); });
        }
        EXPECT_EQ(h.regen.waiting(), 1u); // statuses are still brought up to date
        h.finishRegeneration();
        EXPECT_FALSE(editor->regenerating.get());
        EXPECT_EQ(*results, c.results);
        EXPECT_EQ(*frames, c.frames);
    }
}

// A run that fails must leave the editor as able to go on as one that succeeds: the last good
// results stay, the failure is reported, the pending run starts, and an OK waiting for it is still
// carried out.
TEST(EditorRegen, ABackendFailureStillEndsTheRun) {
    Harness h;
    h.commands.ready = true;
    auto editor = h.make(ExtrudedRectangle::make().project);
    editor->regenerate();
    h.finishRegeneration();
    ASSERT_EQ(editor->result->bodies.size(), 1u);

    editor->command = openCommand(Command::Kind::extrude);
    // Only the next run fails. The one folded in behind it succeeds, which is where the deferred
    // commit takes place.
    h.regen.failNext = true;
    editor->regenerate();
    editor->commitCommand();
    editor->regenerate();
    h.regen.release();
    h.loop.runPosted();
    EXPECT_EQ(editor->message.get(), "The model could not be rebuilt: The backend broke.");
    EXPECT_EQ(editor->result->bodies.size(), 1u); // the last results stay
    EXPECT_EQ(h.regen.waiting(), 1u);             // the pending run goes on
    h.finishRegeneration();
    EXPECT_FALSE(editor->regenerating.get());
    EXPECT_EQ(h.commands.commits, 1);
}

TEST(EditorRegen, EditsThatChangeNothingCauseNothing) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    int documents = 0;
    editor->onChange = [&](const Project&, MergeKey) { ++documents; };
    // No sketch is open, so the point has nowhere to go and the project must stay as it is.
    editor->addSketchEntities({TolvaCore::SketchEntity::make({TolvaCore::SketchEntity::Geometry::Point{{1, 1}}})});
    // NaN compares unequal even to itself, so a plain test for a changed value would let it
    // through as an edit every time.
    editor->updateProjectFit(std::numeric_limits<double>::quiet_NaN());
    editor->setRollback(std::nullopt);
    editor->setProject(sample.project);
    EXPECT_EQ(documents, 0);
    EXPECT_EQ(h.regen.waiting(), 0u);
}

// The sample's rectangle has four entities, so the new point becomes the fifth and goes last.
TEST(EditorRegen, SketchEntitiesGoToTheOpenSketch) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    editor->mode = EditorMode::sketch(sample.sketch);
    const auto point = TolvaCore::SketchEntity::make({TolvaCore::SketchEntity::Geometry::Point{{1, 1}}});
    editor->addSketchEntities({point});
    const auto& entities = editor->project.get()[sample.sketch]->operation.get<TolvaCore::Sketch>().entities;
    ASSERT_EQ(entities.size(), 5u);
    EXPECT_EQ(entities.back(), point);
}

// The rollback is the number of features kept. After the sketch, the first step, it is 1. After
// the extrusion, the last step, nothing is left to roll back and it becomes empty, as it also does
// for no step or an unknown one.
TEST(EditorRegen, RollbackGoesJustAfterTheStep) {
    const auto sample = ExtrudedRectangle::make();
    struct Case {
        std::optional<UUID> after;
        std::optional<int> rollback;
    };
    for (const Case& c : {Case{sample.sketch, 1}, Case{sample.extrude, std::nullopt}, Case{std::nullopt, std::nullopt},
                          Case{UUID::random(), std::nullopt}}) {
        Harness h;
        Project rolled = sample.project;
        rolled.rollback = 1;
        // Each case starts from the opposite state, so a setRollback() that did nothing could not
        // pass.
        auto editor = h.make(c.rollback ? sample.project : rolled);
        editor->setRollback(c.after);
        EXPECT_EQ(editor->project->rollback, c.rollback);
    }
}

// Deletion inside the editor must end sketch mode and clear the selection just as an undo does;
// otherwise both would refer to a sketch that is gone.
TEST(EditorRegen, DeletingTheOpenSketchEndsSketchMode) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    editor->mode = EditorMode::sketch(sample.sketch);
    editor->selectedFeature = sample.sketch;
    editor->deleteFeature(sample.sketch);
    EXPECT_EQ(editor->mode.get(), EditorMode::model());
    EXPECT_FALSE(editor->selectedFeature.get());
    EXPECT_FALSE(editor->project.get()[sample.sketch]);
}

// The services of a window, its regenerations on the window's own worker thread.
struct WindowServices {
    ManualLoop loop;
    MemorySettings settings;
    RegeneratorBackend regen;
    GatedAnalyzer print;
    FakeCommands commands;
    WorkerThread libraryBuilds;
    // The editor keeps using these services after this call, so the WindowServices must outlive
    // it. The tests declare it first, which means it is destroyed last.
    std::shared_ptr<Editor> make(Project project) {
        return Editor::make(std::move(project), {loop, settings, regen, print, commands, libraryBuilds});
    }
};

TEST(EditorRegen, TheWindowsRegeneratorRunsOnItsOwnThread) {
    WindowServices window;
    ManualLoop& loop = window.loop;
    auto editor = window.make(ExtrudedRectangle::make().project);
    editor->regenerate();
    // The worker only posts its results. They are applied on the test's own thread by runPosted(),
    // so the checks below need no locking. The time limit turns a run that never ends into a
    // failure instead of a hang.
    ASSERT_TRUE(loop.waitForPosted(std::chrono::seconds(60)));
    loop.runPosted();
    EXPECT_FALSE(editor->regenerating.get());
    ASSERT_EQ(editor->result->bodies.size(), 1u);
    EXPECT_EQ(editor->result->bodies[0].mesh->faceCount(), 6);
}

// A window closing during a long step: the stop reaches the builder on the worker thread, which
// returns without finishing the step, and the run's results are never applied.
TEST(EditorRegen, StoppingReachesALongStepOnTheWorkerThread) {
    WindowServices window;
    ManualLoop& loop = window.loop;
    auto editor = window.make(TolvaCore::LongWork::bedSplitProject());
    editor->regenerate();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // into the split
    editor->stopRegeneration();
    // A stopped run still posts its end to the loop, and handling that post is what starts the
    // next run.
    ASSERT_TRUE(loop.waitForPosted(std::chrono::seconds(60)));
    loop.runPosted();
    EXPECT_TRUE(editor->result->bodies.empty());
    EXPECT_FALSE(editor->message.get());     // stopped, not failed
    EXPECT_TRUE(editor->regenerating.get()); // built again, from the cube
    // The run started anew would otherwise go on with the long split while the test is being torn
    // down, so it is stopped as well.
    editor->stopRegeneration();
}

// An edit during a long step: the step stops rather than finishing, and its 216 pieces are never
// shown; the edited project's results are the first to arrive.
TEST(EditorRegen, AnEditStopsALongStepOnTheWorkerThread) {
    WindowServices window;
    ManualLoop& loop = window.loop;
    auto editor = window.make(TolvaCore::LongWork::bedSplitProject());
    std::vector<size_t> shown;
    // Records the body count at each announcement of results, so even a short appearance of the
    // split pieces would be caught.
    editor->result.subscribe([&] { shown.push_back(editor->result->bodies.size()); });
    editor->regenerate();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // into the split
    // The split is the last feature. Without it only the cube is left, which is the single body
    // expected at the end.
    editor->updateProject([](Project& p) { p.features.pop_back(); });
    // The stopped run and the new one each have something to post, and one wait may cover either
    // or both, so the loop goes by the flag and not by a number of posts.
    while (editor->regenerating.get()) {
        ASSERT_TRUE(loop.waitForPosted(std::chrono::seconds(60)));
        loop.runPosted();
    }
    EXPECT_EQ(shown, std::vector<size_t>{1});
}

// Closing the window during a script's long statement: the stop reaches the modelling the script
// asked for on the worker thread, and the thread comes free for the next job.
TEST(EditorRegen, StoppingAScriptRunReachesItsModellingOnTheWorkerThread) {
    WindowServices window;
    ManualLoop& loop = window.loop;
    auto editor = window.make({});
    std::vector<ScriptRunEnd> ends;
    editor->runScriptFile(std::string(TolvaCore::LongWork::slowScript), false,
                          [&](ScriptRunEnd end) { ends.push_back(end); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    editor->stopScriptRun();
    // The end is reported from within stopScriptRun(), before the loop has run and without waiting
    // for the worker to return.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].dropped);
    editor->regenerate(); // runs once the script's job has returned
    ASSERT_TRUE(loop.waitForPosted(std::chrono::seconds(60)));
    loop.runPosted();
    EXPECT_FALSE(editor->regenerating.get());
    EXPECT_TRUE(editor->project->features.empty());
    // The script's job returns later on the worker thread, and that must not report a second end.
    EXPECT_EQ(ends.size(), 1u);
}

} // namespace
} // namespace Quarvel
