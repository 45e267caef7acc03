/*
 * Checks what opening, closing, hiding and selecting sketches does to an Editor's ribbon tab,
 * camera, selection and project. A camera turn needs the plane of the sketch, which is known only
 * once a regeneration has been applied, and then plays out over loop time. The camera tests
 * therefore finish a run and advance the clock before they compare. Visibility chosen by hand is
 * stored in the project, while the choice of current sketch and whether a sketch is drawn also
 * depend on the mode, the selection and the open command.
 */
#include <gtest/gtest.h>

#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaCore::Feature;
using TolvaCore::Project;

// Sets a distance of its own, so the tests can tell that entering a sketch turns the camera
// without moving it nearer or farther.
Camera orthographicView() {
    Camera c;
    c.distance = 90;
    c.orthographic = true;
    return c;
}

TEST(EditorSketch, TheRibbonComesBackToItsTab) {
    struct Case {
        RibbonTab before;
        std::optional<RibbonTab> during;
        RibbonTab after;
    };
    // Leaving returns to the tab of before. If that was the sketch tab itself, it goes to modify
    // instead, and a tab chosen while the sketch was open is kept.
    for (const Case& c : {Case{RibbonTab::create, std::nullopt, RibbonTab::create},
                          Case{RibbonTab::sketch, std::nullopt, RibbonTab::modify},
                          Case{RibbonTab::create, RibbonTab::arrange, RibbonTab::arrange}}) {
        Harness h;
        const auto sample = ExtrudedRectangle::make();
        auto editor = h.make(sample.project);
        editor->ribbonTab = c.before;
        editor->enterSketch(sample.sketch);
        EXPECT_EQ(editor->ribbonTab.get(), RibbonTab::sketch);
        if (c.during) editor->ribbonTab = *c.during;
        editor->leaveSketch();
        EXPECT_EQ(editor->ribbonTab.get(), c.after);
        // The remembered tab is cleared, so the next sketch to be opened records its own.
        EXPECT_FALSE(editor->tabBeforeSketch);
        EXPECT_EQ(editor->selectedFeature.get(), sample.sketch);
    }
}

TEST(EditorSketch, TheCameraTurnsOnceTheRunIsAppliedAndComesBackInPerspective) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    editor->camera = orthographicView();
    editor->selection = Selection{Pick::originPlane(TolvaCore::StandardPlane::xy)};
    editor->regenerate();
    // The sketch is opened while the run is still held, so its plane is unknown and the turn has
    // to wait for the results.
    editor->enterSketch(sample.sketch);
    EXPECT_TRUE(editor->selection->empty());
    h.loop.advance(100ms);
    EXPECT_EQ(editor->camera.get(), orthographicView()); // the plane is not known yet
    h.finishRegeneration();
    h.loop.advance(1s);
    Camera facing = orthographicView();
    facing.rotation = Quat::identity(); // xy: looking down, x to the right
    EXPECT_EQ(editor->camera.get(), facing);
    ASSERT_TRUE(editor->sketchPlane());
    EXPECT_EQ(*editor->sketchPlane(), TolvaKernel::Plane::xy());

    editor->leaveSketch();
    h.loop.advance(1s);
    Camera back = orthographicView();
    // Distance and rotation come back as they were, but the projection does not: the view was
    // orthographic before and is in perspective afterwards.
    back.orthographic = false;
    EXPECT_EQ(editor->camera.get(), back);
    EXPECT_FALSE(editor->preSketchCamera);
}

TEST(EditorSketch, ASecondSketchKeepsTheCameraOfBeforeTheFirst) {
    Harness h;
    auto sample = ExtrudedRectangle::make();
    const UUID second =
        sample.project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xz), {}});
    auto editor = h.make(sample.project);
    editor->regenerate();
    h.finishRegeneration();
    const Camera before = editor->camera;
    editor->enterSketch(sample.sketch);
    h.loop.advance(1s);
    // The first sketch is still open, so the camera now faces it. Storing that view would lose the
    // one to return to, hence the stored camera is left alone.
    editor->enterSketch(second);
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera->rotation,
              Quat::fromMatrix(TolvaKernel::Mat3{
                  {TolvaKernel::Plane::xz().xDir, TolvaKernel::Plane::xz().yDir(), TolvaKernel::Plane::xz().normal}}));
    editor->leaveSketch();
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera.get(), before);
}

TEST(EditorSketch, ASketchWithoutAPlaneLeavesTheCamera) {
    Harness h;
    auto editor = h.make(ExtrudedRectangle::make().project);
    const Camera before = editor->camera;
    // No feature has this id, so no plane can be found for it. The camera stays put and nothing is
    // stored to return to.
    editor->enterSketch(UUID::random());
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera.get(), before);
    EXPECT_FALSE(editor->preSketchCamera);
}

TEST(EditorSketch, LeavingFacePickingOnlySetsTheMode) {
    Harness h;
    auto editor = h.make();
    editor->ribbonTab = RibbonTab::create;
    editor->mode = EditorMode::pickSketchFace();
    // Copied into a plain integer, so it keeps the value of before the call. An equal revision and
    // no timer afterwards show that neither a redraw nor a camera turn was started.
    const int64_t revision = editor->sceneRevision;
    editor->leaveSketch();
    EXPECT_EQ(editor->mode.get(), EditorMode::model());
    EXPECT_EQ(editor->ribbonTab.get(), RibbonTab::create);
    EXPECT_EQ(editor->sceneRevision.get(), revision);
    EXPECT_EQ(h.loop.timerCount(), 0u);
}

TEST(EditorSketch, TheSketchToWorkOn) {
    Harness h;
    auto sample = ExtrudedRectangle::make();
    const UUID later = sample.project.append(TolvaCore::Sketch{});
    const UUID rolledBack = sample.project.append(TolvaCore::Sketch{});
    // The features are the sample's sketch and extrusion, then the two new sketches. Keeping three
    // leaves only the last sketch rolled back.
    sample.project.rollback = 3;
    auto editor = h.make(sample.project);
    EXPECT_EQ(editor->currentSketchID(), later); // the last active sketch
    editor->mode = EditorMode::sketch(sample.sketch);
    // The selected step is not a sketch, so the open sketch is used. A selected sketch comes
    // before the open one, even when it is rolled back, as the next check shows.
    editor->selectedFeature = sample.extrude;
    EXPECT_EQ(editor->currentSketchID(), sample.sketch);
    editor->selectedFeature = rolledBack;
    EXPECT_EQ(editor->currentSketchID(), rolledBack);
    EXPECT_FALSE(h.make()->currentSketchID());
}

// A sketch used by a feature is hidden by default but drawn while selected. A choice made by hand
// overrides both: true shows it although it is used, false hides it although it is selected.
TEST(EditorSketch, AConsumedSketchIsHiddenUntilShown) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    EXPECT_EQ(editor->usedSketches(), std::set<UUID>{sample.sketch});
    EXPECT_FALSE(editor->isSketchVisible(sample.sketch));
    EXPECT_FALSE(editor->isSketchDrawn(sample.sketch));

    editor->selectedFeature = sample.sketch;
    EXPECT_TRUE(editor->isSketchDrawn(sample.sketch));

    editor->setSketchVisible(sample.sketch, true);
    EXPECT_EQ(editor->project->sketchVisibility, (std::map<UUID, bool>{{sample.sketch, true}}));
    EXPECT_TRUE(editor->isSketchVisible(sample.sketch));

    editor->setSketchVisible(sample.sketch, false);
    EXPECT_FALSE(editor->isSketchDrawn(sample.sketch)); // hidden by hand stays hidden when selected
}

TEST(EditorSketch, TheOpenCommandsDraftDrawsItsSketch) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    using namespace TolvaCore;
    // The sample's sketch is already used by its extrusion and would be hidden. Each of these
    // drafts refers to it in a different way, and each must bring it back into view.
    const FeatureOperation uses[] = {
        Extrude{sample.sketch, {{0, 0}}, {}, 5, false},
        Sweep{{ProfileRef{sample.sketch, {0, 0}}}},
        Pipe{CurveRef{sample.sketch, {}}},
    };
    for (const FeatureOperation& op : uses) {
        Command c;
        c.draft = Feature{UUID::random(), "Draft", false, op, std::nullopt};
        editor->command = c;
        EXPECT_TRUE(editor->isSketchDrawn(sample.sketch)) << int(op.kind());
    }
    Command profileless;
    // Names the sketch but takes no profile from it, so it does not count as using it.
    profileless.draft = Feature{UUID::random(), "Draft", false, Extrude{sample.sketch, {}, {}, 5, false}, {}};
    editor->command = profileless;
    EXPECT_FALSE(editor->isSketchDrawn(sample.sketch));
}

TEST(EditorSketch, ARevolveOfFacesOnlyDoesNotConsumeItsSketch) {
    Harness h;
    Project project;
    const UUID faces = project.append(TolvaCore::Sketch{});
    const UUID profiles = project.append(TolvaCore::Sketch{});
    TolvaCore::Revolve ofFaces;
    // Both revolves name a sketch, but this one turns only faces. What counts as use is the
    // profiles taken, not the reference alone.
    ofFaces.sketch = faces;
    ofFaces.faces = {TolvaCore::FaceRef{UUID::random(), 0}};
    TolvaCore::Revolve ofProfiles;
    ofProfiles.sketch = profiles;
    ofProfiles.profiles = {{1, 1}};
    project.append(ofFaces);
    project.append(ofProfiles);
    EXPECT_EQ(h.make(project)->usedSketches(), std::set<UUID>{profiles});
}

TEST(EditorSketch, HidingASketchDropsItsRegionsButNotItsCurves) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    const UUID other = UUID::random();
    // No run is applied here, so the made-up ids are not weeded out and only the hiding can change
    // the selection.
    editor->selection =
        Selection{Pick::region(sample.sketch, 0), Pick::curve(sample.sketch, other), Pick::region(other, 0)};
    editor->setSketchVisible(sample.sketch, false);
    EXPECT_EQ(editor->selection.get(), (Selection{Pick::curve(sample.sketch, other), Pick::region(other, 0)}));
}

TEST(EditorSketch, AllSketchesAreHiddenOrShownTogether) {
    Harness h;
    auto sample = ExtrudedRectangle::make();
    const UUID free = sample.project.append(TolvaCore::Sketch{});
    auto editor = h.make(sample.project);
    editor->setAllSketchesHidden(true);
    EXPECT_EQ(editor->project->sketchVisibility, (std::map<UUID, bool>{{sample.sketch, false}, {free, false}}));
    editor->setAllSketchesHidden(false);
    EXPECT_TRUE(editor->isSketchVisible(sample.sketch));
    // Hiding and showing are two edits, but the second folds into the run already requested by the
    // first.
    EXPECT_EQ(h.regen.waiting(), 1u);
}

TEST(EditorSketch, SelectionQueriesWalkInPickOrder) {
    Harness h;
    auto editor = h.make();
    const UUID b = UUID::random();
    EXPECT_FALSE(editor->firstSelectedFace());
    // The indices are picked in descending order, so a query that sorted them would return face 0
    // and edge 1 first.
    editor->selection = Selection{Pick::edge(b, 4), Pick::face(b, 2), Pick::edge(b, 1), Pick::face(b, 0)};
    EXPECT_EQ(editor->firstSelectedFace(), (Pick::Face{b, 2}));
    EXPECT_EQ(editor->selectedEdges(), (std::vector<Pick::Edge>{{b, 4}, {b, 1}}));
}

} // namespace
} // namespace Quarvel
