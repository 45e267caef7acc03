/*
 * Builds short timelines and checks what each step leaves behind: its status, the bodies in
 * creation order, and side records such as part names or bed fillets. Adding a step returns its
 * feature, whose id finds its status and, for many steps that make a body, that body as well;
 * build then runs the steps in order and returns the state. Attachments and replaced services have
 * to be in place before build, because the steps use them while it runs. The support tests call
 * single helpers without a timeline.
 */
#include <gtest/gtest.h>

#include "core/regen/BuilderInternal.h"
#include "kernel/modelling/Booleans.h"
#include "MapFileFixtures.h"
#include "RegenFixtures.h"

using namespace TolvaCore;
using namespace TolvaCore::RegenFixtures;
using namespace TolvaKernel;

namespace {

// The body must have a shape, since the result of the lookup is used without a check.
Shape::Bounds boundsOf(const Regenerator::State& state, const UUID& id) { return state.shape(id)->bounds(); }

} // namespace

// A step that still lacks an input is a warning, not a failure: it tells the user what to do next
// and leaves the bodies as they were.
TEST(Builder, IncompleteStepsWarnAndWriteNothing) {
    Timeline t;
    const UUID plate = t.add(box({10, 10, 10})).id;
    const UUID sketch = t.add(rectangle({0, 0}, {5, 5})).id;
    BodyPattern single;
    single.bodies = {plate};
    single.count1 = 1;
    struct Case {
        FeatureOperation operation;
        std::string warning;
    };
    // Two of these are not literally empty: a distance of 1e-10 counts as none, and a body named
    // as its own tool does not count as a tool.
    const Case cases[] = {
        {extrude(sketch, 1e-10), "Drag the arrow or type a distance."},
        {single, "Set more than one instance."},
        {Move{}, "Select one or more bodies."},
        {Combine{plate, {plate}, ResultMode::cut, false}, "Select the tool bodies."},
        {Mirror{{plate}, std::nullopt, false}, "Select the mirror plane or a flat face."},
        {Pipe{}, "Select the path: sketch curves joined end to end."},
        {OffsetFaces{plate, {0}, 0}, "Drag the arrow or type a distance."},
        {FeatureOperation::fillet({plate, {}, 1}), "Select one or more edges."},
        {SurfaceWaves{plate, {}, {}}, "Click where the drops fall."},
        {Split::make(plate, std::nullopt), "Select a plane or a flat face to split with."},
    };
    for (const Case& c : cases) {
        // Each case gets its own copy of the timeline, so no earlier case can change the plate or
        // the body order.
        Timeline one = t;
        const Feature& step = one.add(c.operation);
        const auto state = one.build();
        EXPECT_EQ(state.status.at(step.id), FeatureStatus::warning(c.warning)) << c.warning;
        EXPECT_EQ(bodyOrder(state), std::vector<UUID>{plate});
        EXPECT_NEAR(state.shape(plate)->volume(), 1000, 1e-9);
    }
}

TEST(Builder, BrokenReferencesFailWithTheirSentence) {
    Timeline t;
    const UUID plate = t.add(box({10, 10, 10})).id;
    SurfaceTexture texture;
    texture.body = plate;
    // Indices start at 0 while the sentences count from 1. A box has faces 0 to 5 and edges 0 to
    // 11, so face 7 is reported as "Face 8" and edge 12 as "Edge 13".
    texture.faces = {7};
    Split bed = Split::make(plate, std::nullopt);
    bed.mode = Split::Mode::bed;
    GearSystem lostShaft;
    // The layout has a single shaft, and its gear refers to one beyond it.
    lostShaft.layout = GearLayout{{{{0, 0}, true, {}}}, {{3, 1, 20, 0, false}}, {}};
    struct Case {
        FeatureOperation operation;
        std::string failure;
    };
    // One bad reference fails the step even beside a good one, as with edges 0 and 12. The pipe's
    // sketch does not exist either, yet its wall is reported, so sizes are checked before the path
    // is looked up; a wall of 5 at diameter 10 is exactly half and already too thick.
    const Case cases[] = {
        {FeatureOperation::fillet({plate, {0, 12}, 1}), "Edge 13 no longer exists after earlier changes."},
        {Shell{plate, {7}, 1}, "Face 8 no longer exists after earlier changes."},
        {texture, "Face 8 no longer exists after earlier changes. Edit the texture and pick it again."},
        {Pipe{CurveRef{UUID::random(), {UUID::random()}}, 10, 5, ResultMode::newBody, std::nullopt},
         "The wall must be thinner than half the diameter."},
        {Combine{plate, {UUID::random()}, ResultMode::cut, false}, "A tool body no longer exists."},
        {extrude(UUID::random(), 5), "The sketch was deleted."},
        {bed, "The split has no bed size."},
        {PlaceCopies::make(UUID::random(), {}), "The smart object of these copies is gone."},
        {lostShaft, "The layout points at a shaft that is gone."},
        {Scale{{plate}, {2, 2, 0}, {}}, "Scale factors must be greater than 0."},
    };
    for (const Case& c : cases) {
        Timeline one = t;
        const Feature& step = one.add(c.operation);
        EXPECT_EQ(one.build().status.at(step.id), FeatureStatus::failed(c.failure)) << c.failure;
    }
}

// The default system has two gears and a plate. One step makes three bodies here, so their ids are
// derived from the part's index and the step's id, which lets later steps refer to the same part
// after every rebuild.
TEST(Builder, GearSystemsMakeOneBodyPerShaftAndThePlateUnderPartIDs) {
    Timeline t;
    const Feature& gears = t.add(GearSystem{});
    const auto state = t.build();
    EXPECT_EQ(state.status.at(gears.id), FeatureStatus::ok());
    const std::vector<UUID> ids{GearSystem::partID(0, gears.id), GearSystem::partID(1, gears.id),
                                GearSystem::partID(2, gears.id)};
    EXPECT_EQ(bodyOrder(state), ids);
    EXPECT_EQ(state.partInfo.at(ids[0]).name, "Gear 1 \u2013 input, 13 t");
    EXPECT_EQ(state.partInfo.at(ids[2]).name, "Base plate");
    EXPECT_EQ(state.gearLayouts.at(gears.id).gears.size(), 2u);
}

TEST(Builder, SketchesExtrudeIntoBodiesUnderTheStepsId) {
    Timeline t;
    const UUID sketch = t.add(rectangle({0, 0}, {10, 4})).id;
    // A negative distance extrudes against the sketch normal: 10 × 4 × 5 = 200, reaching from z 0
    // down to z -5.
    const UUID plate = t.add(extrude(sketch, -5)).id;
    const auto state = t.build();
    ASSERT_EQ(state.regions.at(sketch).size(), 1u);
    EXPECT_EQ(bodyOrder(state), std::vector<UUID>{plate});
    EXPECT_NEAR(state.shape(plate)->volume(), 200, 1e-9);
    EXPECT_NEAR(boundsOf(state, plate).min.z, -5, 1e-9);
}

TEST(Builder, CutsActOnTheBodyTheyOverlapOrFail) {
    Timeline t;
    // With no earlier body the cut has nothing to act on, and this must be a failure of the step,
    // not a new body.
    const Feature& cut = t.add(box({2, 2, 2}, {}, PlaneRef::standard(StandardPlane::xy), ResultMode::cut));
    EXPECT_EQ(t.build().status.at(cut.id), FeatureStatus::failed("There is no body to cut."));

    Timeline u;
    const UUID plate = u.add(box({10, 10, 10})).id;
    // The tool spans -5 to 15 in x and y and 0 to 20 in z, so it swallows the 10 cube completely.
    // The failed step must leave the plate at its full 1000.
    const UUID whole = u.add(box({20, 20, 20}, {-5, -5}, PlaneRef::standard(StandardPlane::xy), ResultMode::cut)).id;
    const auto state = u.build();
    EXPECT_EQ(state.status.at(whole), FeatureStatus::failed("This cut would remove the whole body."));
    EXPECT_NEAR(state.shape(plate)->volume(), 1000, 1e-9);
}

TEST(Builder, MirrorAcrossXZ) {
    Timeline t;
    // The box covers y 5 to 15, clear of the mirror plane, so its image covers -15 to -5 and the
    // two cannot be confused.
    const UUID plate = t.add(box({10, 10, 10}, {0, 5})).id;
    const UUID mirrored = t.add(Mirror{{plate}, PlaneRef::standard(StandardPlane::xz), false}).id;
    const auto state = t.build();
    EXPECT_NEAR(boundsOf(state, mirrored).min.y, -15, 1e-9);
    EXPECT_NEAR(boundsOf(state, mirrored).max.y, -5, 1e-9);
    EXPECT_NEAR(boundsOf(state, plate).min.y, 5, 1e-9);
}

TEST(Builder, MoveWithCopyCopiesEveryListedBody) {
    Timeline t;
    const UUID a = t.add(box({2, 2, 2})).id;
    const UUID b = t.add(box({3, 3, 3}, {10, 0})).id;
    // Both bodies are copied into a single new body under the step's id, 8 + 27 = 35 in volume,
    // while the originals stay at z 0.
    const UUID copy = t.add(Move{{a, b}, {0, 0, 5}, {}, {}, true}).id;
    const auto state = t.build();
    EXPECT_EQ(bodyOrder(state), (std::vector<UUID>{a, b, copy}));
    EXPECT_NEAR(state.shape(copy)->volume(), 8 + 27, 1e-9);
    EXPECT_NEAR(boundsOf(state, copy).min.z, 5, 1e-9);
    EXPECT_NEAR(boundsOf(state, a).min.z, 0, 1e-9);
}

TEST(Builder, PlaneSplitKeepsTheNormalSideUnderTheBodysId) {
    Timeline t;
    const UUID plate = t.add(box({20, 20, 10})).id;
    // The plane at z 5 halves the 4000 of the box. The upper half, on the side of the normal,
    // keeps the plate's id so that later steps still find it; the lower half takes the step's id.
    const UUID split = t.add(Split::make(plate, PlaneRef::standard(StandardPlane::xy, 5))).id;
    // This step sees the plate after the first split, from z 5 to 10, so a plane at 50 misses it.
    // The failure adds no body.
    const UUID miss = t.add(Split::make(plate, PlaneRef::standard(StandardPlane::xy, 50))).id;
    const auto state = t.build();
    EXPECT_NEAR(state.shape(plate)->volume(), 2000, 1e-6);
    EXPECT_NEAR(state.shape(split)->volume(), 2000, 1e-6);
    EXPECT_NEAR(boundsOf(state, plate).min.z, 5, 1e-9);
    EXPECT_EQ(bodyOrder(state), (std::vector<UUID>{plate, split}));
    EXPECT_EQ(state.status.at(miss), FeatureStatus::failed("The plane does not cut through this body."));
}

TEST(Builder, RoundSidewaysHolesOfFiveMillimetresOrMoreAreRecorded) {
    struct Case {
        double diameter;
        Hole::Roof roof;
        std::optional<double> recorded;
    };
    // The diameters lie on either side of the limit. A teardrop roof is left out even at 6, so the
    // width alone does not decide.
    const Case cases[] = {
        {6, Hole::Roof::round, 6}, {4, Hole::Roof::round, std::nullopt}, {6, Hole::Roof::teardrop, std::nullopt}};
    for (const Case& c : cases) {
        Timeline t;
        const UUID wall = t.add(box({20, 20, 20})).id;
        // The face index is only known from a built shape, so the timeline is built once before
        // the hole is added. The face points along -Y, which makes the hole run level.
        const int side = faceFacing(*t.build().shape(wall), {0, -1, 0});
        Hole hole = Hole::make(PlaneRef::face(wall, side), {{0, 0}});
        hole.diameter = c.diameter;
        hole.roof = c.roof;
        const UUID drilled = t.add(hole).id;
        const auto state = t.build();
        EXPECT_EQ(state.status.at(drilled), FeatureStatus::ok());
        // A loose bound that only shows that material was removed: even the 4 wide hole takes more
        // than 50 if it goes through, about π × 4 × 20 = 251.
        EXPECT_LT(state.shape(wall)->volume(), 8000 - 50);
        // A missing record becomes nullopt, so one comparison covers both the recorded diameter
        // and its absence.
        EXPECT_EQ(state.sidewaysHoles.contains(drilled) ? std::optional(state.sidewaysHoles.at(drilled)) : std::nullopt,
                  c.recorded);
    }
}

TEST(Builder, HolesWithoutTargetDrillTheLastBodyThatHasAShape) {
    Timeline t;
    const UUID plate = t.add(box({20, 20, 5})).id;
    // This import keeps its place in the body order but has no shape. Taking simply the last body
    // as the target would therefore give the hole nothing to drill.
    const UUID broken = t.add(MeshImport{"Broken", {}}).id;
    Hole hole = Hole::make(PlaneRef::standard(StandardPlane::xy, 5), {{10, 10}});
    const UUID drilled = t.add(hole).id;
    const auto state = t.build();
    EXPECT_EQ(bodyOrder(state), (std::vector<UUID>{plate, broken}));
    EXPECT_FALSE(state.shape(broken));
    EXPECT_EQ(state.status.at(drilled), FeatureStatus::ok());
    EXPECT_LT(state.shape(plate)->volume(), 2000);
}

TEST(Builder, StepSolidsWithoutNamesTakeTheStepsName) {
    Timeline t;
    // The bytes only have to exist, because the replaced importer below ignores them.
    t.project.attachments["bracket.step"] = {1, 2, 3};
    t.services.importSTEP = [](const std::vector<uint8_t>&) {
        std::vector<RegenServices::ImportedSolid> solids;
        // The empty name is what makes the builder fall back on the step's name.
        for (int i = 0; i < 3; ++i) solids.push_back({Kernel::box({1, 1, 1}, Plane::xy()), "", std::nullopt});
        return solids;
    };
    const UUID step = t.add(StepImport{"Bracket", "bracket.step"}).id;
    const UUID missing = t.add(StepImport{"Other", "other.step"}).id;
    const auto state = t.build();
    const auto order = bodyOrder(state);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], step);
    // The first solid takes the name as it is and numbering starts at 2. Colours follow the
    // palette in the same order, so neighbouring solids can be told apart.
    const char* names[] = {"Bracket", "Bracket 2", "Bracket 3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(state.partInfo.at(order[size_t(i)]).name, names[i]);
        EXPECT_EQ(state.partInfo.at(order[size_t(i)]).color, BodyInfo::palette()[size_t(i)]);
    }
    EXPECT_EQ(state.status.at(missing),
              FeatureStatus::failed("The STEP file “other.step” is missing from the project."));
}

// An attachment the package holds but could not read is told apart from a missing one: each step
// that uses one names the file and the reason.
TEST(Builder, AttachmentsThatCouldNotBeReadSayWhy) {
    Timeline t;
    const std::string link = "it is a symbolic link, and links in a package are not followed";
    // Maps a file name to the reason. The reason carries no full stop, since the sentence shown to
    // the user adds it.
    t.project.unreadableAttachments = {{"cyl.step", "Permission denied"},
                                       {"sales.csv", "it is not a regular file"},
                                       {"hill.png", link},
                                       {"lines.svg", "Permission denied"}};
    DataBody bars;
    bars.name = "Sales";
    bars.file = "sales.csv";
    // The steps are added while this array is being filled, so it must come before build. The
    // kinds of step differ on purpose: each reads its attachment on its own behalf and must report
    // it with its own noun.
    const std::pair<UUID, std::string> cases[] = {
        {t.add(StepImport{"Cyl", "cyl.step"}).id, "The STEP file “cyl.step” could not be read: Permission denied."},
        {t.add(bars).id, "The table “sales.csv” could not be read: it is not a regular file."},
        {t.add(MapImport::make("Hill", {MapImport::Source::File{"hill.png"}}, {MapImport::Values::Grey{false}})).id,
         "The map file “hill.png” could not be read: " + link + "."},
        {t.add(MapImport::make("Lines", {MapImport::Source::Contours{"lines.svg"}}, {})).id,
         "The map file “lines.svg” could not be read: Permission denied."},
    };
    const auto state = t.build();
    for (const auto& [step, sentence] : cases) EXPECT_EQ(state.status.at(step), FeatureStatus::failed(sentence));
}

TEST(BuilderSupport, RevolveProblems) {
    const std::vector<Vec2> rectangle{{-5, 0}, {5, 0}, {5, 3}, {-5, 3}};
    const Plane& xy = Plane::xy();
    // An axis along the plane's normal is refused before the profile matters, which is why an
    // empty one will do here.
    EXPECT_TRUE(Regenerator::revolveProblem({0, 0, 0}, {0, 0, 1}, xy, std::vector<Vec2>{})
                    ->starts_with("The axis points straight out"));
    // The axis is the line x = 0 in the sketch plane, and the rectangle reaches from x -5 to 5, so
    // the axis cuts it.
    EXPECT_TRUE(Regenerator::revolveProblem({0, 0, 0}, {0, 1, 0}, xy, rectangle)->starts_with("The axis runs through"));
    // Raised to z 1, the same axis no longer meets the profile, but the points still lie on both
    // sides of it and the turned solid would overlap itself.
    EXPECT_TRUE(
        Regenerator::revolveProblem({0, 0, 1}, {0, 1, 0}, xy, rectangle)->starts_with("The profile lies on both"));
    // Touching is allowed: the rectangle has an edge on the axis y = 0 and no point below it.
    EXPECT_FALSE(Regenerator::revolveProblem({0, 0, 0}, {1, 0, 0}, xy, rectangle));
}

TEST(BuilderSupport, RibChainsJoinInAnyOrderAndDirection) {
    using Line = SketchEntity::Geometry::Line;
    auto line = [](Vec2 a, Vec2 b) { return SketchEntity::make({Line{a, b}}); };
    // The middle line comes first and the last one runs backwards. The chain must start at the
    // free end (0, 0), not at the first line given, and turn the line from (0, 10) to (10, 10)
    // round.
    const auto chain = Regen::ribChain({line({10, 0}, {10, 10}), line({0, 0}, {10, 0}), line({0, 10}, {10, 10})});
    EXPECT_EQ(chain, (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // Two lines without a common end leave a gap, and an empty list has no end to start from; both
    // must throw instead of giving a partial path.
    EXPECT_THROW(Regen::ribChain({line({0, 0}, {1, 0}), line({5, 5}, {6, 5})}), Regenerator::Failure);
    EXPECT_THROW(Regen::ribChain({}), Regenerator::Failure);
}

TEST(BuilderSupport, NutTrapHexagonKeepsAWallAroundTheHole) {
    Hole hole = Hole::make(std::nullopt, {});
    hole.diameter = 3;
    // The first corner lies on the y axis at 1.7, which is 0.2 beyond the hole's radius of 1.5.
    const auto hexagon = Regen::nutTrapHexagon(hole, 1);
    ASSERT_EQ(hexagon.size(), 6u);
    const Vec2 first = std::get<Segment::Line>(hexagon[0].value).a;
    EXPECT_NEAR(first.x, 0, 1e-12);
    EXPECT_NEAR(first.y, 1.7, 1e-12);
}

// Both cylinders have the same radius and the same axis, so isHole cannot decide from the cylinder
// alone: it has to find out on which side of the wall the material lies.
TEST(BuilderSupport, HoleTestTellsBoresFromBosses) {
    ShapeRef block = Kernel::box({20, 20, 10}, Plane::xy());
    ShapeRef bore = Kernel::cylinder(3, 10, Plane::make({10, 10, 0}, {0, 0, 1}, {1, 0, 0}));
    ShapeRef drilled = Kernel::boolean(*block, *bore, BooleanOp::cut);
    ShapeRef boss = Kernel::boolean(*block, *Kernel::cylinder(3, 5, Plane::make({10, 10, 10}, {0, 0, 1}, {1, 0, 0})),
                                    BooleanOp::fuse);
    // Returns the first cylindrical face. Each of the two solids has one, and throwing stops the
    // test clearly if the boolean lost it.
    auto cylinderOf = [](const Shape& s) {
        for (int f = 0; f < s.faceCount(); ++f)
            if (auto c = s.cylinder(f)) return *c;
        throw std::logic_error("no cylinder");
    };
    EXPECT_TRUE(Regenerator::isHole(*drilled, cylinderOf(*drilled)));
    EXPECT_FALSE(Regenerator::isHole(*boss, cylinderOf(*boss)));
}

TEST(Builder, BrimEarsSitUnderSharpCornersOrSayThereAreNone) {
    Timeline t;
    // The plate starts at z 3, which shows that the ears are placed at the lowest point of the
    // body and not at z 0.
    const UUID plate = t.add(box({20, 10, 4}, {0, 0}, PlaneRef::standard(StandardPlane::xy, 3))).id;
    BrimEars ears;
    ears.body = plate;
    const UUID eared = t.add(ears).id;
    // The corners of the plate measure 90°, so they pass the default limit but not 60. The second
    // step also works on the plate that already carries ears.
    ears.sharperThan = 60;
    const UUID none = t.add(ears).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(eared), FeatureStatus::ok());
    EXPECT_GT(state.shape(plate)->volume(), 800);
    EXPECT_NEAR(boundsOf(state, plate).min.z, 3, 1e-9);
    EXPECT_EQ(state.status.at(none), FeatureStatus::warning("This body has no corners sharper than 60° on the bed."));
}

// The record belongs to fillets that touch the bed, so a chamfer and a fillet on the upper rim
// must both leave it empty.
TEST(Builder, FilletsOnTheBedAreRecordedAndChamfersNeverAre) {
    Timeline t;
    const UUID plate = t.add(box({20, 20, 10})).id;
    const ShapeRef shape = t.build().shape(plate);
    std::vector<int> bottom, top;
    for (int e = 0; e < shape->edgeCount(); ++e) {
        // Edges with no vertical part in their tangent lie level; on a box 10 high their middle is
        // at z 0 or 10, so 1 separates the two groups. Some edges may have no properties and are
        // skipped.
        const auto props = shape->propsOfEdge(e);
        if (props && std::abs(props->tangent.z) < 1e-9) (props->middle.z < 1 ? bottom : top).push_back(e);
    }
    ASSERT_EQ(bottom.size(), 4u);
    const UUID onBed = t.add(FeatureOperation::fillet({plate, {bottom[0]}, 1})).id;
    // The indices now refer to the filleted body, so edge 0 need not be edge 0 of the box. Any
    // edge will do, as only the missing record is checked.
    const UUID chamfer = t.add(FeatureOperation::chamfer({plate, {0}, 1})).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(onBed), FeatureStatus::ok());
    ASSERT_TRUE(state.bedFillets.contains(onBed));
    EXPECT_EQ(state.bedFillets.at(onBed).edges, std::vector<int>{bottom[0]});
    EXPECT_TRUE(state.bedFillets.at(onBed).all);
    EXPECT_FALSE(state.bedFillets.contains(chamfer));

    // A box of the same size has the same edge numbering, so the top edges found on the first
    // plate can be used here.
    Timeline off;
    const UUID block = off.add(box({20, 20, 10})).id;
    const UUID high = off.add(FeatureOperation::fillet({block, {top[0]}, 1})).id;
    EXPECT_FALSE(off.build().bedFillets.contains(high));
}

TEST(Builder, StepFilesAreReadByTheKernel) {
    Timeline t;
    // The file exists but holds no bytes, which must read differently from a missing attachment.
    // No importer is set here, so the sentence comes from the default one.
    t.project.attachments["empty.step"] = {};
    const UUID step = t.add(StepImport{"Empty", "empty.step"}).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(step), FeatureStatus::failed("The file is empty."));
    EXPECT_TRUE(state.order.empty());
}

TEST(Builder, EmbossOnAFlatFaceRaisesSinksOrInlays) {
    struct Case {
        bool deboss;
        std::optional<bool> inlay;
        double volume;
        // Set only for an inlay, which leaves a second body under the step's id. The square holds
        // 4 × 4 × 1 = 16: raised gives 1000 + 16, sunk 1000 - 16, and an inlay sinks the block
        // even though deboss is false.
        std::optional<double> inlayVolume;
    };
    // A 4 × 4 square 1 mm deep on the top of a 10 mm cube.
    const Case cases[] = {
        {false, std::nullopt, 1016, std::nullopt}, {true, std::nullopt, 984, std::nullopt}, {false, true, 984, 16}};
    for (const Case& c : cases) {
        Timeline t;
        const UUID block = t.add(box({10, 10, 10})).id;
        // The sketch refers to the face by index, so the block has to be built first to find its
        // top.
        const int top = faceFacing(*t.build().shape(block), {0, 0, 1});
        const UUID sketch = t.add(rectangle({-2, -2}, {2, 2}, PlaneRef::face(block, top))).id;
        Emboss emboss;
        // The profile is picked by a point inside it, here the centre of the square from -2 to 2.
        emboss.profiles = {{sketch, {0, 0}}};
        emboss.deboss = c.deboss;
        emboss.inlay = c.inlay;
        const UUID step = t.add(emboss).id;
        const auto state = t.build();
        EXPECT_EQ(state.status.at(step), FeatureStatus::ok());
        EXPECT_NEAR(state.shape(block)->volume(), c.volume, 1e-6);
        if (c.inlayVolume)
            EXPECT_NEAR(state.shape(step)->volume(), *c.inlayVolume, 1e-6);
        else
            EXPECT_FALSE(state.shape(step));
    }
}

// The sign of the depth picks the side of the sketch, and both signs must work. As there is no
// body to join, the rib becomes one of its own under the step's id.
TEST(Builder, RibsStandOnEitherSideOfTheirSketchAndAlwaysJoin) {
    for (double depth : {3.0, -3.0}) {
        Timeline t;
        Sketch path;
        path.entities = {SketchEntity::make({SketchEntity::Geometry::Line{{0, 0}, {10, 0}}}),
                         SketchEntity::make({SketchEntity::Geometry::Line{{10, 0}, {10, 10}}})};
        const UUID sketch = t.add(path).id;
        Rib rib;
        // The path names its curves by id, so the ids are taken from the entities that went into
        // the sketch.
        rib.path = CurveRef{sketch, {path.entities[0].id, path.entities[1].id}};
        rib.depth = depth;
        const UUID step = t.add(rib).id;
        const auto state = t.build();
        EXPECT_EQ(state.status.at(step), FeatureStatus::ok());
        EXPECT_EQ(bodyOrder(state), std::vector<UUID>{step});
        // Flips the lower bound for a negative depth, so one expected value of 3 serves both
        // sides.
        EXPECT_NEAR(depth > 0 ? boundsOf(state, step).max.z : -boundsOf(state, step).min.z, 3, 1e-9);
    }
}

TEST(Builder, RealGeometryFinishesAreBakedIntoTheBody) {
    Timeline t;
    std::vector<std::vector<int64_t>> baked;
    // Stands in for the real baking: it notes which faces it was given and returns a small box, so
    // its result is easy to tell from the block. The list is captured by reference and has to
    // outlive the build.
    t.services.bakeFinish = [&baked](const Shape&, const std::vector<int64_t>& faces, const SurfaceFinish&) {
        baked.push_back(faces);
        return RegenServices::Baked{Kernel::box({2, 2, 2}, Plane::xy()), {"Baked roughly."}};
    };
    const UUID block = t.add(box({10, 10, 10})).id;
    SurfaceWaves waves;
    waves.body = block;
    // No faces are chosen, which means the whole body: the call must receive all six, 0 to 5.
    waves.drops = {{5, 5, 10}};
    waves.realGeometry = true;
    const UUID step = t.add(waves).id;
    SurfaceTexture flat;
    flat.body = block;
    flat.faces = {0};
    // Without depth there is nothing to bake, so the step warns and must not call the service; the
    // list below therefore holds one entry.
    flat.depth = 0;
    flat.realGeometry = true;
    const UUID unbaked = t.add(flat).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(step), FeatureStatus::warning("Baked roughly."));
    ASSERT_EQ(baked.size(), 1u);
    EXPECT_EQ(baked[0], (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    // 8 is the volume of the returned 2 cube: the baked shape has replaced the block of 1000 under
    // the same id.
    EXPECT_NEAR(state.shape(block)->volume(), 8, 1e-9);
    EXPECT_EQ(state.status.at(unbaked), FeatureStatus::warning("Give the texture a depth."));
    EXPECT_EQ(state.finishes.at(block).size(), 1u);
}

TEST(BuilderSupport, AutomaticTargetsPreferSharedVolumeThenTouch) {
    auto block = [](Vec3 at, Vec3 size) { return Kernel::box(size, Plane::make(at, {0, 0, 1}, {1, 0, 0})); };
    Regenerator::State state;
    // a is added first, which matters for the case where neither body shares volume with the tool
    // or touches it.
    const UUID a = UUID::random(), b = UUID::random();
    state.order.append(a);
    state.order.append(b);
    // An L whose box holds the corner it leaves empty, and a block beside that corner.
    state.shapes.set(a,
                     Kernel::boolean(*block({0, 0, 0}, {10, 2, 10}), *block({0, 0, 0}, {2, 10, 10}), BooleanOp::fuse));
    // This block covers x 4 to 10 and y 9 to 15. The first tool below shares 5 × 4 × 2 = 40 with
    // it but only 1 × 5 × 2 = 10 with the L. The second ends at y 9 and so touches it, and the
    // third ends at y 7 and x 8, clear of both solids but inside the box around the L.
    state.shapes.set(b, block({4, 9, 0}, {6, 6, 10}));
    // Sharing volume with both, mostly the second.
    EXPECT_EQ(Regen::autoTarget(*block({1, 5, 2}, {8, 8, 2}), std::nullopt, state), b);
    // In the L's empty corner and touching the block: no shared volume, so the one it touches.
    EXPECT_EQ(Regen::autoTarget(*block({5, 5, 0}, {4, 4, 10}), std::nullopt, state), b);
    // In the corner, touching neither: the first in creation order.
    EXPECT_EQ(Regen::autoTarget(*block({5, 4, 0}, {3, 3, 10}), std::nullopt, state), a);
    // A preferred body wins whenever its box overlaps; nothing overlapping gives none.
    EXPECT_EQ(Regen::autoTarget(*block({1, 5, 2}, {8, 8, 2}), a, state), a);
    EXPECT_EQ(Regen::autoTarget(*block({50, 50, 50}, {1, 1, 1}), std::nullopt, state), std::nullopt);
}

TEST(Builder, DataBodiesAreBuiltFromTheirTables) {
    Timeline t;
    // Two rows of two numbers, written as the bytes a file would hold.
    t.project.attachments["heights.csv"] = {'1', ',', '2', '\n', '3', ',', '4', '\n'};
    t.project.attachments["empty.csv"] = {};
    DataBody bars;
    bars.name = "Heights";
    bars.file = "heights.csv";
    const UUID built = t.add(bars).id;
    // Adding a step keeps a copy, so the same object can be changed and added again without
    // touching the first step.
    bars.file = "empty.csv";
    const UUID empty = t.add(bars).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(built), FeatureStatus::ok());
    EXPECT_GT(state.shape(built)->volume(), 0);
    EXPECT_EQ(state.status.at(empty), FeatureStatus::failed("The table is empty."));
}

TEST(Builder, FunctionBodiesStandOnTheirPlane) {
    Timeline t;
    FunctionBody relief = *FunctionBody::preset("Saddle");
    relief.plane = PlaneRef::standard(StandardPlane::xy, 5);
    const UUID built = t.add(relief).id;
    // A constant has no lowest and highest value to stretch the relief between, so the step has to
    // fail instead of dividing by a range of zero.
    relief.formulas = {"1"};
    const UUID flat = t.add(relief).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(built), FeatureStatus::ok());
    EXPECT_NEAR(boundsOf(state, built).min.z, 5, 1e-9);
    // The plane's offset of 5 comes first and the preset supplies the other 22, so the top lies at
    // 27.
    EXPECT_NEAR(boundsOf(state, built).max.z, 5 + 2 + 20, 1e-6);
    EXPECT_EQ(state.status.at(flat),
              FeatureStatus::failed("The function is flat over these ranges, so there is no relief."));
}

TEST(Builder, FlowLinesWarnWhenTheirLinesStayApart) {
    Timeline t;
    FlowLines lines = FlowLines::make("Shade", "50", 60, 8, "0", false, {});
    const UUID joined = t.add(lines).id;
    // The rims are what held the lines together. Without them each of the 8 lines is a piece of
    // its own, which is still a valid body and therefore only a warning.
    lines.rimBottom = lines.rimTop = 0;
    const UUID apart = t.add(lines).id;
    // With no lines there is nothing to build. The count is checked against its range, and that
    // failure wins over the warning about separate pieces.
    lines.count = 0;
    const UUID none = t.add(lines).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(joined), FeatureStatus::ok());
    EXPECT_NEAR(boundsOf(state, joined).max.z, 60, 1e-9);
    EXPECT_EQ(state.status.at(apart), FeatureStatus::warning("The lines make 8 separate pieces. Add a rim or "
                                                             "crossing lines to join them."));
    EXPECT_EQ(state.status.at(none), FeatureStatus::failed("The number of lines must be from 1 to 180."));
}

TEST(Builder, MapBodiesAreBuiltFromTheirAttachments) {
    Timeline t;
    // A real image of 4 by 3 grey pixels, so decoding the file is part of what is tested.
    t.project.attachments["hill.png"] =
        MapFileFixtures::png(4, 3, 1, {0, 40, 80, 120, 20, 60, 100, 140, 40, 80, 120, 160});
    auto map = MapImport::make("Hill", {MapImport::Source::File{"hill.png"}}, {MapImport::Values::Grey{false}});
    map.width = 20;
    const UUID relief = t.add(map).id;
    // An open surface is built but has no volume; it can still serve for cutting, so it warns and
    // does not fail.
    map.body = {SurfaceBodyMode::Surface{}};
    const UUID surface = t.add(map).id;
    map.body = {};
    // This outline takes its shape from a body's face, but the map is still placed on the default
    // plane, so there is no face to take it from.
    map.shape = {MapImport::Outline::Face{}};
    const UUID onOrigin = t.add(map).id;
    // The face outline is still set, so this map has two problems. The missing file is the one
    // reported, as the source is read first.
    map.source = {MapImport::Source::File{"gone.png"}};
    const UUID missing = t.add(map).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(relief), FeatureStatus::ok());
    // The map is centred on the origin: a width of 20 ends at x 10. The height gets a wider
    // tolerance than the width.
    EXPECT_NEAR(boundsOf(state, relief).max.x, 10, 1e-6);
    EXPECT_NEAR(boundsOf(state, relief).max.z, 12, 0.03);
    EXPECT_EQ(state.status.at(surface),
              FeatureStatus::warning(
                  "A surface has no volume and cannot be printed. Use it to cut, or give it a thickness."));
    EXPECT_EQ(state.status.at(onOrigin),
              FeatureStatus::failed("The map is not on a body's face. Pick a face in On, or choose another shape."));
    EXPECT_EQ(state.status.at(missing),
              FeatureStatus::failed("The map file \u201cgone.png\u201d is missing from the project."));
}

namespace {

// The kernel ranks its results by how far they can be relied on. A rank below the best must reach
// the user as a warning on the step that caused it, since the body itself may look normal.
TEST(Builder, DegradedResultsWarnOnTheirStep) {
    struct Case {
        TolvaKernel::ResultRank rank;
        std::string warning;
    };
    const Case cases[] = {
        {TolvaKernel::ResultRank::mended, "The kernel had to repair the result of this step; check its shape."},
        {TolvaKernel::ResultRank::flawed, "The result of this step may be flawed: its solids could not be joined "
                                          "cleanly. Check it before printing."},
    };
    for (const Case& c : cases) {
        Timeline t;
        const UUID plate = t.add(box({10, 10, 10})).id;
        // Returns the unchanged body with only the rank replaced, so the warning can come from
        // nothing else. The case is captured by reference, which holds because build runs within
        // the same pass of the loop.
        t.services.fillet = [&](const TolvaKernel::Shape& shape, const std::vector<int>&, double) {
            return TolvaKernel::Shape::make(shape.body(), c.rank);
        };
        const Feature& fillet = t.add(FeatureOperation::fillet({plate, {0}, 1}));
        EXPECT_EQ(t.build().status.at(fillet.id), FeatureStatus::warning(c.warning));
    }
}

} // namespace
