/*
 * Checks what a click in the view means to the active command, using real regenerated geometry
 * seen through a known camera. Tests build a BoxView, open a command in it, turn model points into
 * view points and compare the pick, the offered axes or the measured places. Picks depend on the
 * editor's command, camera, project and last result together, so a project change is normally
 * followed by finishRegeneration before the next pick. Many clicks lie just inside or outside a
 * tolerance, so changing the fixture's camera, view size or box invalidates the numbers here.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandPick.h"
#include "app/commands/CommandPreviews.h"
#include "app/commands/Measure.h"
#include "app/tests/CommandPickFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using Axis = Revolve::Axis;

/// Model millimetres per view point at the camera target of the top view.
const double scale = 2 * 200 * std::tan(35 * M_PI / 360) / 600;

// The offset lifts the sketch along Z, towards the camera of the top view, which is how tests put
// one sketch in front of another.
Sketch sketchOnXY(std::vector<SketchEntity> entities, double offset = 0) {
    return sketchOn(PlaneRef::standard(StandardPlane::xy, offset), std::move(entities));
}

std::vector<SketchEntity> rectangleAnd(Vec2 a, Vec2 b, std::vector<SketchEntity> more) {
    auto entities = Sketch::rectangle(a, b);
    entities.insert(entities.end(), more.begin(), more.end());
    return entities;
}

/// The entity of a sketch step that is a line from a to b.
UUID lineID(const Editor& editor, const UUID& sketch, Vec2 a, Vec2 b) {
    for (const SketchEntity& e : (*editor.project)[sketch]->operation.get<Sketch>().entities)
        if (e.geometry.is<SketchEntity::Geometry::Line>()) {
            const auto& line = e.geometry.get<SketchEntity::Geometry::Line>();
            // Both ends must match exactly and in the same direction, so a line drawn from b to a
            // is not found. Callers pass the same coordinates the sketch was built from, which
            // makes exact comparison sound.
            if (line.a == a && line.b == b) return e.id;
        }
    // This records a failure without stopping the test, so the caller goes on with a default id.
    ADD_FAILURE() << "no such line";
    return {};
}

TEST(CommandPick, EachPickModeFindsWhatItsCommandTakes) {
    BoxView f;
    // The middle of the top face, (10, 10, 20). It is 180 mm from the camera, where 1 mm covers
    // about 5.286 view points, so it shows at 400 + 52.86 and 300 - 52.86.
    const Vec2 topCentre{452.86, 247.14};
    // View y grows downwards, so adding 3 moves from the back edge onto the top face. A shell
    // still takes the face there, while the fillet below takes the edge.
    const Vec2 topEdge = f.view({10, 20, 20}) + Vec2{0, 3};
    struct Case {
        std::optional<Command> command;
        Vec2 at;
        std::optional<Pick> expected;
    };
    // One place gives different picks by command: at the face's centre a shell takes the face, a
    // fillet finds no edge near enough, and no command means no pick. The point (350, 300) is
    // about 10.5 mm left of the origin, beside the box but inside the plane's square; (300, 300)
    // is about 21 mm away and misses it.
    const Case cases[] = {
        {std::nullopt, topCentre, std::nullopt},
        {commandOf(Kind::shell, Shell{}), topCentre, Pick::face(f.box, topFace)},
        {commandOf(Kind::shell, Shell{}), topEdge, Pick::face(f.box, topFace)},
        {commandOf(Kind::sketch), topCentre, Pick::face(f.box, topFace)},
        {commandOf(Kind::sketch), {350, 300}, Pick::originPlane(StandardPlane::xy)},
        // Outside the origin plane's square (13.9 mm from the origin at this zoom).
        {commandOf(Kind::sketch), {300, 300}, std::nullopt},
        {commandOf(Kind::fillet, Fillet{}), topCentre, std::nullopt},
        {commandOf(Kind::move, Move{}), topCentre, Pick::face(f.box, topFace)},
        {commandOf(Kind::hole, Hole{}), topCentre, Pick::face(f.box, topFace)},
    };
    for (const Case& c : cases) {
        f.editor->command = c.command;
        EXPECT_EQ(commandPick(*f.editor, c.at), c.expected) << c.at.x << ", " << c.at.y;
    }
    f.editor->command = commandOf(Kind::fillet, Fillet{});
    const auto edge = commandPick(*f.editor, topEdge);
    // Stops the test unless an edge was found, because the next line reads the pick as one.
    ASSERT_TRUE(edge && edge->is<Pick::Edge>());
    EXPECT_EQ(edge->get<Pick::Edge>().body, f.box);
    // Holes pick their centres themselves once the plane is chosen.
    Command holePoints = commandOf(Kind::hole, Hole{});
    holePoints.activeField = Field::points;
    f.editor->command = holePoints;
    EXPECT_EQ(commandPick(*f.editor, topCentre), std::nullopt);
}

TEST(CommandPick, AnOriginPlaneWinsOverAFaceOnlyWhenClearlyInFront) {
    BoxView f;
    // From below, the bottom face lies in the xy plane itself.
    Camera below = f.editor->camera;
    // Looking up from below, the bottom face and the xy plane are equally far away. The face must
    // win this tie, or the underside of a box standing on the plane could not be chosen.
    below.rotation = Camera::rotationLookingFrom({0, 0, -1});
    f.editor->camera = below;
    f.open(commandOf(Kind::sketch));
    const Vec2 bottom = f.view({5, 5, 0});
    EXPECT_EQ(commandPick(*f.editor, bottom), Pick::face(f.box, 4));
    // Through the xy plane lifted 5 mm into the box, the plane is in front of the top face.
    BoxView lifted;
    Camera from = lifted.editor->camera;
    from.target = {0, 0, 10};
    lifted.editor->camera = from;
    lifted.open(commandOf(Kind::sketch));
    EXPECT_EQ(commandPick(*lifted.editor, lifted.view({5, 5, 20})), Pick::face(lifted.box, topFace));
}

TEST(CommandPick, ASketchLineBeatsAWorldAxisThatIsNearer) {
    // Seen from the front, the world Z axis runs up the middle of the view.
    for (const bool withLine : {true, false}) {
        // Dividing by the scale, the line stands 5 view points right of the Z axis, at x = 405.
        // The click at x = 401 is therefore 1 point from the axis and 4 from the line.
        const Vec2 a{5 * scale, -20}, b{5 * scale, 20};
        BoxView f({sketchOn(PlaneRef::standard(StandardPlane::xz),
                            withLine ? std::vector{line(a, b)} : std::vector<SketchEntity>{})},
                  false);
        Camera front = f.editor->camera;
        front.rotation = Camera::rotationLookingFrom({0, -1, 0});
        f.editor->camera = front;
        f.open(commandOf(Kind::pattern, BodyPattern{}));
        const Vec2 at{401, 250};
        const auto hit = axisCandidate(*f.editor, at);
        ASSERT_TRUE(hit);
        if (withLine) {
            EXPECT_EQ(hit->axis, Axis::sketchLine(f.ids[0], lineID(*f.editor, f.ids[0], a, b)));
            // The line scores its plain distance, 405 - 401 = 4. The world axis scores 5 although
            // it is only 1 point away, so it carries a handicap of 4 and loses here; lower scores
            // win.
            EXPECT_NEAR(hit->score, 4, 1e-6);
        } else {
            EXPECT_EQ(hit->axis, Axis::world(2));
            EXPECT_NEAR(hit->score, 5, 1e-6);
        }
    }
}

TEST(CommandPick, ARevolveTakesTheAxisOnlyWhileChoosingIt) {
    // A region whose lower side runs 47.6 view points above the view's centre.
    const Vec2 a{10, 10}, b{30, 20};
    BoxView f({sketchOnXY(Sketch::rectangle(a, b))}, false);
    const UUID sketch = f.ids[0];
    // A rectangle's lower side runs from its first corner to the right, and lineID needs the ends
    // in that order.
    const UUID lower = lineID(*f.editor, sketch, a, {30, 10});
    const double lowerY = f.view({20, 10, 0}).y;
    struct Case {
        Field field;
        double aboveLine; // view points; negative below the line, outside the region
        std::optional<Pick> expected;
    };
    const Pick region = Pick::region(sketch, 0);
    const Pick axis = Pick::axis(Axis::line(lower));
    // Inside the region the active field decides: 2 points above the line gives the region for
    // profiles and the axis for the axis field, but at 5 points the region wins even then. Below
    // the line there is no region to compete, so 7 points still takes the axis for either field,
    // and 8 is too far.
    const Case cases[] = {
        {Field::profiles, 2, region}, {Field::axis, 2, axis},      {Field::axis, 5, region},
        {Field::axis, -7, axis},      {Field::profiles, -7, axis}, {Field::axis, -8, std::nullopt},
    };
    for (const Case& c : cases) {
        Command revolve = commandOf(Kind::revolve, Revolve{sketch});
        revolve.activeField = c.field;
        f.open(revolve);
        EXPECT_EQ(commandPick(*f.editor, {495, lowerY - c.aboveLine}), c.expected) << c.aboveLine;
    }
}

TEST(CommandPick, TheSmallestRegionOfTheNearestSketchWins) {
    // The first sketch has two nested regions. The other two overlap on the left, where the lifted
    // one covers 400 mm² and the lower one 200 mm², so nearness has to beat size between sketches.
    BoxView f({sketchOnXY(rectangleAnd({-20, -20}, {20, 20}, {circle({0, 0}, 5)})),
               sketchOnXY(Sketch::rectangle({-20, 30}, {20, 40}), 5),
               sketchOnXY(Sketch::rectangle({-20, 30}, {0, 40}))},
              false);
    f.open(commandOf(Kind::loft, Loft{}));
    const auto& regions = f.editor->result->sketchRegions.at(f.ids[0]);
    const auto circleRegion = commandPick(*f.editor, f.view({0, 0, 0}));
    ASSERT_TRUE(circleRegion);
    const int index = circleRegion->get<Pick::Region>().index;
    // The circle covers about 78.5 mm² and the rest of the square over 1500, so a limit of 100
    // tells them apart without relying on the order of the regions. With just two regions, 1 -
    // index is the other one.
    EXPECT_LT(regions[size_t(index)].area(), 100);
    EXPECT_EQ(commandPick(*f.editor, f.view({10, 10, 0})), Pick::region(f.ids[0], 1 - index));
    // The lifted sketch is nearer where both have a region; the lower one shows where it has none.
    EXPECT_EQ(commandPick(*f.editor, f.view({-10, 35, 0})), Pick::region(f.ids[1], 0));
    // Limiting the search to the lower sketch finds its region at the same point, which shows that
    // it was hidden behind the lifted one and not missing.
    const auto beside = sketchRegion(*f.editor, f.view({-10, 35, 0}), std::vector{f.ids[2]});
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->sketch, f.ids[2]);
    EXPECT_EQ(commandPick(*f.editor, f.view({50, 50, 0})), std::nullopt);
}

TEST(CommandPick, AnExtrudeTakesAFaceOnlyWhereNoSketchLiesOnIt) {
    // The sketch lies in the plane of the top face at z = 20 and covers only one corner of it, so
    // both can be hit at the same depth.
    BoxView f({sketchOnXY(Sketch::rectangle({12, 12}, {18, 18}), 20)});
    const UUID sketch = f.ids[0];
    f.open(commandOf(Kind::extrude, Extrude{sketch}));
    EXPECT_EQ(commandPick(*f.editor, f.view({15, 15, 20})), Pick::region(sketch, 0));
    EXPECT_EQ(commandPick(*f.editor, f.view({5, 5, 20})), Pick::face(f.box, topFace));
    // A loft takes no flat faces, so the point that gave the extrude a face gives nothing.
    f.open(commandOf(Kind::loft, Loft{}));
    EXPECT_EQ(commandPick(*f.editor, f.view({5, 5, 20})), std::nullopt);
}

TEST(CommandPick, CurvesArePickedWithinEightViewPointsOfOfferedSketches) {
    const Vec2 a{-20, 5}, b{20, 5};
    // The loose point at (0, -10) is there to show that a click right on it picks no curve.
    BoxView f({sketchOnXY({line(a, b), SketchEntity::make({SketchEntity::Geometry::Point{{0, -10}}})}),
               sketchOnXY({line({-20, -20}, {20, -20})})},
              false);
    const UUID shown = f.ids[0], hidden = f.ids[1];
    // Only the second sketch gets an entry; the first has none and is still offered.
    f.editor->updateProject([&](Project& p) { p.sketchVisibility = std::map<UUID, bool>{{hidden, false}}; });
    f.harness.finishRegeneration();
    f.open(commandOf(Kind::pipe, Pipe{}));
    const Vec2 onLine = f.view({0, 5, 0});
    // The limit is exclusive: 7.9 view points from the line picks it and 8 does not.
    EXPECT_EQ(commandPick(*f.editor, onLine + Vec2{0, 7.9}), Pick::curve(shown, lineID(*f.editor, shown, a, b)));
    EXPECT_EQ(commandPick(*f.editor, onLine + Vec2{0, 8}), std::nullopt);
    EXPECT_EQ(commandPick(*f.editor, f.view({0, -10, 0})), std::nullopt);
    const Vec2 onHidden = f.view({0, -20, 0});
    EXPECT_EQ(commandPick(*f.editor, onHidden), std::nullopt);
    // A hidden sketch that holds the path stays pickable.
    f.open(commandOf(Kind::pipe, Pipe{CurveRef{hidden, {}}}));
    EXPECT_EQ(commandPick(*f.editor, onHidden), Pick::curve(hidden, lineID(*f.editor, hidden, {-20, -20}, {20, -20})));
}

TEST(CommandPick, AConsumedSketchIsShownOnlyToTheStepThatUsesIt) {
    BoxView f({sketchOnXY(Sketch::rectangle({0, 0}, {5, 5})), sketchOnXY(Sketch::rectangle({10, 0}, {15, 5})),
               sketchOnXY(Sketch::rectangle({20, 0}, {25, 5}))},
              false);
    const UUID used = f.ids[0], free = f.ids[1], hidden = f.ids[2];
    UUID extrude;
    f.editor->updateProject([&](Project& p) {
        extrude = p.append(Extrude{used, {{1, 1}}, {}, 5, false});
        // The used sketch is marked visible on purpose. It still drops out of the first list
        // because the extrude consumes it, and the sketch without an entry stays shown.
        p.sketchVisibility = std::map<UUID, bool>{{used, true}, {hidden, false}};
    });
    f.harness.finishRegeneration();
    EXPECT_EQ(shownSketchIDs(*f.editor), (std::vector{free}));
    // Editing the step brings its own sketch back, as does a new extrude draft on that sketch
    // below. The sketch hidden by the user stays out in both cases.
    editFeature(*f.editor, extrude);
    EXPECT_EQ(shownSketchIDs(*f.editor), (std::vector{used, free}));
    f.editor->command = commandOf(Kind::extrude, Extrude{used});
    EXPECT_EQ(shownSketchIDs(*f.editor), (std::vector{used, free}));
}

TEST(CommandPreviews, AxesReachWithTheViewAndSketchLinesReachPastTheirEnds) {
    const Vec2 a{0, 0}, b{40, 0};
    BoxView f({sketchOnXY({line(a, b)})});
    Camera camera = f.editor->camera;
    camera.distance = 160;
    f.editor->camera = camera;
    // At 160 mm the view shows about 50.4 mm above its centre, and the reach is roughly 70 % of
    // that.
    EXPECT_NEAR(axisReach(*f.editor), 35.3, 0.05);
    const double reach = axisReach(*f.editor);
    f.open(commandOf(Kind::pattern, BodyPattern{}));
    const UUID sketch = f.ids[0];
    using Segment = std::optional<std::pair<Vec3, Vec3>>;
    // The 40 mm line is drawn 10 mm past each end, from -10 to 50, while the world axis runs the
    // full reach both ways from the origin.
    EXPECT_EQ(axisPreview(*f.editor, Axis::sketchLine(sketch, lineID(*f.editor, sketch, a, b))),
              (Segment{{{-10, 0, 0}, {50, 0, 0}}}));
    EXPECT_EQ(axisPreview(*f.editor, Axis::world(2)), (Segment{{{0, 0, -reach}, {0, 0, reach}}}));
    EXPECT_EQ(axisPreview(*f.editor, Axis::sketchX()), std::nullopt);
    // Every box edge is straight, so each is offered; a hidden box offers none.
    const auto edges = [&] {
        return std::ranges::count_if(axisCandidates(*f.editor),
                                     [](const auto& c) { return c.axis.template is<Axis::Edge>(); });
    };
    EXPECT_EQ(edges(), 12);
    // No regeneration is finished after this change, so the candidates must follow the project's
    // hidden flag and not just the last result.
    f.editor->updateProject([&](Project& p) { p.bodies[f.box].hidden = true; });
    EXPECT_EQ(edges(), 0);

    camera.distance = 50;
    f.editor->camera = camera;
    // In proportion to the distance the reach would be about 11 mm here, so this shows the lower
    // limit of 30 mm.
    EXPECT_EQ(axisReach(*f.editor), 30);
}

TEST(CommandPreviews, ProfileSketchLinesAreTheDraftsOwnAndCurvedEdgesAreNotAxes) {
    BoxView f({sketchOnXY(rectangleAnd({0, 0}, {10, 10}, {line({20, 0}, {20, 10})})),
               Primitive{{Primitive::Kind::Cylinder{5, 10}}, PlaneRef::standard(StandardPlane::xy)}},
              false);
    const UUID sketch = f.ids[0];
    // Two points in the square, one outside every region.
    f.open(commandOf(Kind::revolve, Revolve{sketch, {{1, 1}, {9, 9}, {50, 50}}}));
    // Two points fall in the same square and the third in no region, so the set holds a single
    // index: duplicates merge and misses are dropped.
    EXPECT_EQ(pickedProfileRegions(*f.editor), (std::set<int>{0}));
    const auto candidates = axisCandidates(*f.editor);
    const UUID side = lineID(*f.editor, sketch, {20, 0}, {20, 10});
    // The loose line is listed once, as an axis of the draft's own sketch, although it bounds no
    // region.
    EXPECT_EQ(std::ranges::count(candidates, Axis::line(side), &AxisCandidate::axis), 1);
    // The cylinder's rims are curved.
    EXPECT_EQ(std::ranges::count_if(candidates, [](const auto& c) { return c.axis.template is<Axis::Edge>(); }), 0);
    const auto x = axisPreview(*f.editor, Axis::sketchX());
    ASSERT_TRUE(x);
    EXPECT_EQ(x->second, (Vec3{axisReach(*f.editor), 0, 0}));
}

TEST(Measure, ThreeClicksKeepTheThirdAndAMissClears) {
    BoxView f({Primitive{{Primitive::Kind::Box{{20, 20, 20}}}, PlaneRef::standard(StandardPlane::xy), {-40, 0}}});
    beginMeasure(*f.editor);
    f.harness.finishRegeneration();
    // Read after the opening regeneration has finished, so that the difference below counts the
    // clicks alone, one revision each.
    const int64_t before = f.editor->sceneRevision;
    // The first two clicks land on different boxes and complete a pair; the third starts a new
    // one. It is 5 mm from the nearest edges, far enough from a corner to keep its own position.
    const std::vector<Vec2> clicks{f.view({10, 10, 20}), f.view({-30, 10, 20}), f.view({5, 15, 20})};
    for (const Vec2 at : clicks) measureClick(*f.editor, at);
    const auto& measured = f.editor->command.get()->measured;
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].body, f.box);
    EXPECT_EQ(measured[0].face, topFace);
    EXPECT_NEAR(measured[0].point.x, 5, 1e-6);
    EXPECT_EQ(f.editor->sceneRevision - before, 3);
    // This corner of the view lies well away from both boxes, and a click on nothing drops the
    // remaining place.
    measureClick(*f.editor, {10, 10});
    EXPECT_TRUE(f.editor->command.get()->measured.empty());
}

TEST(Measure, ClicksNearACornerTakeTheVisibleCorner) {
    BoxView f;
    beginMeasure(*f.editor);
    f.harness.finishRegeneration();
    // The top corner shows 8.09 view points from this click, the bottom corner under it 6.86.
    const Vec2 at{500, 200};
    // The nearer corner on screen is hidden behind the top face. Choosing by view distance alone
    // would put the place 20 mm too low.
    const auto place = measurePick(*f.editor, at);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->point, (Vec3{20, 20, 20}));
    EXPECT_EQ(place->face, topFace);
    struct Case {
        double fromCorner; // view points, towards the face's centre
        bool snapped;
    };
    const Vec2 corner = f.view({20, 20, 20});
    for (const Case c : {Case{9, true}, Case{10.01, false}}) {
        // Left and down in the view leads from this corner towards the face's centre. Dividing by
        // the square root of 2 makes the diagonal step exactly fromCorner long, so 9 falls inside
        // the 10 point limit and 10.01 just outside; the latter still gives a place on the face.
        const Vec2 p = corner + Vec2{-1, 1} * (c.fromCorner / std::sqrt(2.0));
        const auto measured = measurePick(*f.editor, p);
        ASSERT_TRUE(measured);
        EXPECT_EQ(measured->point == (Vec3{20, 20, 20}), c.snapped) << c.fromCorner;
    }
}

TEST(Measure, StartingLeavesTheSketchWithoutPicks) {
    BoxView f({sketchOnXY(Sketch::rectangle({0, 0}, {5, 5}))});
    // Measuring must start from inside a sketch here, or the check that the sketch was left would
    // prove nothing.
    f.editor->enterSketch(f.ids[0]);
    f.harness.finishRegeneration();
    f.harness.loop.advance(100ms);
    beginMeasure(*f.editor);
    EXPECT_FALSE(f.editor->mode->sketchID());
    EXPECT_EQ(f.editor->command.get()->kind, Kind::measure);
    EXPECT_TRUE(f.editor->command.get()->measured.empty());
}

} // namespace
} // namespace Quarvel
