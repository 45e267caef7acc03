/*
 * Checks the fixes offered for places that print badly, from finding them to carrying them out.
 * The tests for bed fillets and sideways holes plant findings in editor->result under the id of a
 * step, then list the fixes or apply one and read the project and the message. Chamfering a bed
 * fillet or pointing a hole changes the project at once, whereas thickening a wall opens a command
 * that waits for the user. Wall and gap fixes need real geometry, because they depend on the face
 * a spot lies on, and use the extrusion in Box for it.
 */
#include <gtest/gtest.h>

#include "app/features/PrintFixes.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// The size is 2 in each step made here, and a chamfer made from one must carry it over. Anchors
// are left unset; a test that follows them adds its own.
Feature filletStep(const UUID& body, std::vector<int> edges, std::string name = "Fillet 1") {
    return Feature{UUID::random(), std::move(name), false, FeatureOperation::fillet({body, std::move(edges), 2}),
                   std::nullopt};
}

Anchor edgeAnchor(const UUID& body, int index) { return Anchor{Anchor::Kind::edge, body, index}; }

// An editor whose last result reports the bed fillet of the project's step.
std::shared_ptr<Editor> withBedFillet(CommandHarness& h, const Project& project, const UUID& step,
                                      PrintAware::BedFillet fillet) {
    // The project must contain the step, since its anchors are read through the lookup. A step
    // without anchors gets an empty list.
    auto editor = h.open(project);
    RegenResult result = editor->result;
    result.bedFillets[step] = std::move(fillet);
    // The anchors as the regeneration took them again.
    result.anchors[step] = project[step]->anchors.value_or(std::vector<Anchor>{});
    editor->result = result;
    return editor;
}

// With all its edges on the bed the fillet needs no second step: the step itself turns into a
// chamfer with the same edges and size. A numbered default name follows the new kind, while a name
// of another form, such as "Base edges", stays.
TEST(PrintFixes, AFilletWhollyOnTheBedBecomesAChamferInPlace) {
    const UUID body = UUID::random();
    struct Case {
        std::string name, renamed;
    };
    const Case cases[] = {{"Fillet 1", "Chamfer 1"}, {"Base edges", "Base edges"}};
    for (const Case& c : cases) {
        Project project;
        Feature fillet = filletStep(body, {1, 2}, c.name);
        // The face anchor has the same index, 2, as one of the edges, so the kind has to be
        // compared as well as the index. Only the edge anchors may remain.
        fillet.anchors = std::vector{edgeAnchor(body, 1), Anchor{Anchor::Kind::face, body, 2}, edgeAnchor(body, 2)};
        project.features = {fillet};
        CommandHarness h;
        auto editor = withBedFillet(h, project, fillet.id, {body, {1, 2}, true, 2});
        chamferBedFillet(*editor, fillet.id);
        const Feature& step = editor->project->features.at(0);
        EXPECT_EQ(step.name, c.renamed);
        EXPECT_EQ(step.operation, FeatureOperation::chamfer({body, {1, 2}, 2}));
        EXPECT_EQ(step.anchors, (std::vector{edgeAnchor(body, 1), edgeAnchor(body, 2)}));
        EXPECT_EQ(editor->message.get(), "The fillet on the bed is a chamfer now.");
    }
}

// The edges are divided between two steps: of {1, 2, 3, 4}, the new chamfer takes {2, 4} and the
// fillet keeps {1, 3}, along with its id and name. The chamfer is inserted directly before the
// fillet, and both have size 2.
TEST(PrintFixes, SomeEdgesOnTheBedGetAChamferStepBeforeTheFillet) {
    const UUID body = UUID::random();
    // Run without and with a rollback. The inserted step moves a rollback of 1 to 2, so it keeps
    // its place relative to the fillet; without one, none appears.
    for (const std::optional<int> rollback : {std::optional<int>(), std::optional<int>(1)}) {
        Project project;
        Feature fillet = filletStep(body, {1, 2, 3, 4});
        // Out of edge order and without an entry for edge 3. Each step gets the anchors of its own
        // edges in the order stored here: 4 and 2 for the chamfer, 1 for the fillet.
        fillet.anchors = std::vector{edgeAnchor(body, 4), edgeAnchor(body, 1), edgeAnchor(body, 2)};
        const Feature later = filletStep(UUID::random(), {0}, "Fillet 2");
        project.features = {fillet, later};
        project.rollback = rollback;
        CommandHarness h;
        auto editor = withBedFillet(h, project, fillet.id, {body, {2, 4}, false, 2});
        chamferBedFillet(*editor, fillet.id);
        const Project& p = editor->project;
        ASSERT_EQ(p.features.size(), 3u);
        EXPECT_EQ(p.features[0].name, "Chamfer 1");
        EXPECT_EQ(p.features[0].operation, FeatureOperation::chamfer({body, {2, 4}, 2}));
        EXPECT_EQ(p.features[0].anchors, (std::vector{edgeAnchor(body, 4), edgeAnchor(body, 2)}));
        EXPECT_EQ(p.features[1].id, fillet.id);
        EXPECT_EQ(p.features[1].name, "Fillet 1");
        EXPECT_EQ(p.features[1].operation, FeatureOperation::fillet({body, {1, 3}, 2}));
        EXPECT_EQ(p.features[1].anchors, std::vector{edgeAnchor(body, 1)});
        EXPECT_EQ(p.rollback, rollback ? std::optional(2) : std::nullopt);
        EXPECT_EQ(editor->message.get(), "The edges on the bed are chamfered; the others keep their fillet.");
    }
}

// A fillet is listed when it leans more than the limit and its step is not suppressed. The order
// is by lean and not by place in the project, so Fillet 2 comes before Fillet 1.
TEST(PrintFixes, ListsFilletsLeaningPastTheLimitSteepestFirst) {
    const UUID body = UUID::random();
    Project project;
    const Feature shallow = filletStep(body, {1}, "Fillet 1"), steep = filletStep(body, {2}, "Fillet 2");
    Feature off = filletStep(body, {3}, "Fillet 3");
    off.suppressed = true;
    project.features = {shallow, steep, off};
    CommandHarness h;
    auto editor = h.open(project);
    // At the same layer height, size 5 leans further than size 0.8. The hidden one equals the
    // large one in size, so its suppressed step is the reason it stays out.
    const PrintAware::BedFillet small{body, {1}, true, 0.8}, large{body, {2}, true, 5}, hidden{body, {3}, true, 5};
    RegenResult result = editor->result;
    result.bedFillets = {{shallow.id, small}, {steep.id, large}, {off.id, hidden}};
    editor->result = result;
    const double layer = editor->printSettings()->layer;
    // A lean equal to the limit is not past it, so the small fillet is left out here and joins the
    // list once the limit drops by 1e-9.
    editor->overhangLimit = small.overhang(layer);
    auto fixes = bedFilletFixes(*editor);
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_EQ(fixes[0].feature.id, steep.id);
    editor->overhangLimit = small.overhang(layer) - 1e-9;
    fixes = bedFilletFixes(*editor);
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(fixes[0].feature.id, steep.id);
    EXPECT_EQ(fixes[1].feature.id, shallow.id);
    EXPECT_DOUBLE_EQ(fixes[1].angle, small.overhang(layer));
}

// Of four holes reported on their side, the list keeps the one whose roof is round and whose step
// is active. Flat and teardrop roofs are passed over, and so is the suppressed Hole 4.
TEST(PrintFixes, RoundTopHolesOnTheirSideGetAPointedTop) {
    Project project;
    const auto hole = [&](Hole::Roof roof, bool suppressed, std::string name) {
        Hole h = Hole::make(PlaneRef::standard(StandardPlane::xz), {{0, 0}});
        h.roof = roof;
        Feature f{UUID::random(), std::move(name), suppressed, h, std::nullopt};
        project.features.push_back(f);
        return f.id;
    };
    const UUID round = hole(Hole::Roof::round, false, "Hole 1");
    const UUID flat = hole(Hole::Roof::flat, false, "Hole 2");
    const UUID pointed = hole(Hole::Roof::teardrop, false, "Hole 3");
    const UUID off = hole(Hole::Roof::round, true, "Hole 4");
    CommandHarness h;
    auto editor = h.open(project);
    RegenResult result = editor->result;
    // The same value for each hole, so the choice rests on roof and suppression alone.
    result.sidewaysHoles = {{round, 6}, {flat, 6}, {pointed, 6}, {off, 6}};
    editor->result = result;
    const auto fixes = sidewaysHoleFixes(*editor);
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_EQ(fixes[0].feature.id, round);
    EXPECT_EQ(fixes[0].value, 6);

    makeTeardrop(*editor, round);
    EXPECT_EQ(editor->project.get()[round]->operation.get<Hole>().roof, Hole::Roof::teardrop);
    EXPECT_EQ(editor->message.get(), "Hole 1 has a pointed top now: it prints without support.");
    // Emptied first, so that the silence after an unknown id cannot be mistaken for the message of
    // the earlier fix.
    editor->message = std::nullopt;
    makeTeardrop(*editor, UUID::random());
    EXPECT_EQ(editor->message.get(), std::nullopt);
}

// The box from (-10, -5, 0) to (10, 5, 10) and the index of its top face.
struct Box {
    // Members are initialised in this order, and editor needs both r and h, so it has to come
    // after them.
    ExtrudedRectangle r = ExtrudedRectangle::make();
    CommandHarness h;
    std::shared_ptr<Editor> editor = h.open(r.project);
    // Searches for the face, as its index depends on how the shape was built. A face that is not
    // flat has no plane and is skipped, and 0.99 leaves room for rounding in the normal. Gives -1
    // if no face points up.
    int top() const {
        const auto& shape = *editor->result->body(r.extrude)->shape;
        for (int f = 0; f < shape.faceCount(); ++f)
            if (const auto plane = shape.plane(f); plane && plane->normal.z > 0.99) return f;
        return -1;
    }
    // Places the spot on the top face, or above it by the given distance, which is how a test gets
    // a spot that touches no face.
    PrintSpot spot(PrintIssue::Kind kind, double value, bool vertical = false, double above = 0) const {
        PrintSpot s;
        s.kind = kind;
        s.body = r.extrude;
        s.centre = {2, 1, 10 + above};
        // Length 3 and not 1: a fix has to find the face and the right offset from a normal that
        // is not a unit vector.
        s.normal = {0, 0, 3};
        s.value = value;
        s.vertical = vertical;
        return s;
    }
};

// A wall of 0.5 is offset by 0.3, which brings it to the 0.8 that the next case accepts as thick
// enough. Widening a gap uses a negative offset, so the face moves back into its body. A vertical
// wall gets no fix, but a vertical gap does, and 0.06 above the face is already too far away to
// count as lying on it.
TEST(PrintFixes, ThinWallsAndNarrowGapsOffsetTheFaceTheSpotLiesOn) {
    using K = PrintIssue::Kind;
    Box box;
    box.editor->setPrintSettings(PrintSettings::make(0.4, 0.2));
    const int top = box.top();
    ASSERT_GE(top, 0);
    struct Case {
        const char* what;
        PrintSpot spot;
        std::optional<FaceFix> thicken, widen;
    };
    const Case cases[] = {
        {"a thin wall", box.spot(K::tooThin, 0.5), FaceFix{top, 0.3}, std::nullopt},
        {"a wall thick enough", box.spot(K::thin, 0.8), std::nullopt, std::nullopt},
        {"a vertical wall", box.spot(K::thin, 0.5, true), std::nullopt, std::nullopt},
        {"a closing gap", box.spot(K::gapCloses, 0.3), std::nullopt, FaceFix{top, -0.15}},
        {"a tight vertical gap", box.spot(K::gapTight, 0.3, true), std::nullopt, FaceFix{top, -0.15}},
        {"off every face", box.spot(K::tooThin, 0.5, false, 0.06), std::nullopt, std::nullopt},
        {"a bridge", box.spot(K::longBridge, 0.5), std::nullopt, std::nullopt},
    };
    // Both functions are asked about each spot, so a wall must also be refused a widening and a
    // gap a thickening.
    for (const Case& c : cases) {
        EXPECT_EQ(thickenWallFix(*box.editor, c.spot), c.thicken) << c.what;
        EXPECT_EQ(widenGapFix(*box.editor, c.spot), c.widen) << c.what;
    }
}

// The fix takes the place of the Extrude command already in progress and fills a draft with the
// face and the offset of 0.3. The project stays equal to the copy taken before the call, since
// nothing is applied until the user confirms.
TEST(PrintFixes, ThickenOpensOffsetFaceForTheUserToConfirm) {
    Box box;
    box.editor->setPrintSettings(PrintSettings::make(0.4, 0.2));
    begin(*box.editor, commandOf(Kind::extrude, Extrude{}));
    const Project before = box.editor->project;
    thickenWall(*box.editor, box.spot(PrintIssue::Kind::tooThin, 0.5));
    const auto& open = box.editor->command.get();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->kind, Kind::offsetFaces);
    EXPECT_EQ(open->draft->name, "Offset Face 1");
    EXPECT_EQ(open->draft->operation, FeatureOperation(OffsetFaces{box.r.extrude, {box.top()}, 0.3}));
    EXPECT_EQ(box.editor->project.get(), before);

    // A wall spot has no gap to widen, so the call must leave the offsetFaces command open.
    widenGap(*box.editor, box.spot(PrintIssue::Kind::tooThin, 0.5));
    EXPECT_EQ(box.editor->command.get()->kind, Kind::offsetFaces);
}

// The open command changes kind but keeps its body, edges and size. Its name is numbered against
// the project, where Chamfer 1 is taken, so it becomes Chamfer 2. A second call finds a chamfer
// already open and must not count on to Chamfer 3.
TEST(PrintFixes, AFilletCommandTurnsIntoAChamferCommand) {
    Project project;
    project.features = {Feature{UUID::random(), "Chamfer 1", false, FeatureOperation::chamfer({}), std::nullopt}};
    CommandHarness h;
    auto editor = h.open(project);
    const EdgeTreatment treatment{UUID::random(), {3, 1}, 2.5};
    Command fillet = commandOf(Kind::fillet, FeatureOperation::fillet(treatment));
    fillet.draft->name = "Fillet 1";
    begin(*editor, fillet);
    useChamferInstead(*editor);
    const auto& open = *editor->command.get();
    EXPECT_EQ(open.kind, Kind::chamfer);
    EXPECT_EQ(open.draft->name, "Chamfer 2");
    EXPECT_EQ(open.draft->operation, FeatureOperation::chamfer(treatment));
    useChamferInstead(*editor);
    EXPECT_EQ(editor->command.get()->draft->name, "Chamfer 2");
}

TEST(PrintFixes, AFilamentIsStoredWithTheBodysInformation) {
    auto r = ExtrudedRectangle::make();
    // Leaves the body without stored information, so the first setFilament has to create the
    // entry, with "Body" and a grey of 0.7 as its defaults.
    r.project.bodies.clear();
    CommandHarness h;
    auto editor = h.open(r.project);
    int changes = 0;
    // Two calls must give two changes: creating the entry and storing the filament count as one.
    editor->onChange = [&](const Project&, MergeKey) { ++changes; };
    setFilament(*editor, 2, r.extrude);
    const BodyInfo& info = editor->project->bodies.at(r.extrude);
    EXPECT_EQ(info.filament, 2);
    EXPECT_EQ(info.name, "Body");
    EXPECT_EQ(info.color, (TolvaKernel::Vec3f{0.7f, 0.7f, 0.7f}));
    // Takes the filament away but keeps the entry, which the lookup with at relies on.
    setFilament(*editor, std::nullopt, r.extrude);
    EXPECT_EQ(editor->project->bodies.at(r.extrude).filament, std::nullopt);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace Quarvel
