/*
 * Starts modelling commands on small projects and checks the draft that each start leaves behind.
 * A test builds a project, opens it through CommandHarness, sets the selection the start will read
 * and calls a begin function. It then reads the typed record with draftRecord, and the draft's
 * name and active field with open. A new start replaces the command before it, so one editor can
 * serve several starts in a row. Picks have to be set again before a start that needs them; the
 * curve pattern is the exception and keeps its selection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/commands/CommandStarts.h"
#include "app/commands/PlaneResolution.h"
#include "app/tests/CommandFixtures.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// Dereferences the optional without a check, so a command must be open. A test that expects no
// command looks at editor->command.get() itself.
const Command& open(const std::shared_ptr<Editor>& editor) { return *editor->command.get(); }

// The first face of a built body that passes `test`; -1 when none does.
int faceWhere(const Editor& editor, const UUID& body, const std::function<bool(const TolvaKernel::Shape&, int)>& test) {
    // The body is looked up in the evaluated result and dereferenced unchecked, so its id must
    // name a body that the project really builds.
    const auto& shape = *editor.result->body(body)->shape;
    for (int face = 0; face < shape.faceCount(); ++face)
        if (test(shape, face)) return face;
    return -1;
}

// A box body of the given size standing on xy at the origin; its id is the step's.
UUID addBox(Project& project, TolvaKernel::Vec3 size, TolvaKernel::Vec2 at = {0, 0}) {
    // `at` places a corner of the box, not its centre. The Move test below relies on this: boxes
    // at x 0 and x 30 span 0..10 and 30..40, which puts their common centre at x 20.
    return project.append(Primitive{{Primitive::Kind::Box{size}}, PlaneRef::standard(StandardPlane::xy), at});
}

TEST(CommandStarts, NamesCountUpFromTheSmallestFreeNumber) {
    // A gap is filled before the count goes on: with 1 and 2 taken the next name is 3, but with
    // just 2 taken it is 1. Counting the existing steps would give 2 in the second case and clash.
    for (const auto& [existing, expected] : {std::pair{std::vector<std::string>{"Extrude 1", "Extrude 2"}, "Extrude 3"},
                                             std::pair{std::vector<std::string>{"Extrude 2"}, "Extrude 1"}}) {
        CommandHarness h;
        Project project;
        // The steps are empty extrudes, because nothing but their names matters here.
        for (const auto& name : existing) project.append(Extrude{}, name);
        auto editor = h.open(project);
        beginExtrude(*editor);
        EXPECT_EQ(open(editor).draft->name, expected);
    }
}

TEST(CommandStarts, AnExtrudeTakesTheOnlyRegionOrTheRingOfTwoPickedCircles) {
    CommandHarness h;
    Project project;
    // Two circles around one centre bound two regions: the disc inside radius 4 and the ring from
    // 4 to 10.
    const SketchEntity outer = circle({0, 0}, 10), inner = circle({0, 0}, 4);
    const UUID rings = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {outer, inner}));
    const UUID single = project.append(sketchOn(PlaneRef::standard(StandardPlane::xz), {circle({30, 0}, 2)}));
    auto editor = h.open(project);

    // No region is picked. The selected sketch holds a single one, so the start can take it
    // without asking.
    editor->selectedFeature = single;
    beginExtrude(*editor);
    EXPECT_EQ(draftRecord<Extrude>(editor).profiles.size(), 1u);
    EXPECT_EQ(draftRecord<Extrude>(editor).sketch, single);

    editor->enterSketch(rings);
    // Waits out the pending evaluation before the picks are made and the next start reads the
    // result.
    h.finishRegeneration();
    editor->selection = Selection{Pick::sketchEntity(outer.id), Pick::sketchEntity(inner.id)};
    beginExtrude(*editor);
    const auto& ring = draftRecord<Extrude>(editor);
    ASSERT_EQ(ring.profiles.size(), 1u);
    // A profile is stored as a point inside its region. Being more than 4 from the centre puts the
    // point outside the inner circle, so it marks the ring and not the disc.
    EXPECT_GT(TolvaKernel::length(ring.profiles[0]), 4);
    // Starting the extrude leaves the sketch and empties the selection, which is why both are set
    // up again for the second half of the test.
    EXPECT_EQ(editor->mode->sketchID(), std::nullopt);
    EXPECT_TRUE(editor->selection->empty());

    // The ring picked as a region as well is not taken twice.
    const auto& regions = editor->result->sketchRegions.at(rings);
    // The order of the regions is not assumed. The stored point tells which of the two is the
    // ring: if region 0 does not contain it, region 1 does.
    const int ringIndex = regions[0].contains(ring.profiles[0]) ? 0 : 1;
    editor->enterSketch(rings);
    editor->selection =
        Selection{Pick::region(rings, ringIndex), Pick::sketchEntity(outer.id), Pick::sketchEntity(inner.id)};
    // The region pick and the pair of circles both lead to the ring, so three picks must still
    // give one profile.
    beginExtrude(*editor);
    EXPECT_EQ(draftRecord<Extrude>(editor).profiles.size(), 1u);
}

TEST(CommandStarts, AnExtrudeOfFacesTakesOnlyFlatOnes) {
    CommandHarness h;
    Project project;
    const UUID rod =
        project.append(Primitive{{Primitive::Kind::Cylinder{5, 10}}, PlaneRef::standard(StandardPlane::xy)});
    auto editor = h.open(project);
    // The rod's wall answers cylinder() and its two ends answer plane(), so the kind of surface
    // finds a face without relying on how the kernel numbers them.
    const int side = faceWhere(*editor, rod, [](const auto& s, int f) { return s.cylinder(f).has_value(); });
    const int flat = faceWhere(*editor, rod, [](const auto& s, int f) { return s.plane(f).has_value(); });
    // The round face comes first in the selection, so a start that simply took the first pick
    // would fail.
    editor->selection = Selection{Pick::face(rod, side), Pick::face(rod, flat)};
    beginExtrude(*editor);
    const auto& extrude = draftRecord<Extrude>(editor);
    EXPECT_EQ(extrude.faces, (std::vector<FaceRef>{{rod, flat}}));
    EXPECT_TRUE(extrude.profiles.empty());
    // An extrude of faces has no sketch behind it: the id in its sketch field must not name any
    // step of the project.
    EXPECT_FALSE((*editor->project)[extrude.sketch]);
}

TEST(CommandStarts, ProfileToolsStartWithTheirDefaults) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    // The face fills the revolve's profile, so the axis is the next thing to pick even though the
    // record already holds the sketch's y axis as a default.
    editor->selection = Selection{Pick::face(r.extrude, 0)};
    beginRevolve(*editor);
    const auto& revolve = draftRecord<Revolve>(editor);
    EXPECT_EQ(revolve.faces.size(), 1u);
    EXPECT_EQ(revolve.axis, Revolve::Axis::sketchY());
    EXPECT_EQ(revolve.angle, 360);
    EXPECT_EQ(open(editor).activeField, Field::axis);

    editor->selection = Selection{Pick::region(r.sketch, 0)};
    beginSweep(*editor);
    EXPECT_EQ(open(editor).activeField, Field::path);
    // Started again without new picks, the sweep asks for profiles instead of a path. That shows
    // the first start used up the region.
    beginSweep(*editor);
    EXPECT_EQ(open(editor).activeField, Field::profiles);

    beginPipe(*editor);
    EXPECT_EQ(draftRecord<Pipe>(editor), Pipe{});
    // The comparison with Pipe{} covers the whole record but would follow any change of the
    // defaults, since both sides would move together. The number pins the default itself, as do
    // the two for the rib.
    EXPECT_EQ(draftRecord<Pipe>(editor).diameter, 6);
    beginRib(*editor);
    EXPECT_EQ(draftRecord<Rib>(editor).thickness, 2);
    EXPECT_EQ(draftRecord<Rib>(editor).depth, 10);
}

TEST(CommandStarts, EachHoleStyleIsSizedForItsHardware) {
    using FK = Fastener::Kind;
    // One row per hole style: the fastener passed to beginHole, then the values expected in the
    // record. `kind` is empty for a plain hole.
    struct Case {
        std::optional<FK> kind;
        Hole::Kind hole;
        double diameter, depth;
        bool through;
        double tip, counterDiameter, counterDepth;
        std::optional<Fit> fit;
    };
    // The pocket sizes 9 and 3 stay at their defaults in the rows whose hole is simple; the socket
    // head and the nut set their own, 5.5 by 3.2 and 5.5 by 2.7. A tip angle of 180 means a flat
    // bottom, which the insert and the magnet get, while the drilled holes keep 118. Through holes
    // still carry a depth of 10.
    const Case cases[] = {
        {std::nullopt, Hole::Kind::simple, 5, 10, false, 118, 9, 3, std::nullopt},
        {FK::screw, Hole::Kind::simple, 3, 10, true, 118, 9, 3, Fit::slide},
        {FK::socketHead, Hole::Kind::counterbore, 3, 10, true, 118, 5.5, 3.2, Fit::slide},
        {FK::selfTapping, Hole::Kind::simple, 2.5, 10, false, 118, 9, 3, Fit::exact},
        {FK::insert, Hole::Kind::simple, 4, 6.7, false, 180, 9, 3, Fit::exact},
        {FK::nut, Hole::Kind::nutTrap, 3, 10, true, 118, 5.5, 2.7, Fit::tight},
        {FK::magnet, Hole::Kind::simple, 6, 2.1, false, 180, 9, 3, Fit::press},
    };
    CommandHarness h;
    auto editor = h.open();
    int n = 0;
    // All rows run in one editor, so a value left over from the row before would show. The magnet,
    // for example, must not inherit the nut's 5.5 pocket.
    for (const Case& c : cases) {
        beginHole(*editor, c.kind);
        const Hole& hole = draftRecord<Hole>(editor);
        EXPECT_EQ(hole.kind, c.hole);
        EXPECT_DOUBLE_EQ(hole.diameter, c.diameter);
        EXPECT_DOUBLE_EQ(hole.depth, c.depth);
        EXPECT_EQ(hole.throughAll, c.through);
        EXPECT_EQ(hole.tipAngle, c.tip);
        EXPECT_DOUBLE_EQ(hole.counterDiameter, c.counterDiameter);
        EXPECT_DOUBLE_EQ(hole.counterDepth, c.counterDepth);
        EXPECT_EQ(hole.fit, c.fit);
        // A plain hole must store no fastener at all, not a default one.
        EXPECT_EQ(hole.fastener.has_value(), c.kind.has_value());
        // Nothing is selected, so the hole still needs a plane. With a face picked the start moves
        // on to the points, as the next test shows.
        EXPECT_EQ(open(editor).activeField, Field::plane);
        EXPECT_EQ(open(editor).draft->name, "Hole 1") << ++n; // the project holds no hole yet
    }
}

TEST(CommandStarts, ACounterboreDrilledFromBelowGetsABridgeLayer) {
    // The bottom face of a block tipped about x, whose normal then leans by the given z.
    struct Case {
        // The angle tips the block about x; `bridge` is the expected layer thickness, empty where
        // no layer should be added.
        double tiltDegrees;
        std::optional<Fastener::Kind> kind;
        std::optional<double> bridge;
    };
    // The first two rows lie on either side of the limit for a face that counts as looking down: a
    // normal with z −0.8 gets the layer, one with −0.6 does not. The last three look straight
    // down, so there the fastener decides: the nut has a pocket to bridge, while the screw and the
    // plain hole have none.
    const Case cases[] = {
        {-36.8699, Fastener::Kind::socketHead, 0.2},          // normal (0, −0.6, −0.8)
        {-53.1301, Fastener::Kind::socketHead, std::nullopt}, // normal (0, −0.8, −0.6)
        {0, Fastener::Kind::nut, 0.2},
        {0, Fastener::Kind::screw, std::nullopt},
        {0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        auto r = ExtrudedRectangle::make();
        // The move comes after the extrude and keeps the body's id, so r.extrude now finds the
        // tipped block in the result.
        r.project.append(Move{{r.extrude}, {}, {c.tiltDegrees, 0, 0}, {}});
        auto editor = h.open(r.project);
        const double tilt = c.tiltDegrees * std::numbers::pi / 180;
        // This is (0, 0, −1) turned about x by the tilt. At −36.8699 degrees the sine is −0.6 and
        // the cosine 0.8, which gives (0, −0.6, −0.8).
        const TolvaKernel::Vec3 down{0, std::sin(tilt), -std::cos(tilt)};
        const int bottom = faceWhere(*editor, r.extrude, [&](const auto& s, int f) {
            const auto p = s.plane(f);
            // A dot product above 0.999 allows about 2.6 degrees of error. That absorbs the
            // rounded angles of the table and cannot match another side of the block, as those are
            // at least 90 degrees away.
            return p && TolvaKernel::dot(p->normal, down) > 0.999;
        });
        editor->selection = Selection{Pick::face(r.extrude, bottom)};
        beginHole(*editor, c.kind);
        EXPECT_EQ(draftRecord<Hole>(editor).plane, PlaneRef::face(r.extrude, bottom));
        EXPECT_EQ(open(editor).activeField, Field::points);
        if (c.bridge) {
            // ASSERT ends the test here, so the next line does not dereference an empty optional.
            ASSERT_TRUE(draftRecord<Hole>(editor).bridgeLayer);
            EXPECT_DOUBLE_EQ(*draftRecord<Hole>(editor).bridgeLayer, *c.bridge);
        } else {
            EXPECT_EQ(draftRecord<Hole>(editor).bridgeLayer, std::nullopt) << c.tiltDegrees;
        }
    }
}

TEST(CommandStarts, PrimitivesStandOnAFaceAnOriginPlaneOrXy) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    // With nothing selected the primitive stands on xy and becomes a body of its own. Its name
    // comes from the shape, hence "Box 1".
    beginPrimitive(*editor, {Primitive::Kind::Box{{20, 20, 20}}});
    const auto& box = draftRecord<Primitive>(editor);
    EXPECT_EQ(box.plane, PlaneRef::standard(StandardPlane::xy));
    EXPECT_EQ(box.mode, ResultMode::newBody);
    EXPECT_EQ(open(editor).draft->name, "Box 1");

    // The face wins although the origin plane was picked first. It also brings a body to work on,
    // so the mode turns to join with that body as the target.
    editor->selection = Selection{Pick::originPlane(StandardPlane::xz), Pick::face(r.extrude, 2)};
    beginPrimitive(*editor, {Primitive::Kind::Cylinder{10, 20}});
    EXPECT_EQ(draftRecord<Primitive>(editor).plane, PlaneRef::face(r.extrude, 2));
    EXPECT_EQ(draftRecord<Primitive>(editor).mode, ResultMode::join);
    EXPECT_EQ(draftRecord<Primitive>(editor).target, r.extrude);

    editor->selection = Selection{Pick::originPlane(StandardPlane::xz)};
    beginPrimitive(*editor, {Primitive::Kind::Sphere{10}});
    EXPECT_EQ(draftRecord<Primitive>(editor).plane, PlaneRef::standard(StandardPlane::xz));
}

TEST(CommandStarts, ACurvePatternIsSizedFromThePickedCurvesAndKeepsTheSketchOpen) {
    CommandHarness h;
    Project project;
    const SketchEntity edge = line({0, 0}, {20, 0});
    const UUID sketch = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {edge}));
    auto editor = h.open(project);

    // Outside a sketch there are no curves to repeat, so the start must open nothing.
    beginSketchPattern(*editor, SketchPattern::Kind::rectangular);
    EXPECT_FALSE(editor->command.get());

    editor->enterSketch(sketch);
    editor->selection = Selection{Pick::sketchEntity(edge.id)};
    beginSketchPattern(*editor, SketchPattern::Kind::rectangular);
    const Command& command = open(editor);
    // The step is one and a half times the extent of the picked curves: 20 along x gives 30. The
    // line has no height, yet the step along y is 1.5 and not 0, as rows would otherwise land on
    // top of each other.
    EXPECT_EQ(command.pattern->spacing, (Vec2{30, 1.5}));
    EXPECT_EQ(command.pattern->center, (Vec2{10, 0}));
    EXPECT_EQ(command.editing, sketch);
    // The draft is the whole sketch with the copies in it: the picked line and two more.
    EXPECT_EQ(command.draft->operation.get<Sketch>().entities.size(), 3u); // three columns already
    EXPECT_EQ(editor->mode->sketchID(), sketch);
    EXPECT_EQ(editor->selection.get(), Selection{Pick::sketchEntity(edge.id)});

    // The line is still selected, but a circular pattern turns about the sketch origin and not
    // about the middle of the picks, (10, 0).
    beginSketchPattern(*editor, SketchPattern::Kind::circular);
    EXPECT_EQ(open(editor).pattern->center, (Vec2{0, 0}));
}

TEST(CommandStarts, BodyToolsTakeTheSelectedBodiesOnceInPickingOrder) {
    CommandHarness h;
    Project project;
    const UUID a = addBox(project, {10, 10, 10}), b = addBox(project, {10, 10, 10}, {30, 0});
    auto editor = h.open(project);
    // Body b is picked twice and comes first, and the origin plane belongs to no body. The
    // expected order is therefore b, a, with neither a repeat nor a sort by project order.
    const Selection picks{Pick::face(b, 1), Pick::edge(a, 0), Pick::edge(b, 2), Pick::originPlane(StandardPlane::yz)};
    const auto select = [&] { editor->selection = picks; };

    select();
    EXPECT_EQ(selectedBodyIDs(*editor), (std::vector<UUID>{b, a}));
    beginMove(*editor);
    EXPECT_EQ(draftRecord<Move>(editor).bodies, (std::vector<UUID>{b, a}));
    // The middle of the box around both bodies: x runs from 0 to 40, y and z from 0 to 10.
    EXPECT_EQ(draftRecord<Move>(editor).pivot, (TolvaKernel::Vec3{20, 5, 5}));

    select();
    beginCombine(*editor);
    // The first body picked is the one kept as the target and the rest become tools. The tools
    // field stays active, so more can be added.
    EXPECT_EQ(draftRecord<Combine>(editor).target, b);
    EXPECT_EQ(draftRecord<Combine>(editor).tools, std::vector<UUID>{a});
    EXPECT_EQ(open(editor).activeField, Field::tools);

    select();
    beginMirror(*editor);
    // The origin plane that the other tools pass over serves here as the mirror plane.
    EXPECT_EQ(draftRecord<Mirror>(editor).plane, PlaneRef::standard(StandardPlane::yz));
    EXPECT_EQ(open(editor).activeField, Field::plane);

    select();
    beginSplit(*editor);
    // A split works on one body, so the second one picked is dropped.
    EXPECT_EQ(draftRecord<Split>(editor).body, b);
    EXPECT_EQ(open(editor).activeField, Field::plane);

    // From here on select() is left out on purpose: each tool starts without picks, falls back to
    // an empty record and asks for its first input.
    beginScale(*editor);
    EXPECT_EQ(draftRecord<Scale>(editor).pivot, (TolvaKernel::Vec3{}));
    beginCombine(*editor);
    EXPECT_EQ(open(editor).activeField, Field::target);
    beginMirror(*editor);
    EXPECT_EQ(open(editor).activeField, Field::bodies);
}

TEST(CommandStarts, BodyPatternsSpaceCopiesHalfABodyApart) {
    // Spacing is one and a half widths, rounded to whole millimetres: 5 gives 7.5 and then 8, 30
    // gives 45. A width of 0.4 would come to 0.6, but 2 is expected, so very thin bodies have a
    // lower limit.
    for (const auto& [width, spacing] : {std::pair{0.4, 2.0}, std::pair{5.0, 8.0}, std::pair{30.0, 45.0}}) {
        CommandHarness h;
        Project project;
        const UUID box = addBox(project, {width, 10, 10});
        auto editor = h.open(project);
        editor->selection = Selection{Pick::face(box, 0)};
        beginBodyPattern(*editor, BodyPattern::Kind::rectangular);
        EXPECT_EQ(draftRecord<BodyPattern>(editor).spacing1, spacing) << width;
        // The second direction is sized from the depth of 10, so it stays at 15 whatever the
        // width.
        EXPECT_EQ(draftRecord<BodyPattern>(editor).spacing2, 15);
        EXPECT_TRUE(open(editor).axisPicked);
        EXPECT_EQ(open(editor).draft->name, "Pattern 1");
    }
}

TEST(CommandStarts, ASplitInAnOpenSketchCutsAlongThePickedCurves) {
    CommandHarness h;
    auto r = ExtrudedRectangle::make();
    const SketchEntity cut = line({0, -20}, {0, 20});
    const UUID sketch = r.project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {cut}));
    auto editor = h.open(r.project);
    editor->enterSketch(sketch);
    // The curve says where to cut and the face says which body. The start needs the sketch to be
    // open, as that is what turns the split to curves mode.
    editor->selection = Selection{Pick::sketchEntity(cut.id), Pick::face(r.extrude, 0)};
    beginSplit(*editor);
    const auto& split = draftRecord<Split>(editor);
    EXPECT_EQ(split.mode, Split::Mode::curves);
    EXPECT_EQ(split.curves, (CurveRef{sketch, {cut.id}}));
    EXPECT_EQ(open(editor).activeField, Field::path);
    EXPECT_EQ(editor->mode->sketchID(), std::nullopt);

    // Opened right after a split along curves, the twist lock must go back to plane mode and bring
    // its own default lock.
    beginTwistLock(*editor);
    EXPECT_EQ(draftRecord<Split>(editor).mode, Split::Mode::plane);
    EXPECT_EQ(draftRecord<Split>(editor).twist, TwistLock{});
}

TEST(CommandStarts, FaceAndEdgeToolsKeepThePicksOnTheFirstBody) {
    CommandHarness h;
    Project project;
    const UUID a = addBox(project, {10, 10, 10}), b = addBox(project, {10, 10, 10}, {30, 0});
    auto editor = h.open(project);
    // The first pick decides the body, so edge 1 of b is left out. The indexes end up sorted, 2,
    // 5, 9, and not in picking order.
    editor->selection = Selection{Pick::edge(a, 5), Pick::edge(b, 1), Pick::edge(a, 2), Pick::edge(a, 9)};
    // `true` asks for a fillet; the record type and the name checked below confirm it.
    beginEdgeTreatment(*editor, true);
    EXPECT_EQ(draftRecord<Fillet>(editor).body, a);
    EXPECT_EQ(draftRecord<Fillet>(editor).edges, (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(draftRecord<Fillet>(editor).value, 2);
    EXPECT_EQ(open(editor).draft->name, "Fillet 1");

    editor->selection = Selection{Pick::face(a, 7), Pick::face(b, 3), Pick::face(a, 2)};
    beginShell(*editor);
    EXPECT_EQ(draftRecord<Shell>(editor).openFaces, (std::vector<int>{2, 7}));
    EXPECT_EQ(draftRecord<Shell>(editor).body, a);

    // An edge is enough to tell the shell which body to hollow, though it opens no face.
    // Offsetting faces ignores the same pick and starts with no body.
    editor->selection = Selection{Pick::edge(b, 0)};
    beginShell(*editor);
    EXPECT_EQ(draftRecord<Shell>(editor).body, b);
    editor->selection = Selection{Pick::edge(b, 0)};
    beginOffsetFaces(*editor, std::nullopt, {}, 0);
    EXPECT_EQ(draftRecord<OffsetFaces>(editor).body, std::nullopt);

    editor->selection = Selection{Pick::face(a, 1)};
    // A body and faces passed in take precedence over the selection: face 1 of a is picked, but
    // the record must hold b, face 4 and 0.6.
    beginOffsetFaces(*editor, b, {4}, 0.6);
    EXPECT_EQ(draftRecord<OffsetFaces>(editor), (OffsetFaces{b, {4}, 0.6}));
    EXPECT_EQ(open(editor).draft->name, "Offset Face 1");
}

TEST(CommandStarts, AThreadFitsTheRoundFaceItStartsOn) {
    CommandHarness h;
    auto r = ExtrudedRectangle::make();
    Hole hole = Hole::make(PlaneRef::standard(StandardPlane::xy, 10), {{0, 0}});
    hole.throughAll = true;
    // The hole is cut into the block, which keeps its id. The bore's wall is therefore the round
    // face that faceWhere finds under r.extrude.
    r.project.append(hole);
    const UUID rod =
        r.project.append(Primitive{{Primitive::Kind::Cylinder{3, 10}}, PlaneRef::standard(StandardPlane::xy), {40, 0}});
    auto editor = h.open(r.project);
    const auto round = [](const auto& s, int f) { return s.cylinder(f).has_value(); };
    struct Case {
        UUID body;
        double diameter, pitch;
    };
    // One round face is the inside of a hole and the other the outside of a rod of radius 3. Both
    // must lead to a thread of diameter 6 and pitch 1.
    for (const Case& c : {Case{r.extrude, 6, 1}, Case{rod, 6, 1}}) {
        editor->selection = Selection{Pick::face(c.body, faceWhere(*editor, c.body, round))};
        beginThread(*editor);
        const auto& thread = draftRecord<ScrewThread>(editor);
        EXPECT_EQ(thread.body, c.body);
        EXPECT_DOUBLE_EQ(thread.size.diameter, c.diameter);
        EXPECT_DOUBLE_EQ(thread.size.pitch, c.pitch);
    }
    editor->selection = Selection{
        Pick::face(rod, faceWhere(*editor, rod, [](const auto& s, int f) { return s.plane(f).has_value(); }))};
    beginThread(*editor);
    // A flat face offers no diameter to fit, and the start does not take its body either: the
    // record equals one made from nothing.
    EXPECT_EQ(draftRecord<ScrewThread>(editor), ScrewThread::make(std::nullopt, std::nullopt));
}

TEST(PrintAwareStarts, ATeardropHoleReplacesTheOpenCommand) {
    CommandHarness h;
    auto editor = h.open();
    beginHole(*editor, Fastener::Kind::magnet);
    // The magnet hole is still open. None of it may carry over, so the fastener has to be empty
    // and not merely overwritten.
    beginTeardropHole(*editor);
    EXPECT_EQ(draftRecord<Hole>(editor).roof, Hole::Roof::teardrop);
    EXPECT_EQ(draftRecord<Hole>(editor).fastener, std::nullopt);
}

TEST(PrintAwareStarts, SplitToBedTakesTheLastBodyTooLargeForThePrinter) {
    CommandHarness h;
    Project project;
    addBox(project, {10, 10, 10});
    addBox(project, {300, 10, 10}, {0, 50});
    // Two bodies are too large, one along x and one in height. Project order settles it, and the
    // later one is taken.
    const UUID later = addBox(project, {10, 10, 300}, {0, 100});
    auto editor = h.open(project);
    auto settings = editor->printSettings().get();
    // An id that matches no printer makes the piece size come from the fallback, so the expected
    // 246, 246, 251 does not depend on which printer is set.
    settings.printer = "no such printer";
    editor->setPrintSettings(settings);
    beginSplitToBed(*editor, std::nullopt);
    const auto& split = draftRecord<Split>(editor);
    EXPECT_EQ(split.body, later);
    EXPECT_EQ(split.mode, Split::Mode::bed);
    EXPECT_EQ(split.bed->piece, (TolvaKernel::Vec3{246, 246, 251}));
    EXPECT_EQ(split.connector, (SplitConnector{SplitConnector::Kind::pin, 1.75, 6, Fit::slide}));
    EXPECT_EQ(open(editor).activeField, Field::bodies);
    EXPECT_TRUE(editor->showBed.get());

    // A small printer's grid never goes below 20 mm a side.
    EXPECT_EQ(BedGrid::make(PrinterProfile{"tiny", "Tiny", {25, 25}, 20}).piece, (TolvaKernel::Vec3{20, 20, 20}));
}

TEST(PrintAwareStarts, SplitToBedFallsBackToTheOnlyVisibleBody) {
    // A 10 mm box fits the bed, so none is chosen for its size. A single body is then the obvious
    // choice, but with two the start must leave the body open instead of guessing.
    for (const int bodies : {1, 2}) {
        CommandHarness h;
        Project project;
        const UUID first = addBox(project, {10, 10, 10});
        if (bodies == 2) addBox(project, {10, 10, 10}, {30, 0});
        auto editor = h.open(project);
        beginSplitToBed(*editor, std::nullopt);
        EXPECT_EQ(draftRecord<Split>(editor).body, bodies == 1 ? std::optional(first) : std::nullopt);
    }
}

TEST(PrintAwareStarts, ABedChamferTakesTheFourEdgesABoxStandsOn) {
    CommandHarness h;
    const auto r = ExtrudedRectangle::make();
    auto editor = h.open(r.project);
    // The picked face just names the body. The edges come from where the body touches z 0, which
    // is four for a block.
    editor->selection = Selection{Pick::face(r.extrude, 3)};
    beginBedChamfer(*editor);
    const auto& chamfer = draftRecord<Chamfer>(editor);
    EXPECT_EQ(chamfer.body, r.extrude);
    EXPECT_EQ(chamfer.edges.size(), 4u);
    EXPECT_DOUBLE_EQ(chamfer.value, 0.4);
    for (int edge : chamfer.edges) {
        // Every point of the polyline is tested, so an upright edge with one end on the bed would
        // fail.
        for (const auto& p : editor->baseResult->body(r.extrude)->mesh->edgePolyline(edge)) EXPECT_NEAR(p.z, 0, 1e-6);
    }
}

} // namespace
} // namespace Quarvel
