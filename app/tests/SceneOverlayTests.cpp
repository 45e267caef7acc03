// The lines drawn over everything for the open command: arrows, plane and axis previews, measured
// points, edges, split locks and gear handles.
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/commands/Gizmos.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/ViewSetup.h"
#include "app/viewport/Scene.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

const Palette light = Palette::make(false);
// One view point in the top view, mm.
constexpr double point = 0.2102113;
constexpr double near = 1e-3;

Float4 tint(Float4 c, float alpha) {
    c[3] = alpha;
    return c;
}

// Checks the place only; the fourth number of a segment's start holds its width, not a coordinate.
void expectAt(const Float4& actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual[0], expected.x, near) << what;
    EXPECT_NEAR(actual[1], expected.y, near) << what;
    EXPECT_NEAR(actual[2], expected.z, near) << what;
}

std::vector<float> widths(const std::vector<LineSegment>& lines) {
    std::vector<float> out;
    for (const LineSegment& l : lines) out.push_back(l.a[3]);
    return out;
}

TEST(Overlays, WithoutACommandOnlyASelectedOrHoveredOriginPlane) {
    TopView o;
    EXPECT_TRUE(Scene::overlaySegments(*o.editor, light).empty());
    const Pick xz = Pick::originPlane(StandardPlane::xz);
    o.editor->hover = xz;
    std::vector<LineSegment> lines = Scene::overlaySegments(*o.editor, light);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].color, light.plane);
    o.editor->selection = Selection{xz};
    // The plane is still hovered; the selection wins and gives the accent colour.
    lines = Scene::overlaySegments(*o.editor, light);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].color, light.accent);
    EXPECT_EQ(lines[0].a[3], 2);
    expectAt(lines[0].a, {-13.873, 0, -13.873}, "first corner");
    expectAt(lines[0].b, {13.873, 0, -13.873}, "second corner");
}

TEST(Overlays, PlanesOfferedToASketchThenItsPlane) {
    TopView o;
    Command sketch = commandOf(Kind::sketch);
    o.editor->command = sketch;
    o.editor->hover = Pick::originPlane(StandardPlane::yz);
    std::vector<LineSegment> lines = Scene::overlaySegments(*o.editor, light);
    // Four sides for each of the three planes, in the order xy, xz, yz. Index 8 therefore begins
    // the hovered yz square.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].color, tint(light.plane, 0.8f));
    EXPECT_EQ(lines[8].color, light.accent);
    EXPECT_EQ(lines[0].a[3], 1.5f);
    sketch.plane = PlaneRef::standard(StandardPlane::xy, 4);
    o.editor->command = sketch;
    lines = Scene::overlaySegments(*o.editor, light);
    // Three offered squares and the chosen one make 16. An arrow at 0 has no stem, which leaves
    // its handle, two head strokes and bar.
    ASSERT_EQ(lines.size(), 16u + 4); // and the offset's arrow, still at 0
    for (size_t i = 12; i < 16; ++i) {
        EXPECT_EQ(lines[i].a[3], 2);
        EXPECT_EQ(lines[i].color, light.accent);
        EXPECT_NEAR(lines[i].a[2], 4, near);
    }
}

TEST(Overlays, ArrowOfAMoveAlongX) {
    struct Case {
        double value;
        std::vector<std::pair<Vec3, Vec3>> expected; // stem, handle, head strokes, bar of the X arrow
    };
    // Apart from the stem the arrow is sized in view points: the handle is 56 points (11.771 mm),
    // the head strokes reach 14 back and 7.8 aside, and the bar 6 to each side. For a value of 20
    // the tip is at 20 + 11.771 = 31.771.
    const Case cases[] = {
        {20,
         {{{0, 0, 0}, {20, 0, 0}},
          {{20, 0, 0}, {31.771, 0, 0}},
          {{31.771, 0, 0}, {28.828, 1.640, 0}},
          {{31.771, 0, 0}, {28.828, -1.640, 0}},
          {{20, -1.261, 0}, {20, 1.261, 0}}}},
        // A negative value: the handle and head point back along -X.
        {-5,
         {{{0, 0, 0}, {-5, 0, 0}},
          {{-5, 0, 0}, {-16.771, 0, 0}},
          {{-16.771, 0, 0}, {-13.828, -1.640, 0}},
          {{-16.771, 0, 0}, {-13.828, 1.640, 0}},
          {{-5, 1.261, 0}, {-5, -1.261, 0}}}},
    };
    for (const Case& c : cases) {
        TopView o;
        o.open(commandOf(Kind::move, moveOf({c.value, 0, 0})));
        const std::vector<LineSegment> lines = Scene::overlaySegments(*o.editor, light);
        ASSERT_EQ(lines.size(), 13u); // the Y and Z arrows start at the value: no stems
        for (size_t i = 0; i < c.expected.size(); ++i) {
            expectAt(lines[i].a, c.expected[i].first, "segment " + std::to_string(i));
            expectAt(lines[i].b, c.expected[i].second, "segment " + std::to_string(i));
        }
        EXPECT_EQ(lines[0].color, tint(xAxisColor, 0.6f));
        EXPECT_EQ(lines[1].color, xAxisColor);
        EXPECT_EQ(widths(lines), (std::vector<float>{1.5f, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
    }
}

TEST(Overlays, AnArrowPointingAtTheEyeTakesTheCameraRightAsItsSide) {
    TopView o;
    // Seen from above, the Z arrow runs along the line of sight, so no side direction can be taken
    // from the two; the camera's right, +X here, stands in for it.
    o.open(commandOf(Kind::move, moveOf({20, 0, 0})));
    const std::vector<LineSegment> lines = Scene::overlaySegments(*o.editor, light);
    // The Z arrow: handle, two head strokes and the bar, at the tip (20, 0, 0).
    const LineSegment& bar = lines[12];
    expectAt(bar.a, {20 - 6 * point, 0, 0}, "bar start");
    expectAt(bar.b, {20 + 6 * point, 0, 0}, "bar end");
}

TEST(Overlays, TheDraggedArrowIsWider) {
    TopView o;
    o.open(commandOf(Kind::move, moveOf({20, 0, 0})));
    // Segments 0 to 4 belong to X, 5 to 8 to Y and 9 to 12 to Z, so dragging Y widens the middle
    // four from 4 to 5.
    o.editor->dragStart = DragStart{{0, 0}, 0, ValueKey::moveY};
    const std::vector<float> w = widths(Scene::overlaySegments(*o.editor, light));
    EXPECT_EQ(w, (std::vector<float>{1.5f, 4, 4, 4, 4, 5, 5, 5, 5, 4, 4, 4, 4}));
}

TEST(Overlays, MeasuredPointsAndTheLineBetweenTwo) {
    // Each point is a cross of three strokes. Two points add the line between them, 6 + 1 = 7;
    // with three there is no connecting line, so 9.
    for (const auto& [count, segments] : {std::pair{1u, 3u}, std::pair{2u, 7u}, std::pair{3u, 9u}}) {
        TopView o;
        Command measure = commandOf(Kind::measure);
        for (unsigned i = 0; i < count; ++i) measure.measured.push_back({{double(i) * 10, 0, 0}, UUID::random(), 0});
        o.editor->command = measure;
        const std::vector<LineSegment> lines = Scene::overlaySegments(*o.editor, light);
        ASSERT_EQ(lines.size(), segments) << count;
        EXPECT_NEAR(lines[0].b[0] - lines[0].a[0], 10 * point, near);
        EXPECT_EQ(lines[0].a[3], 2.5f);
        if (count == 2) expectAt(lines[6].b, {10, 0, 0}, "measured line");
    }
}

TEST(Overlays, AxesOfferedThenTheChosenOne) {
    TopView o;
    Command revolve = commandOf(Kind::revolve, Revolve{});
    // The active field decides what is drawn: while the axis is being picked the three axes are
    // offered, otherwise only the chosen one.
    revolve.activeField = Field::axis;
    o.editor->command = revolve;
    std::vector<LineSegment> lines = Scene::overlaySegments(*o.editor, light);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].color, (Float4{0.9f, 0.25f, 0.25f, 0.7f}));
    EXPECT_EQ(lines[2].color, (Float4{0.25f, 0.45f, 0.95f, 0.7f}));

    revolve.activeField = Field::profiles;
    revolve.draft->operation.get<Revolve>().axis = Revolve::Axis::world(1);
    // The editor has its own copy, so each change to `revolve` has to be assigned again.
    o.editor->command = revolve;
    EXPECT_TRUE(Scene::overlaySegments(*o.editor, light).empty()); // not picked yet
    // The draft can hold an axis before one is chosen; this flag tells the two apart.
    revolve.axisPicked = true;
    o.editor->command = revolve;
    lines = Scene::overlaySegments(*o.editor, light);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, light.accent);
    EXPECT_EQ(lines[0].a[3], 4);

    BodyPattern circular;
    circular.kind = BodyPattern::Kind::circular;
    o.editor->command = commandOf(Kind::pattern, circular); // shown whether picked or not
    lines = Scene::overlaySegments(*o.editor, light);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, light.accent);
}

// Two locks over one another: number 2 refused, number 3 sound.
SplitLayout twoLocks() {
    SplitLayout layout;
    layout.plane = TolvaKernel::Plane::xy();
    SplitLock bad;
    bad.number = 2;
    bad.centre = {0, 0, 0};
    bad.along = {2, 0, 0};
    bad.head = {0, 3, 0};
    bad.problem = "Too narrow";
    bad.outline = {{-1, 0, 0}, {-1, 3, 0}, {1, 3, 0}, {1, 0, 0}};
    // A copy on the same spot: the two differ in number and problem only, so any difference in
    // colour or width comes from those or the selection.
    SplitLock good = bad;
    good.number = 3;
    good.problem.reset();
    layout.locks = {bad, good};
    return layout;
}

// The overlay of an open split whose preview is `layout`, with lock `selected` chosen.
std::vector<LineSegment> lockOverlay(TopView& o, const SplitLayout& layout, int selected) {
    // The layout is captured by value, so the hook does not depend on the caller's temporary. It
    // has to be in place before the overlay is asked for.
    commandHooks().splitPreview = [layout](const Editor&) { return std::optional<SplitLayout>(layout); };
    Command split = commandOf(Kind::split);
    // A lock is chosen by its number, not by its place: 2 is the first lock in the list.
    split.selectedLock = selected;
    o.editor->command = split;
    return Scene::overlaySegments(*o.editor, light);
}

const Float4 problemRed{0.9f, 0.2f, 0.2f, 1};

TEST(Overlays, ASelectedLockWithAProblem) {
    TopView o;
    const std::vector<LineSegment> lines = lockOverlay(o, twoLocks(), 2);
    // A ring of 20 segments and a tick for each lock, and 3 outline segments for the refused one
    // only.
    ASSERT_EQ(lines.size(), 20u + 1 + 3 + 20 + 1);
    std::vector<float> expected(20, 3.5f);
    expected.push_back(4.5f);
    expected.insert(expected.end(), 3, 2);
    expected.insert(expected.end(), 20, 2);
    expected.push_back(3);
    EXPECT_EQ(widths(lines), expected);
    EXPECT_EQ(lines[0].color, problemRed);
    // The ring lies around `head` at (0, 3, 0) with a radius of 6 points, and the tick crosses
    // `centre` in the `along` direction.
    expectAt(lines[0].a, {6 * point, 3, 0}, "ring start");
    expectAt(lines[20].a, {-6 * point, 0, 0}, "tick");
    EXPECT_EQ(lines[21].color, problemRed);
    EXPECT_EQ(lines[24].color, light.hover); // a sound lock that is not selected
}

// The selected sound lock beside a refused one: its ring and tick in the accent and wider, no
// outline; the refused lock keeps its thin red marks and outline.
TEST(Overlays, ASelectedSoundLockBesideARefusedOne) {
    TopView o;
    const std::vector<LineSegment> lines = lockOverlay(o, twoLocks(), 3);
    ASSERT_EQ(lines.size(), 20u + 1 + 3 + 20 + 1);
    std::vector<float> expected(20, 2);
    expected.push_back(3);
    expected.insert(expected.end(), 3, 2);
    expected.insert(expected.end(), 20, 3.5f);
    expected.push_back(4.5f);
    EXPECT_EQ(widths(lines), expected);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].color, i < 24 ? problemRed : light.accent) << i;
}

TEST(Overlays, GearHandlesAndTheSelectedShaft) {
    TopView o;
    GearSystem gears;
    gears.width = 6;
    gears.layerGap = 0.6;
    gears.module = 2;
    GearLayout layout;
    layout.shafts = {{{0, 0}}, {{40, 0}}};
    // Both gears sit on shaft 0, on layers 1 and 2 with 20 and 30 teeth; shaft 1 carries none.
    layout.gears = {{0, 1, 20}, {0, 2, 30}};
    commandHooks().gearCenters = [](const Editor&) {
        return std::vector<std::pair<GearDrag, Vec3>>{{GearDrag{GearDrag::Input{}}, {0, 0, 0}},
                                                      {GearDrag{GearDrag::Output{0}}, {40, 0, 0}}};
    };
    commandHooks().gearLayout = [&](const Editor&) { return std::optional<GearLayout>(layout); };
    o.editor->command = commandOf(Kind::gearSystem, gears);
    o.editor->gearDrag = GearDrag{GearDrag::Output{0}};
    std::vector<LineSegment> lines = Scene::overlaySegments(*o.editor, light);
    // Each handle is two rings of 24 segments, so the second handle starts at 48. It is the
    // dragged one, and its first ring has a radius of 7 points against the input's 5.
    ASSERT_EQ(lines.size(), 4u * 24);
    EXPECT_EQ(lines[0].color, light.accent);
    expectAt(lines[0].a, {5 * point, 0, 0.2}, "input ring");
    EXPECT_EQ(lines[48].color, (Float4{0.95f, 0.55f, 0.2f, 1}));
    expectAt(lines[48].a, {40 + 7 * point, 0, 0.2}, "dragged output ring");
    EXPECT_EQ(lines[48].a[3], 3);

    struct Case {
        int shaft;
        Vec3 start; // first point of the shaft's ring
    };
    // Shaft 0: gears on layers 1 and 2, the larger of 32 mm radius; shaft 1 has none.
    for (const Case c : {Case{0, {32 + 1.5 * point, 0, 6.6 + 6 + 0.3}}, Case{1, {40 + 5 + 1.5 * point, 0, 6.3}}}) {
        // The ring lies 0.3 above the shaft's highest gear and 1.5 points outside its largest.
        // Layer 2 starts at 6 + 0.6 = 6.6 and ends at 12.6, giving 12.9; the radius is 30 teeth
        // times 2 / 2 plus one module, 32. A shaft without gears gets a radius of 5 and the top of
        // layer 1, 6.
        o.editor->selectedShaft = c.shaft;
        lines = Scene::overlaySegments(*o.editor, light);
        ASSERT_EQ(lines.size(), 5u * 24);
        expectAt(lines[96].a, c.start, "shaft " + std::to_string(c.shaft));
        EXPECT_EQ(lines[96].a[3], 2.5f);
    }
}

TEST(Overlays, EdgesOfAFilletWhileEdgesArePicked) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    TopView o(r.project);
    const UUID body = o.editor->result->bodies.at(0).id;
    // Edges 0 and 1 are already chosen; the edge hovered below, 3, is not among them.
    Command fillet = commandOf(Kind::fillet, FeatureOperation::fillet({body, {0, 1}, 2}));
    o.editor->command = fillet;
    o.editor->hover = Pick::edge(body, 3);
    const std::vector<LineSegment> lines = Scene::overlaySegments(*o.editor, light);
    ASSERT_FALSE(lines.empty());
    // Only the ends are checked, as the number of segments per edge is not fixed here: chosen
    // edges come first and the hovered edge last.
    EXPECT_EQ(lines.front().color, light.accent);
    EXPECT_EQ(lines.front().a[3], 3.5f);
    EXPECT_EQ(lines.back().color, light.hover);
    EXPECT_EQ(lines.back().a[3], 3);
}

} // namespace
} // namespace Quarvel
