/*
 * Sends clicks in view points to an editor that has a command open, then reads back what each
 * click did to the draft record, the active field, the message or the selection. The active field
 * decides how a pick is used, so a test sets it before the click, and several then check that the
 * click moved it on. The draft is read through the open command, so a command must be open before
 * a record is looked at. The last two tests replace the shared command hooks to see which of them
 * is asked first and what its answer changes.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandClick.h"
#include "app/commands/CommandModel.h"
#include "app/commands/CommandPick.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/GeneratedCommands.h"
#include "app/tests/CommandPickFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// In view points, not millimetres: the spot where these tests expect to hit the top face of the
// fixture's box. It holds only for the camera the fixture starts with, so a test that turns the
// camera has to project its own point.
const Vec2 topCentre{452.86, 247.14};

Primitive sphereAt(TolvaKernel::Vec2 position) {
    return Primitive{{Primitive::Kind::Sphere{8}}, PlaneRef::standard(StandardPlane::xy), position};
}

// Gives one sketch both a closed region and a further curve, so that a profile and a path can be
// picked from the same step.
std::vector<SketchEntity> rectangleWith(Vec2 a, Vec2 b, SketchEntity more) {
    auto entities = Sketch::rectangle(a, b);
    entities.push_back(std::move(more));
    return entities;
}

// Takes the command by value, so the field is set before the editor sees the command and no
// opening step runs between the two.
Command withField(Command command, Field field) {
    command.activeField = field;
    return command;
}

TEST(CommandClick, FacesThatCannotBeUsedSayWhy) {
    BoxView f({sphereAt({-40, 0})});
    // The sphere has radius 8 around a centre at height 0, so its highest point is at z = 8.
    const Vec2 sphereTop = f.view({-40, 0, 8});
    f.open(commandOf(Kind::hole, Hole{}));
    f.editor->click(sphereTop, false);
    EXPECT_EQ(f.editor->message.get(), "That face is curved. Pick a flat face.");
    EXPECT_EQ(f.editor->command.get()->activeField, Field::profiles);
    EXPECT_EQ(draftRecord<Hole>(f.editor).plane, std::nullopt);

    f.open(commandOf(Kind::thread, ScrewThread::make(std::nullopt, std::nullopt)));
    // Has to be a copy. A reference into the draft would be compared with itself after the click
    // and could not show a change.
    const ScrewThread before = draftRecord<ScrewThread>(f.editor);
    f.editor->click(topCentre, false);
    EXPECT_EQ(f.editor->message.get(), "That face is not round. Click the side of a rod or the wall of a hole.");
    EXPECT_EQ(draftRecord<ScrewThread>(f.editor), before);
    // The next click clears the message.
    f.editor->click({10, 10}, false);
    EXPECT_EQ(f.editor->message.get(), std::nullopt);
}

TEST(CommandClick, HoleCentresSnapToAFifthOfTheGridAndAClickOnOneRemovesIt) {
    BoxView f;
    f.open(withField(commandOf(Kind::hole, Hole::make(PlaneRef::standard(StandardPlane::xy), {})), Field::points));
    // The numbers below depend on this zoom: with a grid step of 10, a fifth is 2, and both the
    // clicked centre and the snapped values are multiples of 2.
    ASSERT_EQ(gridStep(f.editor->viewScale()), 10);
    f.editor->click({452, 295}, false);
    EXPECT_EQ(draftRecord<Hole>(f.editor).points, (std::vector<Vec2>{{10, 2}}));
    // Halves round away from zero.
    const double scale = f.editor->viewScale();
    // In steps of 2, 1 is 0.5 steps and rounds to 1, giving 2, while -3 is -1.5 steps and rounds
    // to -2, giving -4. Rounding halves upwards would give -2 for the second.
    EXPECT_EQ((Vec2{snappedToGrid(1, scale), snappedToGrid(-3, scale)}), (Vec2{2, -4}));
    // 4.9 is 2.45 steps and falls back to 2, giving 4; 0.4 is 0.2 steps and goes to 0.
    EXPECT_EQ((Vec2{snappedToGrid(4.9, scale), snappedToGrid(0.4, scale)}), (Vec2{4, 0}));

    // A 5 mm hole covers 11.89 view points around its centre.
    struct Case {
        double fromCentre;
        size_t points;
    };
    // Each case starts with one centre. At 11.5 points the click lies on that hole and removes it,
    // leaving none; at 12 it just misses and adds a second centre.
    for (const Case c : {Case{11.5, 0}, Case{12, 2}}) {
        f.open(withField(commandOf(Kind::hole, Hole::make(PlaneRef::standard(StandardPlane::xy), {{-30, -30}})),
                         Field::points));
        // The distance is added after projecting, so it is measured in view points and does not
        // depend on how millimetres map to the view.
        f.editor->click(f.view({-30, -30, 0}) + Vec2{c.fromCentre, 0}, false);
        EXPECT_EQ(draftRecord<Hole>(f.editor).points.size(), c.points) << c.fromCentre;
    }
}

TEST(CommandClick, AHoleOnAFaceTakesItsPlaneAndFirstCentreAndOnAnOriginPlaneNoCentre) {
    BoxView f;
    f.open(commandOf(Kind::hole, Hole{}));
    // One click on a face does two jobs: it sets the plane and leaves a first centre where it
    // landed, then the command goes on to collecting points.
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<Hole>(f.editor).plane, PlaneRef::face(f.box, topFace));
    EXPECT_EQ(draftRecord<Hole>(f.editor).points.size(), 1u);
    EXPECT_EQ(f.editor->command.get()->activeField, Field::points);

    // The draft starts with a centre but no plane. Picking an origin plane drops that centre, so
    // the list is empty rather than holding (1, 1) or the clicked spot.
    f.open(commandOf(Kind::hole, Hole::make(std::nullopt, {{1, 1}})));
    f.editor->click({350, 300}, false);
    EXPECT_EQ(draftRecord<Hole>(f.editor).plane, PlaneRef::standard(StandardPlane::xy));
    EXPECT_TRUE(draftRecord<Hole>(f.editor).points.empty());
    EXPECT_EQ(f.editor->command.get()->activeField, Field::points);
}

TEST(CommandClick, EveryPickRedrawsButAMissDoesNot) {
    BoxView f({Primitive{{Primitive::Kind::Box{{20, 20, 20}}}, PlaneRef::standard(StandardPlane::xy), {-40, 0}},
               Primitive{{Primitive::Kind::Box{{10, 10, 10}}}, PlaneRef::standard(StandardPlane::xy), {-40, -40}}});
    f.open(Command{.kind = Kind::measure});
    int64_t revision = f.editor->sceneRevision;
    // For the two added boxes the point is the position plus half the size, at the height of the
    // top: -40 + 20 / 2 = -30 and -40 + 10 / 2 = -35. The revision is read again after each click,
    // so each pick has to add exactly one by itself.
    for (const Vec3 p : {Vec3{10, 10, 20}, Vec3{-30, 10, 20}, Vec3{-35, -35, 10}}) {
        f.editor->click(f.view(p), false);
        EXPECT_EQ(f.editor->sceneRevision - revision, 1);
        revision = f.editor->sceneRevision;
    }
    // Three picks leave a single entry, and it is the third body: the third pick starts a new
    // measurement instead of adding to the first two.
    ASSERT_EQ(f.editor->command.get()->measured.size(), 1u);
    EXPECT_EQ(f.editor->command.get()->measured[0].body, f.ids[1]);

    // A pick the command does not take still redraws; a click on nothing does not.
    f.open(commandOf(Kind::brimEars, BrimEars{}));
    revision = f.editor->sceneRevision;
    f.editor->click({10, 10}, false);
    EXPECT_EQ(f.editor->sceneRevision, revision);
    f.open(withField(commandOf(Kind::mirror, Mirror{}), Field::plane));
    revision = f.editor->sceneRevision;
    f.editor->click({350, 300}, false);
    EXPECT_EQ(f.editor->sceneRevision - revision, 1);
    EXPECT_EQ(draftRecord<Mirror>(f.editor).plane, PlaneRef::standard(StandardPlane::xy));
}

TEST(CommandClick, PickingAFaceAsTheSplitPlaneKeepsTheBodyBeingSplit) {
    BoxView f;
    // The body is already in the draft here. With the plane field active, a click on that same
    // body must fill the plane and leave the body in place.
    f.open(withField(commandOf(Kind::split, Split::make(f.box, std::nullopt)), Field::plane));
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<Split>(f.editor).body, f.box);
    EXPECT_EQ(draftRecord<Split>(f.editor).plane, PlaneRef::face(f.box, topFace));
    // With the body field active the same face picks the body.
    f.open(withField(commandOf(Kind::split, Split::make(std::nullopt, std::nullopt)), Field::bodies));
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<Split>(f.editor).body, f.box);
    EXPECT_EQ(f.editor->command.get()->activeField, Field::plane);
}

TEST(CommandClick, ACombineMovesOnToItsToolsOnceItHasATarget) {
    BoxView f({Primitive{{Primitive::Kind::Box{{20, 20, 20}}}, PlaneRef::standard(StandardPlane::xy), {-40, 0}}});
    f.open(withField(commandOf(Kind::combine, Combine{}), Field::target));
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<Combine>(f.editor).target, f.box);
    EXPECT_EQ(f.editor->command.get()->activeField, Field::tools);
    // The second of these clicks lands on the target while tools are being collected. The list
    // still holds just the other box, so a body is not taken as a tool against itself.
    f.editor->click(f.view({-30, 10, 20}), false);
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<Combine>(f.editor).tools, (std::vector{f.ids[0]}));
    // Clicking the current target again clears it, and the field stays on the target because there
    // is none to move on from.
    f.open(withField(commandOf(Kind::combine, Combine{f.box, {}}), Field::target));
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<Combine>(f.editor).target, std::nullopt);
    EXPECT_EQ(f.editor->command.get()->activeField, Field::target);
}

TEST(CommandClick, RegionsToggleInTheirSketchAndARevolveMovesOnToItsAxis) {
    BoxView f({sketchOn(PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({30, 0}, {50, 10})),
               sketchOn(PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({30, 20}, {50, 30}))},
              false);
    const UUID first = f.ids[0], second = f.ids[1];
    f.open(commandOf(Kind::extrude, Extrude{first}));
    const Vec2 inFirst = f.view({40, 5, 0}), inSecond = f.view({40, 25, 0});
    f.editor->click(inFirst, false);
    ASSERT_EQ(draftRecord<Extrude>(f.editor).profiles.size(), 1u);
    f.editor->click(inFirst, false);
    EXPECT_TRUE(draftRecord<Extrude>(f.editor).profiles.empty());
    f.editor->click(inFirst, false);
    // An extrude holds one sketch id for its profiles, so a region in another sketch switches the
    // sketch and starts the profile list again. The count stays at 1 instead of growing to 2.
    f.editor->click(inSecond, false);
    EXPECT_EQ(draftRecord<Extrude>(f.editor).sketch, second);
    EXPECT_EQ(draftRecord<Extrude>(f.editor).profiles.size(), 1u);

    f.open(commandOf(Kind::revolve, Revolve{first}));
    f.editor->click(inFirst, false);
    EXPECT_EQ(f.editor->command.get()->activeField, Field::axis);
    // The lower side of the region: picked, picked again (choice reopened, axis kept), picked anew.
    const Vec2 onSide = f.view({40, 0, 0}) + Vec2{0, 2};
    f.editor->click(onSide, false);
    ASSERT_TRUE(f.editor->command.get()->axisPicked);
    // Copied so that it can be compared after the second click: that click takes back the choice
    // flag but leaves the axis value in the record, so the flag, not the axis, tells whether one
    // has been chosen.
    const auto axis = draftRecord<Revolve>(f.editor).axis;
    EXPECT_TRUE(axis.is<Revolve::Axis::Line>());
    f.editor->click(onSide, false);
    EXPECT_FALSE(f.editor->command.get()->axisPicked);
    EXPECT_EQ(draftRecord<Revolve>(f.editor).axis, axis);
    f.editor->click(onSide, false);
    EXPECT_TRUE(f.editor->command.get()->axisPicked);
}

TEST(CommandClick, ACurveEditTogglesCurvesAndTakesItsCentreOnlyInFrontOfTheEye) {
    const Vec2 a{30, 0}, b{50, 0};
    // The camera set below looks straight down from 200 above the origin, so a sketch at height 0
    // lies in front of the eye and one at 300 lies behind it. The same click is tried on both.
    for (const double height : {0.0, 300.0}) {
        BoxView f({sketchOn(PlaneRef::standard(StandardPlane::xy, height), {line(a, b)})}, false);
        f.editor->enterSketch(f.ids[0]);
        f.harness.finishRegeneration();
        // Lets timed work left on the loop by entering the sketch run out before the camera is
        // placed by hand, so that it cannot move the view afterwards.
        f.harness.loop.advance(std::chrono::seconds(1));
        Camera top = f.editor->camera;
        top.rotation = Quat::identity();
        top.distance = 200;
        top.target = {};
        top.fieldOfView = 35 * M_PI / 180;
        f.editor->camera = top;
        beginSketchPattern(*f.editor, SketchPattern::Kind::circular);
        f.harness.finishRegeneration();
        if (height == 0) {
            // The line gets its id when it is made, so the id is read back from the stored sketch
            // to be compared with the picked one.
            const UUID curve = (*f.editor->project)[f.ids[0]]->operation.get<Sketch>().entities[0].id;
            const Vec2 onLine = f.view({40, 0, 0}) + Vec2{0, 3};
            f.editor->click(onLine, false);
            EXPECT_EQ(f.editor->command.get()->curves, (std::set{curve}));
            // The command's set of curves and the editor's selection have to change together, both
            // when a curve is added and when it is taken out again.
            EXPECT_EQ(f.editor->selection.get(), (Selection{Pick::sketchEntity(curve)}));
            f.editor->click(onLine, false);
            EXPECT_TRUE(f.editor->command.get()->curves.empty());
            EXPECT_TRUE(f.editor->selection->empty());
        }

        f.editor->command.modify([](std::optional<Command>& c) { c->activeField = Field::center; });
        // Kept from before the click, because the sketch behind the eye must leave the centre
        // exactly as it was.
        const auto centre = f.editor->command.get()->pattern->center;
        // The expected (10, 0) fits steps of 10: 10.9 goes to 10 and -3.2 to 0. Steps of 2, as for
        // hole centres above, would give -4 for y. For the sketch at 300 the line of sight meets
        // the plane only behind the eye, so there is no point to take.
        f.editor->click(f.view({10.9, -3.2, 0}), false);
        // Below the eye the centre snaps to the grid; a sketch above the eye takes no centre.
        if (height == 0) {
            EXPECT_EQ(f.editor->command.get()->pattern->center, (Vec2{10, 0}));
            EXPECT_EQ(f.editor->command.get()->activeField, Field::profiles);
        } else {
            EXPECT_EQ(f.editor->command.get()->pattern->center, centre);
            EXPECT_EQ(f.editor->command.get()->activeField, Field::center);
        }
    }
}

TEST(CommandClick, GeneratedBodiesTakeTargetsPlanesAndOutlinesByTheirField) {
    BoxView f({sketchOn(PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({30, -40}, {50, -30}))});
    beginMapImport(*f.editor, std::nullopt, {});
    f.harness.finishRegeneration();
    // Sets the field before every click, so each check stands by itself and does not rely on where
    // the click before it moved the command.
    const auto click = [&](Field field, Vec2 at) {
        f.editor->command.modify([&](std::optional<Command>& c) { c->activeField = field; });
        f.editor->click(at, false);
    };
    click(Field::target, topCentre);
    EXPECT_EQ(draftTarget(*f.editor), f.box);
    click(Field::plane, topCentre);
    EXPECT_EQ(draftRecord<MapImport>(f.editor).plane, PlaneRef::face(f.box, topFace));
    click(Field::plane, {350, 300});
    EXPECT_EQ(draftRecord<MapImport>(f.editor).plane, PlaneRef::standard(StandardPlane::xy));
    click(Field::profiles, f.view({40, -35, 0}));
    // Refers into the open command's draft, so it is taken after the last click and read before
    // anything changes the command again.
    const auto& shape = draftRecord<MapImport>(f.editor).shape;
    ASSERT_TRUE(shape.is<MapImport::Outline::Profile>());
    EXPECT_EQ(std::get<MapImport::Outline::Profile>(shape.value).profile.sketch, f.ids[0]);
    EXPECT_EQ(f.editor->command.get()->activeField, Field::center);

    // A data body joins the body of a flat face and stands at an origin plane's origin.
    f.open(withField(commandOf(Kind::data, DataBody{.position = {3, 3}}), Field::plane));
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<DataBody>(f.editor).plane, PlaneRef::face(f.box, topFace));
    EXPECT_EQ(draftRecord<DataBody>(f.editor).target, f.box);
    EXPECT_EQ(draftRecord<DataBody>(f.editor).mode, ResultMode::join);
    EXPECT_EQ(draftRecord<DataBody>(f.editor).position, (Vec2{0, 0}));
    f.editor->click({350, 300}, false);
    EXPECT_EQ(draftRecord<DataBody>(f.editor).plane, PlaneRef::standard(StandardPlane::xy));
}

TEST(CommandClick, ProfilesPathsAxesAndPlacementsGoIntoTheirRecords) {
    const Vec2 a{30, 20}, b{50, 20};
    // The line at y = 20 lies well away from the rectangle, which spans y from -40 to -30, so a
    // click near one cannot pick the other.
    BoxView f({sketchOn(PlaneRef::standard(StandardPlane::xy), rectangleWith({30, -40}, {50, -30}, line(a, b)))});
    f.open(commandOf(Kind::sweep, Sweep{}));
    f.editor->click(f.view({40, -35, 0}), false);
    EXPECT_EQ(draftRecord<Sweep>(f.editor).profiles.size(), 1u);
    EXPECT_EQ(f.editor->command.get()->activeField, Field::path);
    f.editor->click(f.view({40, 20, 0}) + Vec2{0, 2}, false);
    ASSERT_TRUE(draftRecord<Sweep>(f.editor).path);
    EXPECT_EQ(draftRecord<Sweep>(f.editor).path->curves.size(), 1u);

    // Begins on an origin plane without a target, so the face click has to replace the plane and
    // also fill in the body to combine with.
    f.open(commandOf(Kind::primitive, Primitive{{Primitive::Kind::Sphere{4}}, PlaneRef::standard(StandardPlane::xz)}));
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<Primitive>(f.editor).plane, PlaneRef::face(f.box, topFace));
    EXPECT_EQ(draftRecord<Primitive>(f.editor).target, f.box);

    f.open(commandOf(Kind::brimEars, BrimEars{}));
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<BrimEars>(f.editor).body, f.box);

    // Beside the box the world X axis is the only axis within reach.
    f.open(withField(commandOf(Kind::pattern, BodyPattern{.axis = Revolve::Axis::world(2)}), Field::axis));
    f.editor->click({300, 301}, false);
    EXPECT_EQ(draftRecord<BodyPattern>(f.editor).axis, Revolve::Axis::world(0));
    EXPECT_EQ(f.editor->command.get()->activeField, Field::bodies);
}

TEST(CommandClick, AThreadFitsTheRodItIsClickedOn) {
    BoxView f({Primitive{{Primitive::Kind::Cylinder{4, 20}}, PlaneRef::standard(StandardPlane::xy), {-40, 0}}});
    Camera front = f.editor->camera;
    // The view is turned to face the rod's side. The clicked point (-40, -4, 10) is on the near
    // wall, one radius of 4 in front of the axis and halfway up the length of 20.
    front.rotation = Camera::rotationLookingFrom({0, -1, 0});
    f.editor->camera = front;
    f.open(commandOf(Kind::thread, ScrewThread::make(std::nullopt, std::nullopt)));
    f.editor->click(f.view({-40, -4, 10}), false);
    EXPECT_EQ(f.editor->message.get(), std::nullopt);
    EXPECT_EQ(draftRecord<ScrewThread>(f.editor).body, f.ids[0]);
}

TEST(CommandClick, AGearSystemPicksOnlyItsShafts) {
    BoxView f;
    std::optional<UUID> asked;
    // The hook is given the body under the pointer and answers with a shaft number, or with
    // nothing if the body is not a shaft. It notes the body it was asked about so that the test
    // can check it.
    commandHooks().hoveredGearShaft = [&](const Editor&, const UUID& body) {
        asked = body;
        return body == f.box ? std::optional(0) : std::nullopt;
    };
    f.editor->command = withField(commandOf(Kind::gearSystem, GearSystem{}), Field::center);
    EXPECT_EQ(commandPick(*f.editor, topCentre), Pick::face(f.box, topFace));
    EXPECT_EQ(asked, f.box);
    // The same face is still under the pointer, but with no shaft number in the answer the pick is
    // dropped.
    commandHooks().hoveredGearShaft = [](const Editor&, const UUID&) { return std::optional<int>(); };
    EXPECT_EQ(commandPick(*f.editor, topCentre), std::nullopt);
}

TEST(CommandClick, ToolsThatReadClicksThemselvesTakeThemFirst) {
    BoxView f;
    int split = 0, waves = 0, gears = 0;
    // These counters claim the first call only: returning true uses up the click, returning false
    // passes it on. The hooks keep references to this test's locals, so they must not be called
    // after it returns.
    commandHooks().pickForSplit = [&](Editor&, bool, Vec2) { return ++split == 1; };
    commandHooks().toggleWaveDrop = [&](Editor&, Vec2) { ++waves; };
    commandHooks().pickForGearSystem = [&](Editor&, Vec2) { return ++gears == 1; };
    std::optional<PlaneRef> gearPlane;
    commandHooks().moveGearInput = [&](Editor&, const PlaneRef& p) { gearPlane = p; };
    f.open(commandOf(Kind::waves, SurfaceWaves{}));
    // The split hook takes this click, so no wave is toggled. The next one gets past it and
    // reaches the wave hook.
    f.editor->click(topCentre, false);
    EXPECT_EQ(waves, 0);
    f.editor->click(topCentre, false);
    EXPECT_EQ(waves, 1);
    f.open(withField(commandOf(Kind::gearSystem, GearSystem{}), Field::plane));
    // The split hook has used up its one claim by now, so the gear hook takes this click and no
    // plane is set. The second click passes both and hands the face's plane to the gear input.
    f.editor->click(topCentre, false);
    EXPECT_EQ(gearPlane, std::nullopt);
    f.editor->click(topCentre, false);
    EXPECT_EQ(gearPlane, PlaneRef::face(f.box, topFace));
}

} // namespace
} // namespace Quarvel
