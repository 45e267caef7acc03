/*
 * Checks how a texture or a ripple becomes real geometry on the faces of a solid. The stages are
 * tested one by one: the sampling step of a finish, the plan of a face, the relief built over a
 * flat plan, then the whole bake from body, face numbers and finish to a new body with notes.
 * Faces are mostly found by their geometry, with -1 for no match, because the kernel's numbering
 * is not something to hard-code. Failures are compared as exact text, so rewording a message in
 * the bake breaks a test here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/surface/BakeFinish.h"
#include "core/tests/Failure.h"
#include "core/tests/PrintShapes.h"
#include "kernel/modelling/MeshSolid.h"
#include "kernel/tests/support/BodyChecks.h"

using namespace TolvaCore;
using namespace TolvaKernel;
using std::numbers::pi;

namespace {

SurfaceFinish texture(TexturePattern pattern, double scale, double depth = 0.6, double rotation = 0) {
    SurfaceTexture t;
    t.pattern = pattern;
    t.scale = scale;
    t.depth = depth;
    t.rotation = rotation;
    return SurfaceFinish{t};
}

// With `decay` at zero the waves must keep their strength far from the drop; the broken step below
// relies on that, since its drop lies 1000 away from the joint.
SurfaceFinish waves(std::vector<Vec3> drops, double amplitude = 0.8, double wavelength = 8, double phase = 0) {
    SurfaceWaves w;
    w.drops = std::move(drops);
    w.amplitude = amplitude;
    w.wavelength = wavelength;
    w.phase = phase;
    w.decay = 0;
    w.margin = 0;
    return SurfaceFinish{w};
}

// Returns the first planar face whose normal lies within about 2.6 degrees of `normal`, which must
// be of unit length for the 0.999 limit to mean that. Curved faces are passed over even if their
// reported normal happens to match. Where several faces point the same way, the lowest number
// wins.
int64_t facing(const Shape& shape, const Vec3& normal) {
    for (int f = 0; f < shape.faceCount(); ++f)
        if (auto p = shape.propsOfFace(f); p && shape.plane(f) && dot(p->normal, normal) > 0.999) return f;
    return -1;
}

// Returns the first cylindrical face, whether it closes on itself or not, so a partial cylinder is
// found too and it is left to the plan to refuse it.
int64_t roundFace(const Shape& shape) {
    for (int f = 0; f < shape.faceCount(); ++f)
        if (shape.cylinder(f)) return f;
    return -1;
}

/// A cone of base radius 5 and height 5 standing on the xy plane: its base and its slanted face.
ShapeRef cone() {
    // The edge from (0, 5) back to (0, 0) lies on the axis and sweeps no surface, so the solid has
    // two faces. Tests below pick "the other face" on that basis and would go wrong with a third.
    const std::vector<Vec2> triangle{{0, 0}, {5, 0}, {0, 5}};
    std::vector<Segment> loop;
    for (int i = 0; i < 3; ++i) loop.push_back(Segment::line(triangle[i], triangle[(i + 1) % 3]));
    return Kernel::revolve(*Kernel::face(Plane::xz(), {loop}), {0, 0, 0}, {0, 0, 1}, 2 * pi);
}

/// The baked body is one closed, consistently wound solid.
void expectSound(const BakeFinish::Result& baked) {
    // A relief that cuts the body apart shows up here as a count above 1.
    EXPECT_EQ(baked.shape->solidCount(), 1);
    EXPECT_EQ(TolvaKernel::testing::geoCheck(baked.shape->body()), "ok");
    EXPECT_EQ(baked.shape->rank(), ResultRank::sound);
}

} // namespace

TEST(BakeFinish, SamplingFollowsThePattern) {
    struct Case {
        SurfaceFinish finish;
        bool round;
        double step;
        bool aligned;
    };
    // An aligned knurl is sampled at half its scale, 3 / 2 = 1.5, and ribs at an eighth, 3 / 8 =
    // 0.375. Ribs of 0.4 would give 0.05 but are held at 0.1, and a negative scale must still
    // yield that positive step. The aligned knurl of 0.1 goes below this floor, to 0.05. A knurl
    // that cannot line up falls back to the eighth, hence 0.375 for 45 degrees on a round face.
    const Case cases[] = {
        {texture(TexturePattern::knurlDiamond, 3), false, 1.5, true},
        {texture(TexturePattern::knurlStraight, 0.1), true, 0.05, true},
        {texture(TexturePattern::ribs, 3), false, 0.375, false},
        {texture(TexturePattern::ribs, 0.4), false, 0.1, false},
        {texture(TexturePattern::ribs, -0.4), true, 0.1, false},
        {waves({}, 0.8, 0.5), false, 0.1, false},
        {waves({}, 0.8, 8), true, 0.8, false},
        // The flat frame carries the rotation; around a round face only quarter turns line up.
        {texture(TexturePattern::knurlDiamond, 3, 0.6, 45), false, 1.5, true},
        {texture(TexturePattern::knurlDiamond, 3, 0.6, 45), true, 0.375, false},
        {texture(TexturePattern::knurlDiamond, 3, 0.6, -270), true, 1.5, true},
    };
    for (const Case& c : cases) {
        const auto s = BakeFinish::sampling(c.finish, c.round);
        EXPECT_NEAR(s.step, c.step, 1e-12);
        EXPECT_EQ(s.aligned, c.aligned);
    }
}

TEST(BakeFinish, PlansOfFlatAndRoundFaces) {
    const auto box = PrintShapes::box({}, {10, 10, 10});
    const auto top = BakeFinish::plan(facing(*box, {0, 0, 1}), *box, nullptr);
    ASSERT_TRUE(top);
    // `std::get` throws if the plan holds the other alternative, so this line also checks that a
    // planar face gets a flat plan.
    const auto& flat = std::get<BakeFinish::Plan::Flat>(top->value);
    EXPECT_NEAR(dot(flat.frame.normal, {0, 0, 1}), 1, 1e-12);
    EXPECT_NEAR(flat.hi.x - flat.lo.x, 10, 1e-5);
    EXPECT_NEAR(flat.hi.y - flat.lo.y, 10, 1e-5);
    EXPECT_GE(flat.outline.size(), 4u);
    // The box's faces run from 0 to 5, so 6 is the first number past the end; -1 is what the
    // lookups above return when they find nothing.
    EXPECT_FALSE(BakeFinish::plan(6, *box, nullptr));
    EXPECT_FALSE(BakeFinish::plan(-1, *box, nullptr));

    const auto shaft = Kernel::cylinder(10, 4, Plane::xy());
    // The ribs are handed to the plan because a pattern running round a shaft must repeat a whole
    // number of times to meet itself. With 20 repeats on a circumference of 62.8, each spans about
    // 3.14 instead of the 3 asked for.
    const SurfaceTexture ribs = texture(TexturePattern::ribs, 3).get<SurfaceTexture>();
    const auto round = BakeFinish::plan(roundFace(*shaft), *shaft, &ribs);
    ASSERT_TRUE(round);
    const auto& r = std::get<BakeFinish::Plan::Round>(round->value);
    EXPECT_TRUE(r.shaft);
    EXPECT_NEAR(r.radius, 10, 1e-9);
    EXPECT_NEAR(r.to - r.from, 4, 1e-5);
    EXPECT_EQ(r.repeats, 20); // the whole part of 62.8 / 3

    const auto bored = Kernel::boolean(*PrintShapes::box({-5, -5, 0}, {10, 10, 4}),
                                       *Kernel::cylinder(2, 4, Plane::xy()), BooleanOp::cut);
    const auto bore = BakeFinish::plan(roundFace(*bored), *bored, nullptr);
    ASSERT_TRUE(bore);
    EXPECT_FALSE(std::get<BakeFinish::Plan::Round>(bore->value).shaft);

    // A quarter of a cylinder is not a full round face.
    const auto quarter = Kernel::boolean(*shaft, *PrintShapes::box({0, 0, 0}, {20, 20, 4}), BooleanOp::common);
    EXPECT_FALSE(BakeFinish::plan(roundFace(*quarter), *quarter, nullptr));
}

TEST(BakeFinish, AKnurlOnABoxTopUsesAnAlignedLattice) {
    const auto box = PrintShapes::box({}, {10, 10, 10});
    const auto finish = texture(TexturePattern::knurlDiamond, 2);
    const auto plan = BakeFinish::plan(facing(*box, {0, 0, 1}), *box, &finish.get<SurfaceTexture>());
    const auto relief = BakeFinish::flatRelief(std::get<BakeFinish::Plan::Flat>(plan->value), finish);
    EXPECT_FALSE(relief.coarse);
    EXPECT_EQ(relief.lo, 0);
    EXPECT_NEAR(relief.hi, 0.6, 1e-9);
    // Cells of 1 mm overhanging the 10 mm face by a cell or more a side (N = 12 or 13): four
    // triangles and a centre vertex per cell, and a rim of walls and a floor fan below.
    int cellsASide = 0;
    // The sum is the lattice corners, one centre per cell, 4n rim points on the floor and the
    // middle of the floor fan. It gives 362 for n = 12 and 418 for n = 13, so the vertex count
    // alone tells which lattice was built.
    for (int n : {12, 13})
        if (relief.vertices.size() == std::size_t((n + 1) * (n + 1) + n * n + 4 * n + 1)) cellsASide = n;
    ASSERT_NE(cellsASide, 0) << relief.vertices.size();
    // `triangles` is a flat list of indices, three per triangle. Beyond the 4n² on top, each of
    // the 4n rim edges adds two wall triangles and one of the floor fan, which makes 12n; for n =
    // 12 the total is 576 + 144 = 720.
    EXPECT_EQ(relief.triangles.size() / 3, std::size_t(4 * cellsASide * cellsASide + 12 * cellsASide));
    // The relief must be a closed solid by itself, before it meets the body.
    EXPECT_EQ(TolvaKernel::testing::geoCheck(Kernel::solid(relief.vertices, relief.triangles)->body()), "ok");

    const auto baked = BakeFinish::bake(*box, {facing(*box, {0, 0, 1})}, finish);
    expectSound(baked);
    EXPECT_TRUE(baked.notes.empty());
    EXPECT_NEAR(baked.shape->bounds().max.z, 10.6, 0.01);
    EXPECT_NEAR(baked.shape->bounds().min.z, 0, 1e-9);
    EXPECT_GT(baked.shape->volume(), 1000);
}

TEST(BakeFinish, RoundFacesBakeOnShaftsAndBores) {
    const auto shaft = Kernel::cylinder(5, 6, Plane::xy());
    const auto ribbed = BakeFinish::bake(*shaft, {roundFace(*shaft)}, texture(TexturePattern::ribs, 2, 0.5));
    expectSound(ribbed);
    // The ribs' crests stand 0.5 out, between the lattice's angles.
    EXPECT_LE(ribbed.shape->bounds().max.x, 5.5 + 1e-9);
    EXPECT_GT(ribbed.shape->bounds().max.x, 5.4);
    EXPECT_NEAR(ribbed.shape->bounds().max.z, 6, 1e-9);

    const auto bored = Kernel::boolean(*PrintShapes::box({-8, -8, 0}, {16, 16, 6}),
                                       *Kernel::cylinder(3, 6, Plane::xy()), BooleanOp::cut);
    const auto knurled = BakeFinish::bake(*bored, {roundFace(*bored)}, texture(TexturePattern::knurlStraight, 1, 0.4));
    expectSound(knurled);
    // The ridges stand into the bore.
    EXPECT_LT(knurled.shape->volume(), bored->volume() + 0.4 * 2 * pi * 3 * 6);
    // The bounds are slices of the bore's wall, whose area is 2π · 3 · 6 ≈ 113. Ridges must add
    // more than a layer 0.1 thick, about 11.3, and less than one of the full 0.4 depth, about
    // 45.2.
    EXPECT_GT(knurled.shape->volume(), bored->volume() + 0.1 * 2 * pi * 3 * 6);

    // A bore too narrow for a ring is cut as a whole cylinder and refilled by its relief.
    const auto pinhole = Kernel::boolean(*PrintShapes::box({-3, -3, 0}, {6, 6, 3}),
                                         *Kernel::cylinder(0.4, 3, Plane::xy()), BooleanOp::cut);
    // At depth 0 the relief has no pattern, so refilling must give back the original hole and
    // nearly the original volume.
    const auto plain = BakeFinish::bake(*pinhole, {roundFace(*pinhole)}, texture(TexturePattern::ribs, 1, 0));
    expectSound(plain);
    EXPECT_NEAR(plain.shape->volume(), pinhole->volume(), 0.05);
}

TEST(BakeFinish, RipplesBakeOnFlatFacesAndSkipOthers) {
    const auto body = cone();
    const int64_t base = facing(*body, {0, 0, -1});
    int64_t slant = -1;
    for (int f = 0; f < body->faceCount(); ++f)
        if (f != base) slant = f;
    // The slanted face comes first on purpose: ripples must pass over it and still bake the base.
    // The base faces down, so crests of 0.3 reach z = -0.3 while the tip stays at 5.
    const auto baked = BakeFinish::bake(*body, {slant, base}, waves({{0, 0, 0}}, 0.3, 2));
    expectSound(baked);
    EXPECT_NEAR(baked.shape->bounds().min.z, -0.3, 0.02);
    EXPECT_NEAR(baked.shape->bounds().max.z, 5, 1e-6);
}

TEST(BakeFinish, FailuresSayWhatStoppedTheBake) {
    const auto body = cone();
    const int64_t base = facing(*body, {0, 0, -1});
    // Holds only while the cone has exactly two faces, numbered 0 and 1.
    const int64_t slant = base == 0 ? 1 : 0;
    const auto thin = Kernel::cylinder(1, 4, Plane::xy());
    // A step whose lower part is a plate 0.5 thick: a deep trough along its joint cuts it off.
    const auto step = PrintShapes::prism(Plane::xz(), {{0, 0}, {30, 0}, {30, 0.5}, {10, 0.5}, {10, 5}, {0, 5}}, 20);
    // The block's top at z = 5 faces up as well, so the normal alone is not enough; the centre's
    // height singles out the plate at 0.5.
    int64_t plateTop = -1;
    for (int f = 0; f < step->faceCount(); ++f)
        if (auto p = step->propsOfFace(f); p && p->normal.z > 0.999 && p->centre.z < 1) plateTop = f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SurfaceFinish unreadable = waves({{0, 0, 0}});
    std::get<SurfaceWaves>(unreadable.value).decay = nan;
    struct Case {
        ShapeRef shape;
        std::vector<int64_t> faces;
        SurfaceFinish finish;
        std::string message;
    };
    // Messages count faces from 1, indices from 0. One distinct unsuitable face is named, even
    // when listed twice, while an empty list or several unsuitable faces get the general message.
    // A texture fails on the slanted face even beside a good one, where ripples would skip it. In
    // the step case the drop is 1000 from the joint at x = 10, exactly 125 wavelengths of 8, so
    // the joint sees the same phase as the drop, and the wave front is almost straight there. The
    // amplitude of 1 exceeds the plate's 0.5.
    const Case cases[] = {
        {body,
         {slant},
         waves({{0, 0, 0}}),
         "Face " + std::to_string(slant + 1) +
             " is neither flat nor a full round face: real geometry works on those for now."},
        {body,
         {base, slant},
         texture(TexturePattern::dots, 3),
         "Face " + std::to_string(slant + 1) +
             " is neither flat nor a full round face: real geometry works on those for now."},
        {body,
         {slant, slant},
         waves({{0, 0, 0}}),
         "Face " + std::to_string(slant + 1) +
             " is neither flat nor a full round face: real geometry works on those for now."},
        {body, {}, waves({{0, 0, 0}}), "None of these faces is flat or fully round."},
        {body, {slant, 40}, waves({{0, 0, 0}}), "None of these faces is flat or fully round."},
        {thin, {roundFace(*thin)}, waves({{1, 0, 2}}, 0.8, 8, -90), "The shaft is too thin for this depth."},
        {step,
         {plateTop},
         waves({{-990, -10, 0.5}}, 1, 8, -90),
         "The relief broke the body apart; try a smaller depth."},
        {body, {base}, unreadable, "The finish has a setting that is not a number."},
    };
    for (const Case& c : cases) {
        // Stops the test if a lookup found no face, since -1 would otherwise reach the bake and
        // produce a misleading message. An empty list is a case of its own and passes.
        ASSERT_NE(c.faces.empty() ? 0 : c.faces[0], -1);
        EXPECT_EQ(failureMessage([&] { BakeFinish::bake(*c.shape, c.faces, c.finish); }), c.message);
    }
}

TEST(BakeFinish, LargeFacesAreCoarsenedWithANote) {
    const auto plate = PrintShapes::box({}, {120, 120, 3});
    // Ribs of 0.8 call for a step of 0.8 / 8 = 0.1, which is 1200 by 1200 cells on this plate, far
    // beyond the limit checked below.
    const auto finish = texture(TexturePattern::ribs, 0.8, 0.3);
    const auto plan = BakeFinish::plan(facing(*plate, {0, 0, 1}), *plate, &finish.get<SurfaceTexture>());
    const auto relief = BakeFinish::flatRelief(std::get<BakeFinish::Plan::Flat>(plan->value), finish);
    EXPECT_TRUE(relief.coarse);
    // The lattice's own triangles, those facing up, stay within the limit.
    int up = 0;
    for (std::size_t t = 0; t < relief.triangles.size(); t += 3) {
        const Vec3 &a = relief.vertices[relief.triangles[t]], &b = relief.vertices[relief.triangles[t + 1]],
                   &c = relief.vertices[relief.triangles[t + 2]];
        // Walls have no upward component and the floor faces down, so only the patterned top is
        // counted.
        if (cross(b - a, c - a).z > 0) ++up;
    }
    EXPECT_LE(up, 16000);
    // Coarsening must not overshoot: more than half of the allowance has to be used.
    EXPECT_GT(up, 8000);

    // Listed twice, the face is baked once.
    const auto baked = BakeFinish::bake(*plate, {facing(*plate, {0, 0, 1}), facing(*plate, {0, 0, 1})}, finish);
    expectSound(baked);
    EXPECT_EQ(baked.notes, std::vector<std::string>{
                               "The relief on a large face is coarser than the finish, to stay quick to edit."});
}
