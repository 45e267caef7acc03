/*
 * Checks what clicks, drags and the delete key do to a split along curves in the viewport. Most
 * tests set a layout of cut edges and locks by hand, turn model points into view points, and pass
 * these to the picking functions or to ViewportInput. The results are read from the draft, where a
 * lock is changed by an override that names its edge and its place from 0 to 1 along it. Reach is
 * measured in view points, so offsets in the model are scaled by mm() to hold at any zoom.
 */
#include <gtest/gtest.h>

#include "app/features/SplitCommand.h"
#include "app/features/SplitPicking.h"
#include "app/tests/SplitFixtures.h"
#include "app/viewport/ViewportInput.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using Change = Split::LockOverride::Change;

// One cut edge along y = -15 mm with lock 1 at its middle, whose head stands 20 view points to the
// right of its centre.
SplitLayout oneLock(SplitView& s) {
    // The edge runs from x = -20 to 20, so x = 0 is place 0.5. It lies off the sketch's curves,
    // which are at y = 0 and y = 30.
    const Vec3 centre{0, -15, 0};
    return {{}, {{{-20, -15, 0}, {20, -15, 0}}}, {lockAt(1, 0, 0.5, centre, centre + Vec3{20 * s.mm(), 0, 0})}};
}

TEST(SplitPicking, AClickNearALockSelectsItAndOnItsHeadFlipsIt) {
    struct Case {
        const char* what;
        Vec2 fromCentre;
        bool flips;
    };
    // The second case shows that a head is hit from 11 points away. The first is also 11 from the
    // head but only 9 from the centre, and there the centre wins, so the lock is selected without
    // a flip.
    const Case cases[] = {
        {"9 from the centre, 11 from the head", {9, 0}, false},
        {"11 from the head, over 10 from the centre", {20, 11}, true},
        {"on the head", {20, 0}, true},
    };
    for (const Case& c : cases) {
        SplitView s;
        const SplitLayout layout = oneLock(s);
        s.show(layout);
        EXPECT_TRUE(pickForSplit(s.editor(), false, s.at(layout.locks[0].centre) + c.fromCentre)) << c.what;
        EXPECT_EQ(s.editor().command.get()->selectedLock, 1) << c.what;
        // A flip is stored under the lock's edge and place, 0 and 0.5, not under its number.
        const std::vector<Split::LockOverride> flipped{{0, 0.5, Change::flip()}};
        EXPECT_EQ(s.split().overrides, c.flips ? flipped : std::vector<Split::LockOverride>{}) << c.what;
    }
}

TEST(SplitPicking, TheNearerOfTwoHeadsIsHitAndTheEarlierOnATie) {
    SplitView s;
    SplitLayout layout = oneLock(s);
    const Vec3 head = layout.locks[0].head;
    // The second head stands 6 points to the right of the first. A click 4 to the right is 4 from
    // one and 2 from the other, so lock 2 is hit; at 3 both are equally far and the earlier lock
    // wins.
    layout.locks.push_back(lockAt(2, 0, 0.8, {0, -40, 0}, head + Vec3{6 * s.mm(), 0, 0}));
    s.show(layout);
    EXPECT_EQ(splitLockHit(s.editor(), s.at(head) + Vec2{4, 0})->lock.number, 2);
    EXPECT_EQ(splitLockHit(s.editor(), s.at(head) + Vec2{3, 0})->lock.number, 1);
    // 12 points from the first head and about 13.4 from the second is out of reach of both.
    EXPECT_FALSE(splitLockHit(s.editor(), s.at(head) + Vec2{0, 12}));
}

TEST(SplitPicking, AClickOnAChosenCurveNearTheCutAddsALock) {
    struct Case {
        double pointsAway;
        Split::Lock lock;
        bool adds;
    };
    const Case cases[] = {
        {7, Split::Lock::jigsaw, true}, {8, Split::Lock::jigsaw, false}, {7, Split::Lock::none, false}};
    for (const Case& c : cases) {
        SplitView s(c.lock);
        // The cut is moved away from the curve while the click stays on the curve, so only the
        // distance to the cut varies: 7 points is near enough, 8 is not.
        const double y = c.pointsAway * s.mm();
        s.show({{}, {{{-20, y, 0}, {20, y, 0}}}, {}});
        // The click is taken even when no lock is added, and it leaves the chosen curves as they
        // were.
        EXPECT_TRUE(pickForSplit(s.editor(), false, s.at({10, 0, 0}))) << c.pointsAway;
        // x = 10 on an edge from -20 to 20 is (10 + 20) / 40 = 0.75.
        const std::vector<Split::LockOverride> added{{0, 0.75, Change::add()}};
        EXPECT_EQ(s.split().overrides, c.adds ? added : std::vector<Split::LockOverride>{}) << c.pointsAway;
        EXPECT_EQ(s.split().curves, (CurveRef{s.sketch, {s.left, s.right}}));
    }
}

TEST(SplitPicking, CurveClicksChooseChainsAndShiftClicksSingleCurves) {
    struct Case {
        const char* what;
        bool extend;
        bool onApart;
        // A function of the view, because the ids of the curves exist only once the view of that
        // case is made.
        std::vector<UUID> (*curves)(const SplitView&);
        bool keepsOverrides;
    };
    const Case cases[] = {
        {"shift on a chosen curve removes it", true, false, [](const SplitView& s) { return std::vector{s.left}; },
         false},
        {"shift on another curve appends it", true, true,
         [](const SplitView& s) {
             return std::vector{s.left, s.right, s.apart};
         },
         false},
        {"a click on another curve takes its chain", false, true,
         [](const SplitView& s) { return std::vector{s.apart}; }, false},
    };
    for (const Case& c : cases) {
        SplitView s;
        // With no cut edges shown, a click on a chosen curve cannot add a lock and goes on to the
        // choice of curves.
        s.show({{}, {}, {}});
        // An override to lose: it refers to an edge by index, and other curves give other edges.
        addSplitLock(s.editor(), 0, 0.3);
        // The points lie on the line apart and on the right line, so a shift click on the latter
        // leaves only the left one.
        const Vec3 on = c.onApart ? Vec3{10, 30, 0} : Vec3{10, 0, 0};
        EXPECT_TRUE(pickForSplit(s.editor(), c.extend, s.at(on))) << c.what;
        EXPECT_EQ(s.split().curves, (CurveRef{s.sketch, c.curves(s)})) << c.what;
        EXPECT_EQ(s.split().overrides.size(), c.keepsOverrides ? 1u : 0u) << c.what;
    }
}

TEST(SplitPicking, InWholeSketchModeAShiftClickKeepsCurvesAndOverrides) {
    SplitView s;
    setSplitMode(s.editor(), Split::Mode::wholeSketch);
    s.show({{}, {}, {}});
    addSplitLock(s.editor(), 0, 0.3);
    EXPECT_TRUE(pickForSplit(s.editor(), true, s.at({10, 30, 0})));
    // The empty list already means the whole sketch. Appending the clicked line would narrow the
    // split to that line alone.
    EXPECT_EQ(s.split().curves, (CurveRef{s.sketch, {}}));
    EXPECT_EQ(s.split().overrides.size(), 1u);
}

TEST(SplitPicking, ChainsStopAtConstructionGapsAndClosedCurves) {
    auto a = line({-20, 0}, {0, 0}), b = line({0, 0}, {20, 0}), c = line({20, 0}, {20, 10});
    auto helper = line({20, 10}, {30, 10});
    // This line bridges c and beyond, but a construction line does not carry a chain, so beyond
    // stays on its own.
    helper.construction = true;
    auto beyond = line({30, 10}, {40, 10});
    // Starts 2e-6 from the end of c, which is too far to count as joined.
    auto gapped = line({20, 10 + 2e-6}, {10, 20});
    // Ends 5e-7 from the start of a, which is near enough to count as joined.
    auto touching = line({-20, 5e-7}, {-30, 0});
    // A closed curve has no ends to join, so the circle is a chain by itself although it crosses a
    // and b.
    auto ring = circle({0, 0}, 5);
    Project project;
    const UUID sketch = project.append(
        sketchOn(PlaneRef::standard(StandardPlane::xy), {a, b, c, helper, beyond, gapped, touching, ring}));
    CommandHarness h;
    auto editor = h.open(project);
    struct Case {
        const char* what;
        UUID clicked;
        std::vector<UUID> chain;
    };
    // The clicked curve comes first and the lines on both its sides follow: from b these are a and
    // c, and then touching, which is reached only through a.
    const Case cases[] = {
        {"open lines in the order they join", a.id, {a.id, b.id, c.id, touching.id}},
        {"beyond a construction line", beyond.id, {beyond.id}},
        {"a circle", ring.id, {ring.id}},
        {"from the middle", b.id, {b.id, a.id, c.id, touching.id}},
    };
    for (const Case& k : cases) EXPECT_EQ(splitCurveChain(*editor, k.clicked, sketch), k.chain) << k.what;
    // With an id that is no sketch of the project there is nothing to follow, so the clicked curve
    // comes back alone.
    EXPECT_EQ(splitCurveChain(*editor, b.id, UUID::random()), std::vector{b.id});
}

TEST(SplitPicking, OnlyTheCutOfACurveSplitTakesClicks) {
    struct Case {
        const char* what;
        void (*change)(Command&);
    };
    const Case cases[] = {
        {"plane mode", [](Command& c) { c.draft->operation.get<Split>().mode = Split::Mode::plane; }},
        {"no body", [](Command& c) { c.draft->operation.get<Split>().body = std::nullopt; }},
        {"picking the body", [](Command& c) { c.activeField = Field::bodies; }},
    };
    for (const Case& c : cases) {
        SplitView s;
        // Each case breaks one condition of a split that otherwise takes the click. False leaves
        // the click to other handling.
        s.editor().command.modify([&](std::optional<Command>& open) { c.change(*open); });
        EXPECT_FALSE(pickForSplit(s.editor(), false, s.at({10, 0, 0}))) << c.what;
    }
}

TEST(SplitPicking, ADraggedLockStaysOnItsOwnEdge) {
    SplitView s;
    s.show({{}, {{{-20, 0, 0}, {20, 0, 0}}, {{-20, 30, 0}, {20, 30, 0}}}, {}});
    // The point is 60 mm from the first edge and 90 mm from the second, so a search over both
    // edges would give the first.
    const Vec2 nearFirst = s.at({10, -60, 0});
    // Index 1 keeps the search to the second edge, and false lifts the limit on distance, so a
    // drag goes on far from the cut. The place is (10 + 20) / 40 = 0.75.
    const auto place = splitCutHit(s.editor(), 1, false, nearFirst);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->first, 1);
    EXPECT_NEAR(place->second, 0.75, 1e-9);
    // With the limit on, the same point is too far away.
    EXPECT_FALSE(splitCutHit(s.editor(), 1, true, nearFirst));
}

TEST(SplitPicking, NothingIsHitWhileThePiecesAreShownApart) {
    SplitView s;
    const SplitLayout layout = oneLock(s);
    s.show(layout);
    s.editor().command.modify([](std::optional<Command>& c) { c->showApart = true; });
    EXPECT_FALSE(splitLockHit(s.editor(), s.at(layout.locks[0].centre)));
    EXPECT_FALSE(splitCutHit(s.editor(), 0, true, s.at({0, -15, 0})));
    // The click is still taken, so it does not fall through to other picking, but it changes
    // nothing.
    EXPECT_TRUE(pickForSplit(s.editor(), false, s.at({10, 0, 0})));
    EXPECT_EQ(s.split().curves, (CurveRef{s.sketch, {s.left, s.right}}));
}

// The split with its one lock shown, and the viewport's input.
struct OneLockInView {
    // Must stay the first member: members are initialised in the order they are declared, and both
    // the layout and the input are made from this view.
    SplitView s;
    SplitLayout layout = oneLock(s);
    ViewportInput input{s.editor()};
    OneLockInView() { s.show(layout); }
    Vec2 centre() { return s.at(layout.locks[0].centre); }
};

TEST(SplitPicking, APressOnALockCentreDragsItAlongItsEdge) {
    OneLockInView v;
    // Binds by reference and by position, so the names follow the order of the members.
    auto& [s, layout, input] = v;
    const Vec2 centre = v.centre();
    input.pressed(centre);
    // The press selects the lock and starts the drag, but no override is written until the pointer
    // moves.
    EXPECT_EQ(s.editor().lockDrag.get(), (LockDrag{0, 0}));
    EXPECT_TRUE(s.split().overrides.empty());
    EXPECT_EQ(s.editor().command.get()->selectedLock, 1);

    // Well off the edge on purpose: only the place along it counts, (4 + 20) / 40 = 0.6.
    const Vec2 to = s.at({4, -40, 0});
    input.dragged(to, to - centre, {});
    const std::vector<Split::LockOverride> moved{{0, 0.5, Change::move(0.6)}};
    EXPECT_EQ(s.split().overrides, moved);
    // Moving straight across the edge changes neither the stored place nor the camera, since the
    // drag belongs to the lock.
    input.dragged(to + Vec2{0, 5}, {0, 5}, {});
    EXPECT_EQ(s.split().overrides, moved);
    EXPECT_EQ(s.editor().camera->rotation, Quat::identity());
    input.released(to, {});
    EXPECT_EQ(s.editor().lockDrag.get(), std::nullopt);
}

TEST(SplitPicking, AClickOnALockCentreOnlySelectsIt) {
    OneLockInView v;
    auto& [s, layout, input] = v;
    input.pressed(v.centre());
    // Released without a drag in between, so the lock stays where it is and no override is stored.
    input.released(v.centre(), {});
    EXPECT_TRUE(s.split().overrides.empty());
    EXPECT_EQ(s.editor().command.get()->selectedLock, 1);
    EXPECT_EQ(s.editor().lockDrag.get(), std::nullopt);
}

TEST(SplitPicking, DeleteRemovesTheSelectedLockBeforeTheSelection) {
    OneLockInView v;
    auto& [s, layout, input] = v;
    s.editor().command.modify([](std::optional<Command>& c) { c->selectedLock = 1; });
    EXPECT_TRUE(input.keyPressed(ViewportInput::Key::erase, ""));
    EXPECT_EQ(s.split().overrides, (std::vector<Split::LockOverride>{{0, 0.5, Change::remove()}}));
    EXPECT_EQ(s.editor().command.get()->selectedLock, std::nullopt);

    // No lock is selected any more. The key is still taken, but it adds no second override.
    EXPECT_TRUE(input.keyPressed(ViewportInput::Key::erase, ""));
    EXPECT_EQ(s.split().overrides.size(), 1u);
}

} // namespace
} // namespace Quarvel
