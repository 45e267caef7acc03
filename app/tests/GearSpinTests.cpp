/*
 * Checks the animation that turns a gear system's bodies: its start, speed, pause and end, and the
 * matrices the scene draws with. Time comes from the harness's loop, which the tests advance by
 * hand, so turns can be worked out beforehand as seconds times rpm divided by 60. The spin is one
 * state on the editor that names a feature, a speed and, while paused, the seconds it stood at. A
 * timer raises the scene revision frame by frame while the spin runs, and the transforms follow
 * from the current turns while the body meshes stay as built.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/features/FeatureHooks.h"
#include "app/features/GearCommand.h"
#include "app/features/GearSpin.h"
#include "app/panels/FeatureSummary.h"
#include "app/tests/CommandFixtures.h"
#include "app/viewport/Scene.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using namespace std::chrono_literals;

struct SpinningGears {
    CommandHarness h;
    std::shared_ptr<Editor> editor;
    SpinningGears() : editor(h.open()) {
        installFeatureHooks(commandHooks());
        startGearSystem(*editor);
        h.finishRegeneration();
    }
    // Needs an open command; after commitCommand the tests take the step's id from selectedFeature
    // instead.
    const UUID& draft() const { return editor->command.get()->draft->id; }
    // Needs a spin to exist, running or paused.
    const GearSpin& spin() const { return *editor->gearSpin.get(); }
};

TEST(GearSpin, AFirstSpinRunsAtTenAndAnotherKeepsTheSpeed) {
    SpinningGears s;
    toggleGearSpin(*s.editor);
    EXPECT_EQ(s.spin().feature, s.draft());
    EXPECT_EQ(s.spin().rpm, 10);
    EXPECT_FALSE(s.spin().paused);
    // The speed outlives this first spin: the second one is toggled for another feature and takes
    // 25, not the starting 10.
    setGearSpinRPM(*s.editor, 25);
    s.editor->commitCommand();
    s.h.finishRegeneration();
    const UUID first = *s.editor->selectedFeature.get();
    startGearSystem(*s.editor);
    s.h.finishRegeneration();
    toggleGearSpin(*s.editor);
    EXPECT_EQ(s.spin().feature, s.draft());
    EXPECT_NE(s.spin().feature, first);
    EXPECT_EQ(s.spin().rpm, 25);
}

TEST(GearSpin, TheInspectorsPlayAndPauseTurnTheStepShown) {
    SpinningGears s;
    s.editor->commitCommand();
    s.h.finishRegeneration();
    const UUID step = *s.editor->selectedFeature.get();
    // The summary is fetched again for each press, as its title changes with the state of the
    // spin. An ASSERT in here leaves just the lambda, so the test goes on after a failed press and
    // has to check gearSpin itself before it calls spin().
    const auto press = [&](const std::string& title) {
        const auto summary = featureSummary(*s.editor, step);
        ASSERT_TRUE(summary);
        ASSERT_FALSE(summary->spin.empty());
        ASSERT_EQ(summary->spin[0].title, title);
        summary->spin[0].press();
    };
    press("Play");
    ASSERT_TRUE(s.editor->gearSpin.get());
    EXPECT_EQ(s.spin().feature, step);
    EXPECT_FALSE(s.spin().paused);
    press("Pause");
    EXPECT_TRUE(s.spin().paused);
}

TEST(GearSpin, TheSpeedKeepsToItsRange) {
    SpinningGears s;
    toggleGearSpin(*s.editor);
    for (const auto& [typed, kept] : {std::pair{0.0, 0.1}, {1000.0, 600.0}}) {
        setGearSpinRPM(*s.editor, typed);
        EXPECT_EQ(s.spin().rpm, kept) << typed;
    }
    // NaN compares false with both limits, so clamping alone would not catch it; the last speed,
    // 600, has to stay.
    setGearSpinRPM(*s.editor, NAN);
    EXPECT_EQ(s.spin().rpm, 600);
}

TEST(GearSpin, ASpeedChangeMovesNoGear) {
    for (const bool paused : {true, false}) {
        SpinningGears s;
        toggleGearSpin(*s.editor);
        s.h.loop.advance(2300ms);
        if (paused) toggleGearSpin(*s.editor);
        // 2.3 s at 10 rpm is 0.383 turns. At 37 rpm the same time would give 1.418, so the speed
        // change must rescale the spin's time to about 0.62 s, whether it runs or stands paused.
        const double turns = gearSpinTurns(*s.editor);
        setGearSpinRPM(*s.editor, 37);
        EXPECT_NEAR(gearSpinTurns(*s.editor), turns, 1e-9) << paused;
        EXPECT_EQ(s.spin().paused.has_value(), paused);
    }
}

TEST(GearSpin, TurnsFollowTheLoopsClock) {
    SpinningGears s;
    toggleGearSpin(*s.editor);
    s.h.loop.advance(4500ms);
    // 4.5 s × 10 / 60 = 0.75 turns.
    EXPECT_NEAR(gearSpinTurns(*s.editor), 0.75, 1e-9);
    // Setting the turns also pauses: a quarter turn at 10 rpm is 1.5 s, and the second that
    // follows changes nothing.
    setGearSpinTurns(*s.editor, 0.25);
    EXPECT_NEAR(*s.spin().paused, 1.5, 1e-12);
    s.h.loop.advance(1s);
    EXPECT_NEAR(gearSpinTurns(*s.editor), 0.25, 1e-12);
    toggleGearSpin(*s.editor); // resumes from where it stood
    // Another 1.5 s adds a quarter turn to the 0.25 it stood at.
    s.h.loop.advance(1500ms);
    EXPECT_NEAR(gearSpinTurns(*s.editor), 0.5, 1e-9);
}

TEST(GearSpin, TheRunningSpinRedrawsEveryFrameAndAPausedOneDoesNot) {
    SpinningGears s;
    toggleGearSpin(*s.editor);
    int64_t revision = s.editor->sceneRevision.get();
    // 160 ms holds ten frames of 16 ms, each raising the revision by one.
    s.h.loop.advance(160ms);
    EXPECT_EQ(s.editor->sceneRevision.get() - revision, 10);
    pauseGearSpin(*s.editor);
    // Read again after the pause, so that a redraw caused by pausing itself is not counted.
    revision = s.editor->sceneRevision.get();
    s.h.loop.advance(160ms);
    EXPECT_EQ(s.editor->sceneRevision.get(), revision);
    // A timer stays on the loop during the pause, although it asks for no redraws.
    EXPECT_EQ(s.h.loop.timerCount(), 1u);
}

// The spin's transform of one body this frame, none when it has none.
std::optional<std::array<float, 16>> turnOf(const Editor& editor, const UUID& body) {
    // The transforms live in this local map, so the matrix is handed back as a copy.
    const GearSpinTransforms spins = gearSpinTransforms(editor);
    const auto found = spins.find(body);
    return found == spins.end() ? std::nullopt : std::optional(found->second);
}

// Turns (1, 0) about the z axis through the shaft by the matrix, by columns.
double turnedDegrees(const std::array<float, 16>& m, Vec2 centre) {
    // A point 1 mm to the right of the shaft starts at angle 0, so its angle after the matrix is
    // the turn itself. The shift sits in elements 12 to 14, and the result wraps at 180 degrees.
    const Vec3 p{centre.x + 1, centre.y, 0};
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] - centre.x;
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] - centre.y;
    return std::atan2(y, x) * 180 / M_PI;
}

TEST(GearSpin, TheInputGearTurnsSixtyDegreesASecondAtTenRPMTheWayItIsSet) {
    // 10 rpm is 10 × 360 / 60 = 60 degrees a second, counted negative when clockwise.
    for (const auto& [turn, degrees] :
         {std::pair{GearSystem::Turn::clockwise, -60.0}, {GearSystem::Turn::counter, 60.0}}) {
        SpinningGears s;
        updateGearSystem(*s.editor, [&](GearSystem& g) {
            g.input.turn = turn;
            // Off the origin, so that a matrix turning about the origin instead of the shaft would
            // fail.
            g.input.position = {7, -3};
        });
        // The layout read next has to include the moved input.
        s.h.finishRegeneration();
        const GearLayout layout = *gearLayout(*s.editor);
        const int gear = *layout.inputGear();
        const int shaft = layout.gears[size_t(gear)].shaft;
        // With a ratio of 1 the expected angle needs no gearing factor.
        ASSERT_EQ(layout.motion()[size_t(gear)]->ratio, 1);
        toggleGearSpin(*s.editor);
        s.h.loop.advance(1s);
        // Transforms are keyed by the id of the shaft's part; the draft's own id has none, as
        // checked below.
        const auto m = turnOf(*s.editor, GearSystem::partID(shaft, s.draft()));
        ASSERT_TRUE(m);
        EXPECT_NEAR(turnedDegrees(*m, layout.shafts[size_t(shaft)].position), degrees, 1e-3);
        // The shaft's centre stays.
        EXPECT_NEAR((*m)[12] + (*m)[0] * 7 + (*m)[4] * -3, 7, 1e-4);
        EXPECT_NEAR((*m)[13] + (*m)[1] * 7 + (*m)[5] * -3, -3, 1e-4);
        EXPECT_FALSE(turnOf(*s.editor, s.draft()));
        EXPECT_FALSE(turnOf(*s.editor, UUID::random()));
    }
}

TEST(GearSpin, TheSceneTurnsTheSpinningBodiesAndTheirEdgesOnly) {
    SpinningGears s;
    // One list of bodies serves both calls, so a difference between the segments comes from the
    // spin.
    const std::vector<BodyResult> bodies = s.editor->visibleBodies();
    const Palette palette = Palette::make(false);
    const std::vector<LineSegment> still =
        Scene::edgeSegments(bodies, *s.editor, gearSpinTransforms(*s.editor), palette);
    toggleGearSpin(*s.editor);
    s.h.loop.advance(1s);
    const std::vector<LineSegment> turned =
        Scene::edgeSegments(bodies, *s.editor, gearSpinTransforms(*s.editor), palette);
    ASSERT_EQ(still.size(), turned.size());
    // Runs on across the bodies and their edges, in the order edgeSegments writes them. A polyline
    // of n points gives n - 1 segments, hence the inner loop from 1.
    size_t at = 0;
    int moved = 0;
    for (const BodyResult& body : bodies) {
        const auto m = turnOf(*s.editor, body.id);
        EXPECT_EQ(Scene::bodyModel(gearSpinTransforms(*s.editor), body.id),
                  m.value_or(std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
        for (int e = 0; e < body.mesh->edgeCount(); ++e)
            for (size_t i = 1; i < body.mesh->edgePolyline(e).size(); ++i, ++at) {
                const Float4 p = still[at].a, q = turned[at].a;
                Float4 expected = p;
                if (m) {
                    const auto& k = *m;
                    // The matrix acts on the three coordinates; the fourth component must come
                    // through unchanged.
                    expected = {k[0] * p[0] + k[4] * p[1] + k[8] * p[2] + k[12],
                                k[1] * p[0] + k[5] * p[1] + k[9] * p[2] + k[13],
                                k[2] * p[0] + k[6] * p[1] + k[10] * p[2] + k[14], p[3]};
                    ++moved;
                }
                for (int c = 0; c < 4; ++c) EXPECT_NEAR(q[size_t(c)], expected[size_t(c)], 1e-3);
            }
    }
    // Without a turned segment the comparisons above would prove nothing about the spin, and the
    // count after this shows that no segment was left uncompared.
    EXPECT_GT(moved, 0);
    EXPECT_EQ(at, turned.size());
}

TEST(GearSpin, DeletingTheSpinningStepEndsTheSpinWithinOneFrame) {
    SpinningGears s;
    s.editor->commitCommand();
    s.h.finishRegeneration();
    const UUID step = *s.editor->selectedFeature.get();
    toggleGearSpin(*s.editor);
    ASSERT_EQ(s.spin().feature, step);
    s.editor->deleteFeature(step);
    // The check comes after one 16 ms frame, by which time the spin, its task and its timer must
    // be gone.
    s.h.loop.advance(16ms);
    EXPECT_FALSE(s.editor->gearSpin.get());
    EXPECT_FALSE(s.editor->spinTask);
    EXPECT_EQ(s.h.loop.timerCount(), 0u);
}

TEST(GearSpin, TheSpinEndsWithItsEditor) {
    SpinningGears s;
    toggleGearSpin(*s.editor);
    // Drops the fixture's hold on the editor, so spin() and draft() must not be called after this.
    // The loop lives on in the harness, and 100 ms would run six more frames if the timer were
    // still there.
    s.editor.reset();
    s.h.loop.advance(100ms);
    EXPECT_EQ(s.h.loop.timerCount(), 0u);
}

} // namespace
} // namespace Quarvel
