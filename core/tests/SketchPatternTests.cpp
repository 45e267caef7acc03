// Moving, repeating and offsetting chosen curves of a sketch.
#include "core/sketch/SketchPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

// The entities keep the order given here. The tests rely on this, because they find originals and
// copies by their index in the result.
Sketch sketchOf(std::vector<SketchEntity> entities) {
    return {PlaneRef::standard(StandardPlane::xy), std::move(entities)};
}

// Turns each motion's angle from radians to degrees and rounds it to nine decimals, so that whole
// lists can be compared with ==. Without the rounding, a turn of pi / 3 may come back as
// 60.00000000000001 and differ from 60.
std::vector<double> degrees(const SketchPattern& p) {
    std::vector<double> out;
    for (const auto& m : p.motions()) out.push_back(std::round(m.angle * 180 / std::numbers::pi * 1e9) / 1e9);
    return out;
}

} // namespace

// The motions leave out the seed's own place. A grid of 3 by 2 has six places, so it gives five
// motions, and with the seed the sketch ends with six entities.
TEST(SketchPattern, RectangularGrid) {
    SketchPattern p = SketchPattern::make(SketchPattern::Kind::rectangular);
    EXPECT_EQ(p.motions().size(), 2u); // defaults: (10, 0) and (20, 0)
    p.countX = 3;
    p.countY = 2;
    p.spacing = {5, 8};
    const SketchEntity seed = SketchEntity::make({Geometry::Line{{0, 0}, {1, 0}}});
    const Sketch out = p.apply(sketchOf({seed}), {seed.id});
    ASSERT_EQ(out.entities.size(), 6u);
    // The x step runs fastest, so the rest of the first row comes before the second row. With a
    // spacing of (5, 8), the place at column 2, row 1 is (2 * 5, 1 * 8) = (10, 8). The place (0,
    // 0) is the seed itself and is not listed.
    const Vec2 expected[] = {{5, 0}, {10, 0}, {0, 8}, {5, 8}, {10, 8}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(out.entities[i + 1].geometry.get<Geometry::Line>().a, expected[i]);
        // A copy needs an id of its own, or a later choice by id would pick the seed and its copy
        // together.
        EXPECT_NE(out.entities[i + 1].id, seed.id);
    }
    // countY is still 2 here. Counts of 0 and -4 act as 1, which gives 1 * 2 - 1 = 1 motion, and
    // 5000 acts as 1000, which gives 1000 * 2 - 1 = 1999.
    struct Case {
        int countX;
        size_t motions;
    } clamps[] = {{0, 1}, {-4, 1}, {5000, 1999}};
    for (const auto& c : clamps) {
        p.countX = c.countX;
        EXPECT_EQ(p.motions().size(), c.motions) << c.countX;
    }
}

TEST(SketchPattern, CircularSpread) {
    // Whole turns are divided by the count, because the last copy would otherwise land on the
    // seed: 360 / 6 = 60 and 720 / 4 = 180. A part turn is divided by the count less one, so that
    // the last copy sits at the end of the sweep: 90 / 3 = 30. A sweep of 0 still gives its three
    // copies, and a count of 1 gives none.
    struct Case {
        int count;
        double sweep;
        std::vector<double> angles;
    } cases[] = {
        {6, 360, {60, 120, 180, 240, 300}},
        {4, 90, {30, 60, 90}},
        {4, 360, {90, 180, 270}},
        {4, 720, {180, 360, 540}},
        {4, -360, {-90, -180, -270}},
        {4, 0, {0, 0, 0}},
        {1, 360, {}},
    };
    for (const auto& c : cases) {
        SketchPattern p = SketchPattern::make(SketchPattern::Kind::circular);
        p.count = c.count;
        p.sweep = c.sweep;
        EXPECT_EQ(degrees(p), c.angles) << c.count << " over " << c.sweep;
    }
    SketchPattern many = SketchPattern::make(SketchPattern::Kind::circular);
    many.count = 10000;
    // The count is held to 3600, and the seed takes one of those places.
    EXPECT_EQ(many.motions().size(), 3599u);

    // Copies keep radii, arc directions and ellipse shapes; a text turns with its copy.
    SketchPattern quarterTurns = SketchPattern::make(SketchPattern::Kind::circular);
    quarterTurns.count = 4;
    const SketchEntity text =
        SketchEntity::make({SketchText{"A", {10, 0}, 5, 0, "Helvetica", std::nullopt, std::nullopt}});
    const SketchEntity ellipse = SketchEntity::make({Geometry::Ellipse{{10, 0}, {2, 0}, 1}});
    const Sketch out = quarterTurns.apply(sketchOf({text, ellipse}), {text.id, ellipse.id});
    // The two originals come first, followed by both copies for each motion in turn. Index 3 is
    // therefore the ellipse after 90°, and index 6 is the text after 270°, whose angle is stored
    // as -90.
    ASSERT_EQ(out.entities.size(), 8u);
    EXPECT_NEAR(out.entities[6].geometry.get<SketchText>().angle, -90, 1e-9); // 270° turn
    const auto& turned = out.entities[3].geometry.get<Geometry::Ellipse>();
    EXPECT_NEAR(turned.major.x, 0, 1e-12);
    EXPECT_NEAR(turned.major.y, 2, 1e-12);
    // The minor radius is a plain length, so a turn leaves it exactly as it was. The major axis is
    // a vector and turns from (2, 0) to (0, 2).
    EXPECT_EQ(turned.minor, 1);
}

// The turn about the centre comes before the offset. The point (20, 0) lies (10, 0) from the
// centre, turns to (0, 10), which is (10, 10) in the sketch, and the offset takes it to (10, 15).
// With the offset first it would end at (5, 10).
TEST(SketchPattern, MoveInPlaceOrAsCopy) {
    SketchPattern p = SketchPattern::make(SketchPattern::Kind::move);
    p.angle = 90;
    p.center = {10, 0};
    p.offset = {0, 5};
    const SketchEntity point = SketchEntity::make({Geometry::Point{{20, 0}}});
    const SketchEntity other = SketchEntity::make({Geometry::Point{{1, 1}}});
    const Sketch moved = p.apply(sketchOf({point, other}), {point.id});
    ASSERT_EQ(moved.entities.size(), 2u);
    // A move in place keeps the id, so whatever refers to the curve by id still finds it.
    EXPECT_EQ(moved.entities[0].id, point.id);
    const Vec2 q = moved.entities[0].geometry.get<Geometry::Point>().p;
    EXPECT_NEAR(q.x, 10, 1e-12);
    EXPECT_NEAR(q.y, 15, 1e-12);
    EXPECT_EQ(moved.entities[1], other);

    // With copy set, the original stays as it was in its place and the moved curve is appended
    // under a new id.
    p.copy = true;
    const Sketch copied = p.apply(sketchOf({point, other}), {point.id});
    ASSERT_EQ(copied.entities.size(), 3u);
    EXPECT_EQ(copied.entities[0], point);
    EXPECT_NE(copied.entities[2].id, point.id);

    // Nothing chosen, or ids of nothing: unchanged.
    EXPECT_EQ(p.apply(sketchOf({point}), {}), sketchOf({point}));
    EXPECT_EQ(p.apply(sketchOf({point}), {UUID::random()}), sketchOf({point}));
}

// A negative distance moves the square's sides inwards. With -2, the square from 0 to 10 gives one
// from 2 to 8, appended after the four untouched originals.
TEST(SketchPattern, OffsetKindAppendsTheOffsetCurves) {
    const auto square = Sketch::rectangle({0, 0}, {10, 10});
    std::set<UUID> ids;
    for (const auto& e : square) ids.insert(e.id);
    SketchPattern p = SketchPattern::make(SketchPattern::Kind::offset);
    p.distance = -2;
    const Sketch out = p.apply(sketchOf(square), ids);
    ASSERT_EQ(out.entities.size(), 8u);
    EXPECT_EQ(std::vector(out.entities.begin(), out.entities.begin() + 4), square);
    // Measures just the four appended curves. The originals at indices 0 to 3 would widen the box
    // to 0 and 10 and hide a wrong offset.
    const auto box = [&] {
        Vec2 lo{1e9, 1e9}, hi{-1e9, -1e9};
        for (size_t i = 4; i < 8; ++i)
            for (Vec2 v : out.entities[i].geometry.polyline(72)) {
                lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y)};
                hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y)};
            }
        return std::pair{lo, hi};
    }();
    EXPECT_EQ(box.first, (Vec2{2, 2}));
    EXPECT_EQ(box.second, (Vec2{8, 8}));
}

// Fields that other kinds use, such as countY and distance, are set on a circular pattern too.
// They must survive storing, so that switching the kind back finds the old values.
TEST(SketchPattern, JSON) {
    SketchPattern p = SketchPattern::make(SketchPattern::Kind::circular);
    p.copy = true;
    p.offset = {1.5, -2};
    p.countY = 4;
    p.sweep = 90;
    p.distance = -0.25;
    EXPECT_EQ(decode<SketchPattern>(parseJSON(dumpJSON(toJSON(p)))), p);
    EXPECT_EQ(toJSON(p)["kind"], "circular");

    // The distance is required even though a circular pattern was stored, so leaving out a field
    // the kind does not need is still an error.
    Json missing = toJSON(p);
    missing.erase("distance");
    EXPECT_THROW(decode<SketchPattern>(missing), JsonError);
    Json badKind = toJSON(p);
    // An unknown kind must fail and not fall back to some default pattern.
    badKind["kind"] = "spiral";
    EXPECT_THROW(decode<SketchPattern>(badKind), JsonError);
}
