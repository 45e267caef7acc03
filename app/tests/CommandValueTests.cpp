/*
 * Checks how an open command changes when a value is typed, a setter is called or a pick is
 * cleared, and how plane references and curve paths turn into points and planes. A test puts a
 * prepared command in place with begin and commandOf, or gets one from a begin function. It then
 * calls the function under test and compares the draft or the command's own fields. Where it
 * matters how much work a change causes, the tests also compare counts of evaluations, scene
 * revisions or announcements taken before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/commands/CommandStarts.h"
#include "app/commands/DraftSetters.h"
#include "app/commands/PlaneResolution.h"
#include "app/commands/TypedValues.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// Used as input and not as an expected value, since NaN compares unequal even to itself.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Primitive coil(double pitch) {
    return Primitive{{Primitive::Kind::Coil{10, pitch, 4, 1.5}}, PlaneRef::standard(StandardPlane::xy)};
}

// An editor in a sketch of one 20 mm line along x, the line selected and a pattern of it open.
std::shared_ptr<Editor> patternOfALine(CommandHarness& h, SketchPattern::Kind kind) {
    Project project;
    const SketchEntity edge = line({0, 0}, {20, 0});
    const UUID sketch = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {edge}));
    auto editor = h.open(project);
    // The order matters: a pattern opens nothing outside a sketch, and it reads the selection at
    // the moment it starts.
    editor->enterSketch(sketch);
    editor->selection = Selection{Pick::sketchEntity(edge.id)};
    beginSketchPattern(*editor, kind);
    return editor;
}

TEST(TypedValues, EachKeyIsBoundedByItsRule) {
    Hole counterbore;
    counterbore.counterDiameter = 6;
    counterbore.fastener = Fastener::make(Fastener::Kind::screw);
    // `draft` is the record before typing and `expected` the whole record after it, so a key that
    // touches a second field by mistake fails too.
    struct Case {
        FeatureOperation draft;
        K key;
        double value;
        FeatureOperation expected;
    };
    // Typing 8 into a hole whose counterDiameter is 6 lifts that to 8 as well, so the pocket is
    // not narrower than the hole. The screw is dropped, as a typed diameter is no longer the
    // screw's own.
    Hole wider = counterbore;
    wider.diameter = 8;
    wider.counterDiameter = 8;
    wider.fastener = std::nullopt;
    // Coil height is not stored but turned into turns: 30 over a pitch of 4 gives 7.5. The sign of
    // the pitch does not count, so −4 gives 7.5 too. A height of 0.5 would be 0.125 turns and is
    // held at 0.25.
    const auto turns = [](double pitch, double t) {
        Primitive p = coil(pitch);
        std::get<Primitive::Kind::Coil>(p.kind.value).turns = t;
        return p;
    };
    Split bigLocks;
    bigLocks.size = 40;
    // Three outcomes occur. A value is limited, as −500 degrees becomes −360; it is converted, as
    // a diameter of 10 becomes radius 5 and an emboss depth of −2 becomes 2; or it is ignored, as
    // a box width typed into a cylinder. Infinity follows from the limits: a count stops at its
    // upper bound of 100, while a pipe diameter has no upper bound to stop it and keeps its old
    // value.
    const Case cases[] = {
        {coil(4), K::coilHeight, 30, turns(4, 7.5)},
        {coil(-4), K::coilHeight, 30, turns(-4, 7.5)},
        {coil(4), K::coilHeight, 0.5, turns(4, 0.25)},
        {Revolve{}, K::revolveAngle, -500, Revolve{{}, {}, {}, {}, -360}},
        {counterbore, K::holeDiameter, 8, wider},
        {Scale{}, K::scaleFactor, -1, Scale{{}, {0.001, 0.001, 0.001}}},
        {Emboss{}, K::embossDepth, -2, Emboss{{}, 2}},
        {Emboss{}, K::embossDepth, 0.01, Emboss{{}, 0.05}},
        {Primitive{{Primitive::Kind::Cylinder{1, 20}}}, K::diameter, 10, Primitive{{Primitive::Kind::Cylinder{5, 20}}}},
        {Primitive{{Primitive::Kind::Torus{15, 4}}}, K::diameter, 10, Primitive{{Primitive::Kind::Torus{15, 4}}}},
        {Primitive{{Primitive::Kind::Cylinder{1, 20}}}, K::boxWidth, 0, Primitive{{Primitive::Kind::Cylinder{1, 20}}}},
        {BodyPattern{}, K::bodyCount, 400, BodyPattern{.count = 360}},
        {Extrude{}, K::extrudeDistance, -4, Extrude{.distance = -4}},
        {Split{}, K::lockSize, 100, bigLocks},
        // Values that are not numbers: the lower bound of a bounded key, nothing for the others.
        {Primitive{{Primitive::Kind::Box{{20, 20, 20}}}}, K::boxWidth, nan,
         Primitive{{Primitive::Kind::Box{{0.01, 20, 20}}}}},
        {Extrude{.distance = 3}, K::extrudeDistance, nan, Extrude{.distance = 3}},
        {Extrude{.distance = 3}, K::extrudeDistance, inf, Extrude{.distance = 3}},
        {Pipe{}, K::pipeDiameter, inf, Pipe{}},
        {Pipe{}, K::pipeDiameter, -inf, Pipe{.diameter = 0.1}},
        {BodyPattern{}, K::bodyCount1, inf, BodyPattern{.count1 = 100}},
        {Emboss{}, K::embossDepth, -inf, Emboss{}},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        auto editor = h.open();
        // Each draft is opened under the move kind whatever its record is, so the outcome depends
        // on the key and the record and not on the command's kind.
        begin(*editor, commandOf(Kind::move, c.draft));
        setValue(*editor, c.value, c.key);
        EXPECT_EQ(editor->command.get()->draft->operation, c.expected) << int(c.key) << " " << c.value;
    }
}

TEST(TypedValues, CurvePatternKeysActOnlyInACurveEditAndReapplyIt) {
    CommandHarness h;
    auto editor = patternOfALine(h, SketchPattern::Kind::rectangular);
    // Counts are rounded and then held to 1..100: 2.5 gives 3, 2.4 gives 2, −3 gives 1. One line
    // in one row means the sketch holds as many entities as there are columns.
    for (const auto& [value, count] : {std::pair{2.5, 3}, {2.4, 2}, {-3.0, 1}, {1000.0, 100}}) {
        setValue(*editor, value, K::countX);
        EXPECT_EQ(editor->command.get()->pattern->countX, count) << value;
        EXPECT_EQ(draftRecord<Sketch>(editor).entities.size(), size_t(count));
    }
    // Any key re-applies the pattern, bringing a count set elsewhere back into range.
    editor->command.modify([](std::optional<Command>& c) { c->pattern->countX = 250; });
    setValue(*editor, 7, K::extrudeDistance);
    // Applying the pattern has a wider limit, 200, than typing the count, which stops at 100. That
    // is why 250 comes back as 200.
    EXPECT_EQ(editor->command.get()->pattern->countX, 200);

    beginMove(*editor);
    const auto before = editor->command.get()->draft;
    // The move has replaced the curve edit, so there is no pattern for the key to reach and the
    // draft must stay as it was.
    setValue(*editor, 5, K::countX);
    EXPECT_EQ(editor->command.get()->draft, before);
    EXPECT_TRUE(editor->regenerating.get());
}

TEST(TypedValues, ASketchOffsetOnlyRedraws) {
    CommandHarness h;
    auto editor = h.open();
    Command sketch = commandOf(Kind::sketch);
    sketch.plane = PlaneRef::standard(StandardPlane::xy);
    begin(*editor, sketch);
    // Opening the command sets off work of its own. It has to finish before the counts are taken,
    // or it would be mixed up with the effect of the typed value.
    h.finishRegeneration();
    const int64_t revision = editor->sceneRevision;
    const int evaluations = h.regen.evaluations;
    setValue(*editor, 4, K::sketchOffset);
    EXPECT_EQ(editor->command.get()->offset, 4);
    // One redraw and no evaluation: the offset lives in the command and not in the draft, so no
    // body has to be rebuilt.
    EXPECT_EQ(editor->sceneRevision.get(), revision + 1);
    EXPECT_FALSE(editor->regenerating.get());
    setValue(*editor, nan, K::sketchOffset);
    EXPECT_EQ(editor->command.get()->offset, 4);
    // Read at the end, so it covers both the accepted 4 and the ignored NaN.
    EXPECT_EQ(h.regen.evaluations, evaluations);
}

TEST(TypedValues, GearTeethGoToTheSelectedShaftsGearsByLayer) {
    CommandHarness h;
    std::vector<std::pair<int, int>> set;
    GearLayout layout;
    // The numbers are shaft, layer and teeth. Shaft 0 has gear 2 on layer 1 and gear 0 on layer 2,
    // listed against their layer order to show that the layer decides; shaft 1 has a single gear.
    layout.gears = {GearLayout::Gear{0, 2, 20}, GearLayout::Gear{1, 1, 30}, GearLayout::Gear{0, 1, 12}};
    commandHooks().gearLayout = [&](const Editor&) { return std::optional(layout); };
    // Records each request instead of changing a gear, so the test sees which index and count were
    // passed on.
    commandHooks().setGearTeeth = [&](Editor&, int gear, int teeth) { set.emplace_back(gear, teeth); };
    auto editor = h.open();
    setValue(*editor, 3, K::gearTeeth);
    EXPECT_TRUE(set.empty()); // no shaft selected
    editor->selectedShaft = 0;
    setValue(*editor, 16.5, K::gearTeeth);
    setValue(*editor, 40, K::gearTeeth2);
    setValue(*editor, nan, K::gearTeeth2);
    editor->selectedShaft = 1;
    setValue(*editor, 40, K::gearTeeth2);
    // The first key reaches gear 2, on the lower layer, with 16.5 rounded to 17; the second key
    // reaches gear 0. NaN is passed on as the smallest int and not dropped. Shaft 1 has no second
    // gear, so its 40 leaves no entry.
    EXPECT_EQ(set, (std::vector<std::pair<int, int>>{{2, 17}, {0, 40}, {0, std::numeric_limits<int>::min()}}));
}

TEST(DraftSetters, ANutTrapFromBelowGetsABridgeAndTheNearestNutsSizes) {
    CommandHarness h;
    auto editor = h.open();
    Hole hole = Hole::make(PlaneRef::standard(StandardPlane::xy, 0), {});
    hole.diameter = 3.2;
    Command command = commandOf(Kind::hole, hole);
    begin(*editor, command);
    // The xy plane looks up: no bridge.
    setHoleKind(*editor, Hole::Kind::nutTrap);
    EXPECT_EQ(draftRecord<Hole>(editor).bridgeLayer, std::nullopt);
    // The hole has no fastener, so the nut is chosen by diameter: 3.2 is nearest to the nut of
    // size 3, whose pocket is 5.5 wide and 2.7 deep.
    EXPECT_DOUBLE_EQ(draftRecord<Hole>(editor).counterDiameter, 5.5);
    EXPECT_DOUBLE_EQ(draftRecord<Hole>(editor).counterDepth, 2.7);

    // A plane turned upside down by a standard plane with the normal −z does not exist, so a
    // tipped body's bottom face stands in.
    auto r = ExtrudedRectangle::make();
    auto below = h.open(r.project);
    int bottom = -1;
    const auto& shape = *below->result->body(r.extrude)->shape;
    // The block stands as it was made, so the face whose normal has z below −0.9 is its underside.
    for (int f = 0; f < shape.faceCount(); ++f)
        if (const auto p = shape.plane(f); p && p->normal.z < -0.9) bottom = f;
    hole.plane = PlaneRef::face(r.extrude, bottom);
    begin(*below, commandOf(Kind::hole, hole));
    setHoleKind(*below, Hole::Kind::nutTrap);
    ASSERT_TRUE(draftRecord<Hole>(below).bridgeLayer);
    EXPECT_DOUBLE_EQ(*draftRecord<Hole>(below).bridgeLayer, 0.2);
    EXPECT_DOUBLE_EQ(draftRecord<Hole>(below).counterDiameter, 5.5);
    EXPECT_DOUBLE_EQ(draftRecord<Hole>(below).counterDepth, 2.7);

    setHoleKind(*below, Hole::Kind::simple);
    // Going back to a simple hole leaves the layer in the record. It is choosing the screw that
    // removes it.
    EXPECT_TRUE(draftRecord<Hole>(below).bridgeLayer);
    setFastener(*below, Fastener::make(Fastener::Kind::screw));
    EXPECT_EQ(draftRecord<Hole>(below).bridgeLayer, std::nullopt);
    setFastener(*below, std::nullopt);
    EXPECT_EQ(draftRecord<Hole>(below).fastener, std::nullopt);
    // Taking the fastener away does not bring back 3.2: the 3 that the screw set stays.
    EXPECT_DOUBLE_EQ(draftRecord<Hole>(below).diameter, 3);
}

TEST(DraftSetters, BedEdgesKeepAChamferTheUserSized) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    // The chamfer starts with a body and a size but no edges, so the four edges found must come
    // from pickBedEdges.
    begin(*editor, commandOf(Kind::chamfer, FeatureOperation::chamfer(EdgeTreatment{r.extrude, {}, 1.5})));
    pickBedEdges(*editor);
    EXPECT_EQ(draftRecord<Chamfer>(editor).edges.size(), 4u);
    EXPECT_EQ(draftRecord<Chamfer>(editor).value, 1.5);

    // A body id that names no body falls back to the last visible body.
    begin(*editor, commandOf(Kind::chamfer, FeatureOperation::chamfer(EdgeTreatment{UUID::random(), {}, 1})));
    // The size is kept as long as the body is. Here the body has to be replaced, so the 1 goes as
    // well and the default of 0.4 takes its place.
    pickBedEdges(*editor);
    EXPECT_EQ(draftRecord<Chamfer>(editor).body, r.extrude);
    EXPECT_EQ(draftRecord<Chamfer>(editor).value, 0.4);
}

TEST(DraftSetters, ClearingAPickEmptiesItAndMakesItActive) {
    CommandHarness h;
    auto editor = h.open();
    begin(*editor, commandOf(Kind::extrude, Extrude{UUID::random(), {{0, 0}, {1, 1}}, {FaceRef{}}, 5}));
    // Profiles and faces share one slot, so clearing it must empty both lists.
    clearPick(*editor, PickSlot::profiles);
    EXPECT_TRUE(draftRecord<Extrude>(editor).profiles.empty());
    EXPECT_TRUE(draftRecord<Extrude>(editor).faces.empty());

    MapImport map;
    map.mode = ResultMode::cut;
    map.target = UUID::random();
    Command mapCommand = commandOf(Kind::map, map);
    begin(*editor, mapCommand);
    // Cutting needs a body to cut. Without the target the mode has to fall back to newBody, or the
    // draft would ask for something it cannot do.
    clearPick(*editor, PickSlot::target);
    EXPECT_EQ(draftRecord<MapImport>(editor).mode, ResultMode::newBody);
    EXPECT_EQ(draftRecord<MapImport>(editor).target, std::nullopt);
    EXPECT_TRUE(editor->command.get()->targetChosen); // no body to choose
    EXPECT_EQ(editor->command.get()->activeField, Command::Field::target);

    Command sketch = commandOf(Kind::sketch);
    sketch.plane = PlaneRef::standard(StandardPlane::xy);
    sketch.offset = 3;
    begin(*editor, sketch);
    // A sketch command keeps its plane in the command itself. The offset was measured from that
    // plane, so it returns to 0 together with it.
    clearPick(*editor, PickSlot::sketchPlane);
    EXPECT_EQ(editor->command.get()->plane, std::nullopt);
    EXPECT_EQ(editor->command.get()->offset, 0);
}

TEST(DraftSetters, AChosenResultModeStaysAndAThreadStandardResizes) {
    CommandHarness h;
    auto editor = h.open();
    begin(*editor, commandOf(Kind::revolve, Revolve{UUID::random(), {}, {}, {}, 360}));
    setResultMode(*editor, ResultMode::cut);
    // Refreshing would otherwise be free to pick a mode. The explicit choice has set modeLocked,
    // and that keeps the cut in place.
    refreshResultMode(*editor);
    EXPECT_EQ(draftRecord<Revolve>(editor).mode, ResultMode::cut);
    EXPECT_TRUE(editor->command.get()->modeLocked);

    begin(*editor, commandOf(Kind::thread, ScrewThread::make(std::nullopt, std::nullopt)));
    // Counting starts after begin, because opening the command writes to it too. The pointer leads
    // to the live counter, so it can be read after the call.
    const int* writes = countAnnouncements(editor->command);
    setThreadStandard(*editor, ScrewThread::Standard::metric);
    // The thread is metric already, so choosing metric again must not write the command at all.
    EXPECT_EQ(*writes, 0);
    setThreadStandard(*editor, ScrewThread::Standard::unc);
    // A size belongs to its standard, so a change of standard moves to the first size in the new
    // list.
    EXPECT_EQ(draftRecord<ScrewThread>(editor).size, ScrewThread::Size::sizes(ScrewThread::Standard::unc).front());
}

TEST(PlaneResolution, StandardPlanesMoveAlongTheirNormalAndMissingFacesGiveNothing) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    const auto xz = plane(*editor, PlaneRef::standard(StandardPlane::xz, 5));
    ASSERT_TRUE(xz);
    // The normal of xz points towards −y, so an offset of 5 lands at y −5.
    EXPECT_EQ(xz->origin, (Vec3{0, -5, 0}));
    EXPECT_EQ(plane(*editor, PlaneRef::standard(StandardPlane::xy)), TolvaKernel::Plane::xy());
    EXPECT_EQ(plane(*editor, PlaneRef::face(UUID::random(), 0)), std::nullopt);
    // The body exists but has no face 99. The index must be checked against the shape and give
    // nothing, just like an unknown body.
    EXPECT_EQ(plane(*editor, PlaneRef::face(r.extrude, 99)), std::nullopt);
}

TEST(PlaneResolution, ARibPathsMidpointCountsTheGapBetweenItsCurves) {
    CommandHarness h;
    Project project;
    const SketchEntity first = line({0, 0}, {10, 0}), second = line({20, 0}, {30, 0});
    const UUID sketch = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {first, second}));
    auto editor = h.open(project);
    // The path runs 10 along the first line, 10 across the gap and 10 along the second, 30 in all,
    // so its middle is at 15, inside the gap. Leaving the gap out would stop at 10, the end of a
    // line. The curves are passed in reverse order, which must not matter.
    EXPECT_EQ(curvesMidpoint(*editor, CurveRef{sketch, {second.id, first.id}}), (Vec3{15, 0, 0}));
    EXPECT_EQ(curvesMidpoint(*editor, CurveRef{UUID::random(), {first.id}}), std::nullopt);
    // A path of no length has no middle to measure, so the point itself is returned.
    EXPECT_EQ(midpointAlong({Vec3{1, 1, 1}, Vec3{1, 1, 1}}), (Vec3{1, 1, 1}));
}

TEST(PlaneResolution, APatternAppliedTwiceGivesTheSameDraft) {
    CommandHarness h;
    auto editor = patternOfALine(h, SketchPattern::Kind::move);
    const auto once = editor->command.get()->draft;
    // The pattern has to be worked out from the original curves each time. Building on the draft
    // would move the line a second time.
    applySketchPattern(*editor);
    EXPECT_EQ(editor->command.get()->draft, once);
    EXPECT_EQ(pickedCurvesCenter(*editor), (Vec2{10, 0}));

    setPatternCenter(*editor, {5, 5});
    EXPECT_EQ(editor->command.get()->pattern->center, (Vec2{5, 5}));
}

} // namespace
} // namespace Quarvel
