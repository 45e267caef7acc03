/*
 * Builds split steps through whole timelines and checks the pieces, their ids and names, and the
 * messages on refusal. One piece keeps the id of the split body. A plane or curve split gives the
 * next piece the step's own id, while the second bed piece and the third curve part take theirs
 * from Split::partID. Volumes and bounds tell which piece gained or lost material, compared with a
 * plain cut.
 */
#include <gtest/gtest.h>

#include <limits>

#include "RegenFixtures.h"

using namespace TolvaCore;
using namespace TolvaCore::RegenFixtures;
using namespace TolvaKernel;

TEST(RegenSplit, BedSplitsNamePiecesByTheirLabelsAndDrillPins) {
    Timeline t;
    const UUID plate = t.add(box({300, 100, 50})).id;
    t.project.bodies[plate] = {"Shelf", BodyInfo::palette()[0], false, std::nullopt};
    Split split = Split::make(plate, std::nullopt);
    split.mode = Split::Mode::bed;
    split.bed = BedGrid{{246, 246, 251}};
    split.connector = SplitConnector::make(SplitConnector::Kind::pin);
    const UUID step = t.add(split).id;
    const auto state = t.build();

    EXPECT_EQ(state.status.at(step), FeatureStatus::ok());
    const UUID second = Split::partID(1, step, plate);
    EXPECT_EQ(bodyOrder(state), (std::vector<UUID>{plate, second}));
    EXPECT_EQ(state.partInfo.at(second).name, "Shelf A2");
    const BedLayout& layout = state.bedLayouts.at(step);
    // 300 mm on a 246 mm bed needs two pieces along x; 100 and 50 fit as they are.
    EXPECT_EQ(layout.counts, (std::array<int, 3>{2, 1, 1}));
    EXPECT_EQ(layout.connectors, 3);
    // Holes and labels take material from both halves.
    EXPECT_LT(state.shape(plate)->volume(), 150 * 100 * 50 - 60);
    EXPECT_LT(state.shape(second)->volume(), 150 * 100 * 50 - 60);
    // The cut falls at the middle, 150, rather than at the bed's limit of 246.
    EXPECT_NEAR(state.shape(plate)->bounds().max.x, 150, 1e-9);
}

TEST(RegenSplit, BedSplitRefusalsAndNotesReachTheStep) {
    Timeline t;
    const UUID plate = t.add(box({300, 100, 50})).id;
    Split fits = Split::make(plate, std::nullopt);
    fits.mode = Split::Mode::bed;
    fits.bed = BedGrid{{400, 400, 400}};
    const UUID refused = t.add(fits).id;
    Split forced = fits;
    forced.bed->x = 1;
    forced.bed->y = 2;
    forced.bed->labels = false;
    // The refused step before this one left the plate whole, so the forced split still finds it.
    // Its counts come from the 1 and 2 set above, not from the bed size.
    const UUID oversized = t.add(forced).id;
    const auto state = t.build();
    EXPECT_EQ(state.status.at(refused),
              FeatureStatus::failed(
                  "The body already fits the bed (300 × 100 × 50 mm). Set more pieces to split it anyway."));
    EXPECT_EQ(state.status.at(oversized), FeatureStatus::ok());
    EXPECT_EQ(state.bedLayouts.at(oversized).counts, (std::array<int, 3>{1, 2, 1}));
}

namespace {
// A 40 mm cube cut through its middle at z = 20, the kept piece above.
struct CutCube {
    // Members are initialised in the order declared, which matters here: cube needs t, and split
    // needs cube.
    Timeline t;
    UUID cube = t.add(box({40, 40, 40})).id;
    Split split = Split::make(cube, PlaneRef::standard(StandardPlane::xy, 20));
};
} // namespace

TEST(RegenSplit, PlaneSplitsBuildTwistLocks) {
    CutCube c;
    c.split.twist = TwistLock{};
    const UUID step = c.t.add(c.split).id;
    const auto state = c.t.build();
    EXPECT_EQ(state.status.at(step), FeatureStatus::ok());
    // The socket is cut from the piece above, the boss stands on the piece below.
    EXPECT_LT(state.shape(c.cube)->volume(), 40 * 40 * 20 - 100);
    // A plain half holds 40 × 40 × 20 = 32000. The piece below, which has the step's id, gains the
    // boss and reaches above z = 25, more than 5 past the cut.
    EXPECT_GT(state.shape(step)->volume(), 40 * 40 * 20 + 100);
    EXPECT_GT(state.shape(step)->bounds().max.z, 20 + 5);

    CutCube thin;
    // Cutting at 36 leaves 4 mm above, less than the 6 or so that a twist lock needs.
    thin.split.plane = PlaneRef::standard(StandardPlane::xy, 36);
    thin.split.twist = TwistLock{};
    const UUID refused = thin.t.add(thin.split).id;
    EXPECT_EQ(thin.t.build().status.at(refused),
              FeatureStatus::failed("The front part is too thin for a twist lock (it needs about 6 mm)."));
}

TEST(RegenSplit, PlaneSplitsDrillConnectors) {
    // Connectors without room are a warning, not a failure: the cut is still made, which the exact
    // half volume below checks.
    struct Case {
        SplitConnector::Kind kind;
        double width;
        std::string warning;
    } cases[] = {
        {SplitConnector::Kind::pin, 40, ""},
        {SplitConnector::Kind::pin, 4, "There is no room for pins on this cut."},
        {SplitConnector::Kind::magnet, 8, "There is no room for magnets on this cut."},
    };
    for (const auto& c : cases) {
        Timeline t;
        const UUID bar = t.add(box({c.width, 40, 40})).id;
        Split split = Split::make(bar, PlaneRef::standard(StandardPlane::xy, 20));
        split.connector = SplitConnector::make(c.kind);
        const UUID step = t.add(split).id;
        const auto state = t.build();
        EXPECT_EQ(message(state, t.project.features.back()), c.warning) << c.width;
        // Half the bar: 40 × 40 × 20 = 32000 for the widest, 4 × 40 × 20 = 3200 for the narrowest.
        // Drilled holes must take more than 20 from each half.
        const double half = c.width * 40 * 20;
        if (c.warning.empty()) {
            EXPECT_LT(state.shape(bar)->volume(), half - 20);
            EXPECT_LT(state.shape(step)->volume(), half - 20);
        } else {
            EXPECT_NEAR(state.shape(bar)->volume(), half, 1e-6);
        }
    }
}

TEST(RegenSplit, CurveSplitsKeepTheBodyAndNumberTheLaterParts) {
    Timeline t;
    const UUID lid = t.add(box({90, 40, 10})).id;
    t.project.bodies[lid] = {"Lid", BodyInfo::palette()[0], false, std::nullopt};
    Sketch lines;
    // The lines run from y = -5 to 45, past the 40 mm deep lid at both ends, and divide its 90 mm
    // into three parts of 30.
    for (const double x : {30.0, 60.0})
        lines.entities.push_back(SketchEntity::make({SketchEntity::Geometry::Line{{x, -5}, {x, 45}}}));
    const UUID sketch = t.add(lines).id;
    Split split = Split::make(lid, std::nullopt);
    split.mode = Split::Mode::curves;
    split.lock = Split::Lock::none;
    split.curves = CurveRef{sketch, {lines.entities[0].id, lines.entities[1].id}};
    const UUID step = t.add(split).id;
    Split whole = split;
    whole.mode = Split::Mode::wholeSketch;
    whole.curves->curves.clear();
    // The third part spans x = 60 to 90, so the line at 60 lies on its side and the one at 30
    // misses it.
    whole.body = Split::partID(2, step, lid);
    const UUID refused = t.add(whole).id;
    const auto state = t.build();

    EXPECT_EQ(state.status.at(step), FeatureStatus::ok());
    const UUID third = Split::partID(2, step, lid);
    EXPECT_EQ(bodyOrder(state), (std::vector<UUID>{lid, step, third}));
    // The second part, under the step's own id, has no part info recorded; the third is named by
    // its number.
    EXPECT_FALSE(state.partInfo.contains(step));
    EXPECT_EQ(state.partInfo.at(third).name, "Lid 3");
    EXPECT_NEAR(state.shape(lid)->bounds().max.x, 30, 1e-9);
    EXPECT_NEAR(state.shape(third)->bounds().min.x, 60, 1e-9);
    EXPECT_EQ(state.layouts.at(step).edges.size(), 2u);
    // Split again along the whole sketch, whose lines only touch the last part's side.
    EXPECT_EQ(state.status.at(refused),
              FeatureStatus::failed(
                  "The curves do not divide the body into parts. Check that every curve runs from edge to edge."));
}

TEST(RegenSplit, CurveSplitLocksOfNoSizeHoldNothing) {
    Timeline t;
    const UUID plate = t.add(box({90, 40, 10})).id;
    Sketch line;
    line.entities.push_back(SketchEntity::make({SketchEntity::Geometry::Line{{45, -5}, {45, 45}}}));
    const UUID sketch = t.add(line).id;
    Split split = Split::make(plate, std::nullopt);
    split.mode = Split::Mode::wholeSketch;
    split.curves = CurveRef{sketch, {}};
    // Ordered comparisons with NaN are false, so a check for too small a lock has to be written so
    // that NaN is refused as well.
    split.size = std::numeric_limits<double>::quiet_NaN();
    const UUID step = t.add(split).id;
    EXPECT_EQ(t.build().status.at(step),
              FeatureStatus::failed("Clearance is too large for this lock size: the tab would slide out. Make the "
                                    "lock bigger or the clearance smaller."));
}
