/*
 * Checks the rules that can be read from a Command value alone; no test here opens an editor or
 * finishes a regeneration. Most tests build a command with commandOf from a kind and an optional
 * draft operation, change a field or two, and compare what a free function reads back: the pick
 * mode, the prompt, readiness, the title or the preview rule. The larger tests are tables, so a
 * new rule can be covered by a new row. Prompts and titles are compared word for word, so
 * rewording one in the program needs the same change here.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandModel.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// The typed offset is added to the one the plane already carries: 5 + 2.5 = 7.5 for the standard
// plane and -1 + 2.5 = 1.5 for the face. A command without a plane stays without one rather than
// falling back to a default. These values are exact in binary, so plain equality is enough.
TEST(CommandModel, OffsetPlaneAddsTheTypedOffsetToEitherKindOfPlane) {
    const UUID body = UUID::random();
    struct Case {
        std::optional<PlaneRef> plane;
        std::optional<PlaneRef> expected;
    };
    for (const Case& c :
         {Case{PlaneRef::standard(StandardPlane::xy, 5), PlaneRef::standard(StandardPlane::xy, 7.5)},
          Case{PlaneRef::face(body, 3, -1), PlaneRef::face(body, 3, 1.5)}, Case{std::nullopt, std::nullopt}}) {
        Command command;
        command.plane = c.plane;
        command.offset = 2.5;
        EXPECT_EQ(offsetPlane(command), c.expected);
    }
}

// The raw words are case-sensitive, so "Nylon" is read while "NYLON" gives no material instead of
// a nearest match. The loop then proves that each listed material survives the trip through
// rawValue and back. The list is written by hand, so a new material is covered only once it is
// added here.
TEST(CommandModel, PrintMaterialsReadOnlyTheirExactWords) {
    EXPECT_EQ(printMaterialFromRaw("pla"), std::nullopt);
    EXPECT_EQ(printMaterialFromRaw("Nylon"), PrintMaterial::nylon);
    EXPECT_EQ(printMaterialFromRaw("NYLON"), std::nullopt);
    for (PrintMaterial m : {PrintMaterial::pla, PrintMaterial::petg, PrintMaterial::abs, PrintMaterial::asa,
                            PrintMaterial::tpu, PrintMaterial::nylon})
        EXPECT_EQ(printMaterialFromRaw(rawValue(m)), m);
}

TEST(CommandModel, AGizmoPointsTheWayItsValueGrows) {
    // The tip is the origin plus the value times the direction: (1, 2, 3) - 3 × (0, 0, 1) = (1, 2,
    // 0). The negative value also turns the arrow round, so it points along -Z although the
    // gizmo's own direction is +Z.
    const Gizmo gizmo{ValueKey::extrudeDistance, {1, 2, 3}, {0, 0, 1}, -3};
    EXPECT_EQ(gizmo.arrowDirection(), (TolvaKernel::Vec3{0, 0, -1}));
    EXPECT_EQ(gizmo.tip(), (TolvaKernel::Vec3{1, 2, 0}));
}

TEST(CommandModel, PickModeFollowsTheActiveFieldAndTheDraft) {
    using Placement = PlaceCopies::Placement;
    // Wraps a placement in a whole operation, so that the rows below differ only in the placement,
    // which decides the mode.
    const auto copies = [](Placement placement) {
        PlaceCopies p;
        p.placement = std::move(placement);
        return FeatureOperation(p);
    };
    Split curveSplit = Split::make(UUID::random(), std::nullopt);
    curveSplit.mode = Split::Mode::curves;
    Split bedSplit = curveSplit;
    bedSplit.mode = Split::Mode::bed;
    struct Case {
        Kind kind;
        Field field;
        std::optional<FeatureOperation> draft;
        PickMode mode;
    };
    // The same field can ask for different picks. Field::center gives a position, a gear shaft or
    // a sketch point depending on the kind, and Field::plane on a split gives a plane without a
    // draft but a body once the draft is in bed mode. Copies without a draft pick positions, as
    // the points placement does.
    const Case cases[] = {
        {Kind::revolve, Field::axis, Revolve{}, PickMode::axis},
        {Kind::revolve, Field::profiles, Revolve{}, PickMode::profile},
        {Kind::placeCopies, Field::profiles, copies({Placement::Grid{}}), PickMode::plane},
        {Kind::placeCopies, Field::profiles, copies({Placement::Points{}}), PickMode::position},
        {Kind::placeCopies, Field::profiles, copies({Placement::Surface{}}), PickMode::face},
        {Kind::placeCopies, Field::profiles, std::nullopt, PickMode::position},
        {Kind::split, Field::plane, std::nullopt, PickMode::plane},
        {Kind::split, Field::plane, bedSplit, PickMode::body},
        {Kind::split, Field::path, curveSplit, PickMode::curveChain},
        {Kind::split, Field::bodies, curveSplit, PickMode::body},
        {Kind::hole, Field::points, Hole{}, PickMode::holePoint},
        {Kind::hole, Field::plane, Hole{}, PickMode::plane},
        {Kind::map, Field::profiles, MapImport{}, PickMode::profile},
        {Kind::map, Field::center, MapImport{}, PickMode::position},
        {Kind::gearSystem, Field::center, std::nullopt, PickMode::gearShaft},
        {Kind::sketchModify, Field::center, std::nullopt, PickMode::sketchPoint},
    };
    for (const Case& c : cases) {
        Command command = commandOf(c.kind, c.draft);
        // Set after commandOf, so the row's field replaces whichever one the new command started
        // with.
        command.activeField = c.field;
        // The kind and field are printed as numbers because a failure inside the loop would not
        // otherwise show which row it came from.
        EXPECT_EQ(pickMode(command), c.mode) << int(c.kind) << " " << int(c.field);
    }
}

TEST(CommandModel, DraftAccessorsReadOnlyTheirOwnOperations) {
    EXPECT_TRUE(sweepPath(commandOf(Kind::pipe, Pipe{})).empty());
    const UUID curve = UUID::random();
    Rib rib;
    // A path names its sketch and its curves, but sweepPath returns the curves alone.
    rib.path = CurveRef{UUID::random(), {curve}};
    EXPECT_EQ(sweepPath(commandOf(Kind::rib, rib)), std::vector<UUID>{curve});
    const UUID sketch = UUID::random();
    EXPECT_EQ(profileSketch(commandOf(Kind::revolve, Revolve{sketch})), sketch);
    EXPECT_EQ(profileSketch(commandOf(Kind::loft, Loft{})), std::nullopt);
    // A sweep keeps its profiles as ProfileRefs, so the list of profile points stays empty for it
    // while draftProfiles returns the one entry.
    EXPECT_TRUE(draftProfilePoints(commandOf(Kind::sweep, Sweep{{ProfileRef{sketch, {1, 1}}}})).empty());
    EXPECT_EQ(draftProfiles(commandOf(Kind::sweep, Sweep{{ProfileRef{sketch, {1, 1}}}})).size(), 1u);
}

TEST(CommandText, PromptsAskForWhatIsMissingAndDecideReadiness) {
    const UUID sketch = UUID::random(), body = UUID::random();
    Split curves = Split::make(body, std::nullopt);
    curves.mode = Split::Mode::curves;
    // The sketch is named but no curve is picked. That leaves the curves mode waiting for a click,
    // while the whole-sketch copy made next is ready with the same empty list.
    curves.curves = CurveRef{sketch, {}};
    Split whole = curves;
    whole.mode = Split::Mode::wholeSketch;
    Split bed = Split::make(body, std::nullopt);
    bed.mode = Split::Mode::bed;
    Combine combine{body, {UUID::random()}};
    Command measured = commandOf(Kind::measure);
    measured.measured = {MeasurePick{}, MeasurePick{{1, 0, 0}, body, 2}};
    // Copies the two picks and drops the second. The result is still ready although it has a
    // prompt, so readiness can't be replaced by a test for a missing prompt.
    Command oneMeasured = measured;
    oneMeasured.measured.pop_back();
    struct Case {
        Command command;
        std::optional<std::string> prompt;
        bool ready;
    };
    // An extrude of 0 still asks for a distance while -4 is accepted, so it is the size that
    // counts and not the sign. The face offset of 1e-10 is treated like zero, and -0.5 is enough.
    // Missing inputs come as separate rows, for example a combine that has its body but no tool
    // bodies.
    const Case cases[] = {
        {commandOf(Kind::extrude, Extrude{sketch, {{0, 0}}, {}, 0}), "Drag the arrow or type a distance.", false},
        {commandOf(Kind::extrude, Extrude{sketch, {{0, 0}}, {}, -4}), std::nullopt, true},
        {commandOf(Kind::extrude, Extrude{sketch, {}, {}, 5}), "Select closed profiles of a sketch, or a flat face.",
         false},
        {commandOf(Kind::split, curves), "Click a sketch curve to split along (Shift-click for more).", false},
        {commandOf(Kind::split, whole), std::nullopt, true},
        {commandOf(Kind::split, bed), std::nullopt, true},
        {commandOf(Kind::split, Split::make(std::nullopt, std::nullopt)), "Select the body to split.", false},
        {commandOf(Kind::pattern, Move{}), std::nullopt, true},
        {commandOf(Kind::combine, combine), std::nullopt, true},
        {commandOf(Kind::combine, Combine{body}), "Select the tool bodies to join, cut or intersect with it.", false},
        {commandOf(Kind::offsetFaces, OffsetFaces{body, {1}, 1e-10}), "Drag the arrow or type a distance.", false},
        {commandOf(Kind::offsetFaces, OffsetFaces{body, {1}, -0.5}), std::nullopt, true},
        {commandOf(Kind::hole, Hole::make(PlaneRef::standard(StandardPlane::xy), {})),
         "Click where the holes go. Click a hole again to remove it.", false},
        {commandOf(Kind::pipe), "Select sketch curves joined end to end (click them; again to unpick).", false},
        {commandOf(Kind::loft, Loft{{ProfileRef{sketch, {}}}}),
         "Select two or more profiles in order, one in each sketch.", false},
        {commandOf(Kind::sketch), "Select a plane or a flat face to sketch on.", false},
        {measured, std::nullopt, true},
        {oneMeasured, "Click a second place to measure the distance.", true},
        {commandOf(Kind::layOnFace), "Click the face to lay on the bed.", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prompt(c.command), c.prompt) << int(c.command.kind);
        EXPECT_EQ(isReady(c.command), c.ready) << int(c.command.kind);
    }
}

TEST(CommandText, TitlesNameTheToolOrItsDraft) {
    // Without a pattern the command has its general title; setting a circular pattern on the same
    // command changes it.
    Command circular = commandOf(Kind::sketchModify);
    EXPECT_EQ(title(circular), "Move / Copy Curves");
    circular.pattern = SketchPattern::make(SketchPattern::Kind::circular);
    EXPECT_EQ(title(circular), "Circular Pattern");

    Command library = commandOf(Kind::libraryPart);
    EXPECT_EQ(title(library), "Library Part");
    library.library = LibraryDraft{.part = {.title = "Hinge"}};
    EXPECT_EQ(title(library), "Hinge");
    // Marks the draft as an edit of a placed part. The title keeps the part's own name and puts
    // "Edit" in front.
    library.library->editing = TolvaCore::LibraryInstance{};
    EXPECT_EQ(title(library), "Edit Hinge");

    // Hole and split give an empty title without a draft, whereas a primitive falls back to a
    // general word until its draft says which shape it is.
    EXPECT_EQ(title(commandOf(Kind::hole)), "");
    EXPECT_EQ(title(commandOf(Kind::split)), "");
    EXPECT_EQ(title(commandOf(Kind::primitive)), "Primitive");
    EXPECT_EQ(title(commandOf(Kind::primitive, Primitive{{Primitive::Kind::Sphere{3}}})), "Sphere");
    BodyPattern circle;
    circle.kind = BodyPattern::Kind::circular;
    EXPECT_EQ(title(commandOf(Kind::pattern, circle)), "Circular Pattern");
}

TEST(CommandText, LibraryAndPhotoCommandsAreReadyOnlyWithoutErrors) {
    Command library = commandOf(Kind::libraryPart);
    library.library = LibraryDraft{.part = {.title = "Hinge"}, .preview = Project{}};
    EXPECT_TRUE(isReady(library));
    // The preview is still there, so this shows that a build in progress is enough to hold the
    // command back.
    library.library->building = true;
    EXPECT_FALSE(isReady(library));

    Command photo = commandOf(Kind::photoOutline, Sketch{});
    photo.photo = PhotoDraft{};
    // An error takes the place of the usual prompt and blocks readiness, even though the command
    // already has a sketch as its draft.
    photo.photo->error = "The photo has no paper in it.";
    EXPECT_EQ(prompt(photo), "The photo has no paper in it.");
    EXPECT_FALSE(isReady(photo));
}

TEST(CommandModel, FunctionAndMapDraftsShowBeforeTheirTargetIsChosen) {
    Command map = commandOf(Kind::map, MapImport{});
    // The missing target blocks finishing but not the preview, so the two answers must stay
    // independent. An empty extrude, by contrast, previews nothing.
    map.targetChosen = false;
    EXPECT_FALSE(isReady(map));
    EXPECT_TRUE(previewsDraft(map));
    EXPECT_FALSE(previewsDraft(commandOf(Kind::extrude, Extrude{})));
}

} // namespace
} // namespace Quarvel
