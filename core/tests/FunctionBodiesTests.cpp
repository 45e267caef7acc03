/*
 * Builds bodies from the three kinds of function, graphs z = f(x, y), parametric surfaces and
 * implicit surfaces F = 0, and measures the results. The helpers make a record that is valid apart
 * from what a test puts in, and the built shape is compared with volumes and sizes worked out by
 * hand. Graphs are also checked one step earlier, on the height field sampled before any solid
 * exists. Function units are scaled so that the longer side becomes 80 mm, which is why expected
 * sizes carry factors such as 20 mm per unit.
 */
#include <gtest/gtest.h>

#include "core/formula/FunctionBodies.h"
#include "core/tests/Failure.h"
#include "kernel/modelling/PlanarFace.h"

#include <cmath>
#include <numbers>

using namespace TolvaCore;
using TolvaKernel::Plane;
using TolvaKernel::Vec2;
using Kind = FunctionBody::Kind;

namespace {

constexpr double pi = std::numbers::pi;

FunctionBody graph(std::string formula, Vec2 x = {-1, 1}, Vec2 y = {-1, 1}) {
    return FunctionBody::make("Graph", Kind::graph, {std::move(formula)}, {x, y}, {}, false, 80, std::nullopt);
}

FunctionBody parametric(std::vector<std::string> formulas, Vec2 u, Vec2 v, int resolution = 32) {
    return FunctionBody::make("Surface", Kind::parametric, std::move(formulas), {u, v}, {}, false, resolution,
                              std::nullopt);
}

// One range serves all three axes, so the box is a cube. At the default extent it is 4 units wide
// and one unit becomes 20 mm.
FunctionBody implicit(std::string formula, double extent = 2) {
    const Vec2 range{-extent, extent};
    return FunctionBody::make("Implicit", Kind::implicit, {std::move(formula)}, {range, range, range}, {}, false, 80,
                              std::nullopt);
}

TolvaKernel::ShapeRef built(const FunctionBody& body) { return FunctionBodies::build(body, Plane::xy(), nullptr); }

// Parses the formula itself because field takes it ready-made. The names must include r, the
// distance from the origin, and the empty list stands for no parameter values.
HeightField sampled(const FunctionBody& body) {
    return FunctionBodies::field(body, Formula::parse(body.formulas[0], {"x", "y", "r"}), {});
}

} // namespace

TEST(FunctionBodies, RefuseWhatCannotBeBuiltWithASentence) {
    struct Case {
        FunctionBody body;
        std::string message;
    };
    auto noWidth = graph("x");
    noWidth.width = std::nan("");
    auto twoFormulas = graph("x");
    twoFormulas.formulas.push_back("y");
    auto threeRanges = graph("x");
    threeRanges.ranges.push_back({0, 1});
    auto flatGraph = graph("x");
    flatGraph.height = 0;
    auto inside = graph("x");
    inside.body = {SurfaceBodyMode::Inside{}};
    auto zeroWall = implicit("x^2 + y^2 + z^2 - 1");
    zeroWall.body = {SurfaceBodyMode::Thickness{0, ThicknessSide::both}};
    auto thinWall = implicit("x^2 + y^2 + z^2 - 1");
    // A wall needs 1.5 cells across it. With 80 cells over 80 mm that is 1.5 mm, so 0.5 mm is too
    // thin, and 1.5 · 80 / 0.5 = 240 cells is beyond the allowed 80. The message therefore adds
    // the advice about size.
    thinWall.body = {SurfaceBodyMode::Thickness{0.5, ThicknessSide::both}};
    auto fairWall = thinWall; // 4 units at 8 cells: N = 1.5 × 80 / 3
    fairWall.body = {SurfaceBodyMode::Thickness{3, ThicknessSide::both}};
    // Cells are now 10 mm wide and the 3 mm wall is still too thin, but the 40 cells it needs are
    // allowed, so the shorter message appears.
    fairWall.resolution = 8;
    auto zeroSheet = parametric({"u", "v", "0"}, {0, 1}, {0, 1});
    zeroSheet.body = {SurfaceBodyMode::Thickness{-1, ThicknessSide::above}};
    // In the range from -1e308 to 1e308 both ends are finite and in order, yet their difference
    // overflows to infinity, so it has a message of its own. The parametric sphere joins up along
    // u, but its v range ends at two different poles, and it is refused as open. The torus further
    // down joins in both directions.
    const Case cases[] = {
        {noWidth, "The width must be more than 0."},
        {twoFormulas, "The function is missing a formula or a range."},
        {threeRanges, "The function is missing a formula or a range."},
        {graph("sin(x"), "z = sin(x: A “)” is missing after sin(…)."},
        {parametric({"u", "v", "k *"}, {0, 1}, {0, 1}), "z = k *: “k” is not known. Use u, v, pi, e or a parameter."},
        {graph("x", {1, 1}), "The range of x must go from a smaller number to a larger one."},
        {graph("x", {0, 1}, {1, std::nan("")}), "The range of y must go from a smaller number to a larger one."},
        {graph("x", {-1e308, 1e308}), "The range of x is too wide."},
        {flatGraph, "The height must be more than 0."},
        {inside, "A graph z = f(x, y) has no inside. Use Solid on base or Thickness."},
        {graph("1"), "The function is flat over these ranges, so there is no relief."},
        {parametric({"1/0", "v", "u"}, {0, 1}, {0, 1}), "The formulas have no value over much of these ranges."},
        {parametric({"1", "2", "3"}, {0, 1}, {0, 1}), "The surface is a single point over these ranges."},
        {parametric({"cos(u)*sin(v)", "sin(u)*sin(v)", "cos(v)"}, {0, 2 * pi}, {0, pi}),
         "This surface is open at its edges, so it has no inside. Use Thickness."},
        {zeroSheet, "The thickness must be more than 0."},
        {zeroWall, "The thickness must be more than 0."},
        {thinWall, "The wall is thinner than the grid. Make the wall thicker, or set Cells to at least 240 (more "
                   "than the 80 allowed: make the body bigger)."},
        {fairWall, "The wall is thinner than the grid. Make the wall thicker, or set Cells to at least 40."},
        {implicit("x^2 + y^2 + z^2 + 1"), "The surface F = 0 does not pass through these ranges."},
    };
    // The last formula is printed with a mismatch to show which row failed.
    for (const Case& c : cases) EXPECT_EQ(failureMessage([&] { built(c.body); }), c.message) << c.body.formulas.back();
}

TEST(FunctionBodies, GraphsSampleTheLongerSideAtTheResolution) {
    struct Case {
        Vec2 x, y;
        int resolution, nx, ny;
    };
    // The shorter side gets cells in proportion, and both counts are kept from 8 to 300. Ranges of
    // 100 by 1 would give 0.8 cells across and get 8; a resolution of 1000 is cut to 300.
    const Case cases[] = {
        {{-1, 1}, {-1, 1}, 80, 80, 80}, {{-2, 2}, {-1, 1}, 80, 80, 40}, {{-1, 1}, {-2, 2}, 80, 40, 80},
        {{-1, 1}, {-1, 1}, 4, 8, 8},    {{0, 100}, {0, 1}, 80, 80, 8},  {{0, 1}, {0, 1}, 1000, 300, 300},
    };
    for (const Case& c : cases) {
        auto body = graph("x*y", c.x, c.y);
        body.resolution = c.resolution;
        const HeightField field = sampled(body);
        EXPECT_EQ(field.nx, c.nx);
        EXPECT_EQ(field.ny, c.ny);
    }
    // The relief keeps the ranges' proportions and spans the height from its lowest point.
    const HeightField field = sampled(graph("x*y", {-2, 2}, {-1, 1}));
    // Four units along x become 80 mm, so the two along y become 40 mm.
    EXPECT_NEAR(field.size().x, 80, 1e-9);
    EXPECT_NEAR(field.size().y, 40, 1e-9);
    // Over these ranges x*y runs from -2 to 2; the lowest value is moved to 0 and the highest to
    // the full height of 20.
    EXPECT_EQ(field.range(), (std::pair<double, double>{0, 20}));
    const auto bounds = built(graph("x*y", {-2, 2}, {-1, 1}))->bounds();
    EXPECT_NEAR(bounds.max.x - bounds.min.x, 80, 1e-6);
    EXPECT_NEAR(bounds.max.y - bounds.min.y, 40, 1e-6);
    EXPECT_NEAR(bounds.max.z - bounds.min.z, 22, 1e-6); // on its base of 2
}

TEST(FunctionBodies, GraphGapsAreFilledAndLogScaleKeepsTheBottom) {
    // sin(r)/r has no value at the origin, sampled at resolution 81.
    auto sombrero = graph("sin(r) / r", {-10, 10}, {-10, 10});
    // An odd count puts a sample exactly in the middle: index 40 of 81 is -10 + 20 · 40 / 80 = 0,
    // where the formula is 0/0. An even count would step over the gap and test nothing.
    sombrero.resolution = 81;
    const HeightField field = sampled(sombrero);
    EXPECT_TRUE(std::isfinite(field(40, 40)));
    EXPECT_NEAR(field(40, 40), 20, 0.5); // its neighbours are close to the top
    auto log = graph("x^2", {-3, 3}, {0, 1});
    log.logScale = true;
    log.resolution = 81; // samples x = 0
    const HeightField logField = sampled(log);
    // ln(9 + 1) at the ends is the top; the sample near x = 1 lies at ln(x² + 1) / ln 10 of it.
    const int one = 53;
    // Index 53 of 81 lies at x = 0.975. There ln(x² + 1) is about 0.668, which over ln 10 is 0.29
    // of the height, near 5.8 mm.
    const double x = -3 + 6.0 * one / (logField.nx - 1);
    EXPECT_NEAR(logField(one, 0), 20 * std::log(x * x + 1) / std::log(10), 1e-9);
    EXPECT_EQ(logField.range().first, 0);
}

TEST(FunctionBodies, ParametricSurfacesThatCloseMakeSolids) {
    const auto torus = FunctionBody::preset("Torus");
    ASSERT_TRUE(torus);
    const auto shape = built(*torus);
    EXPECT_EQ(shape->solidCount(), 1);
    // R = 2, r = 1: 6 units across scaled to 80 mm.
    const double scale = 80.0 / 6;
    // A torus holds 2π²Rr², here about 39.5 cubic units. Lengths grow by 80 / 6, so the volume
    // grows by the cube of that, to about 93,600 mm³.
    EXPECT_NEAR(shape->volume(), 2 * pi * pi * 2 * 1 * std::pow(scale, 3), 0.02 * 2 * pi * pi * 2 * std::pow(scale, 3));
    EXPECT_NEAR(shape->bounds().min.z, 0, 0.05);
    // The first row has no value (ln 0) and takes the second's points: the sheet starts at u = 1/7.
    auto sheet = parametric({"u", "v", "0 * ln(u)"}, {0, 1}, {0, 1}, 8);
    sheet.body = {SurfaceBodyMode::Surface{}};
    const auto sheetBounds = built(sheet)->bounds();
    // Eight rows lie 1/7 apart and the first collapses onto the second, which leaves 6/7 of the 80
    // mm, about 68.6.
    EXPECT_NEAR(sheetBounds.max.x - sheetBounds.min.x, 80 * 6 / 7.0, 1); // the grid surface may swing a little
    EXPECT_NEAR(sheetBounds.max.y - sheetBounds.min.y, 80, 1e-6);
}

TEST(FunctionBodies, ImplicitSurfacesEncloseTheirInside) {
    // The unit sphere in a box of 4 units, 80 mm wide: 40 mm across, standing on the plane.
    const auto sphere = built(implicit("x^2 + y^2 + z^2 - 1"));
    EXPECT_EQ(sphere->solidCount(), 1);
    // The radius of one unit is 20 mm, which gives about 33,510 mm³; the tolerance is one percent
    // of that.
    EXPECT_NEAR(sphere->volume(), 4.0 / 3 * pi * 20 * 20 * 20, 0.01 * 33510);
    const auto b = sphere->bounds();
    EXPECT_NEAR(b.max.x - b.min.x, 40, 0.5);
    EXPECT_NEAR(b.min.z, 0, 1e-9);
    // Two balls are two solids of one body; a hollow ball keeps its cavity.
    const auto two = built(implicit("min((x - 1)^2 + y^2 + z^2, (x + 1)^2 + y^2 + z^2) - 0.25"));
    // Each ball has a radius of 0.5 around x = 1 or x = -1, so a gap of one unit keeps them apart.
    EXPECT_EQ(two->solidCount(), 2);
    const auto hollow = built(implicit("abs(x^2 + y^2 + z^2 - 1.5) - 0.5"));
    // The inside is where x² + y² + z² lies between 1 and 2, a shell from radius 1 to √2. Cubing
    // the radii gives 2^1.5 - 1, and 8000 is 20³. Had the cavity been filled, the volume would be
    // too large.
    EXPECT_NEAR(hollow->volume(), 4.0 / 3 * pi * (std::pow(2, 1.5) - 1) * 8000, 0.02 * 8000 * 4.0 / 3 * pi * 1.83);
    // A wall 3 mm thick around the sphere.
    auto shell = implicit("x^2 + y^2 + z^2 - 1");
    shell.body = {SurfaceBodyMode::Thickness{3, ThicknessSide::both}};
    // Half of the 3 mm goes to either side of the 20 mm radius, so the wall runs from 18.5 to 21.5
    // and holds about 15,100 mm³.
    EXPECT_NEAR(built(shell)->volume(), 4.0 / 3 * pi * (std::pow(21.5, 3) - std::pow(18.5, 3)), 0.03 * 15000);
}

TEST(FunctionBodies, GraphsAreClippedToTheFaceTheyStandOn) {
    using TolvaKernel::Segment;
    const auto disc = [](Vec2 centre) {
        return TolvaKernel::Kernel::face(Plane::xy(), {{Segment::circle(centre, 20)}});
    };
    auto clipped = graph("x*y");
    clipped.clipToFace = true;
    // The relief reaches 40 mm from the centre in x and y, and the disc of radius 20 cuts it to 40
    // mm across.
    const auto inside = FunctionBodies::build(clipped, Plane::xy(), disc({0, 0}));
    const auto bounds = inside->bounds();
    EXPECT_NEAR(bounds.max.x - bounds.min.x, 40, 0.5);
    EXPECT_NEAR(bounds.max.y - bounds.min.y, 40, 0.5);
    // At x = 200 the disc lies far outside the relief, so cutting a solid leaves nothing, and that
    // is reported instead of returning an empty body.
    EXPECT_EQ(failureMessage([&] {
                  FunctionBodies::build(clipped, Plane::xy(), disc({200, 0}));
              }),
              "The outline does not overlap the body.");
    // An open sheet has no solids to keep, so what is left of it is the result.
    clipped.body = {SurfaceBodyMode::Surface{}};
    EXPECT_NO_THROW(FunctionBodies::build(clipped, Plane::xy(), disc({200, 0})));
    // Without the option the face is ignored.
    EXPECT_NEAR(FunctionBodies::build(graph("x*y"), Plane::xy(), disc({0, 0}))->bounds().max.x, 40, 1e-6);
}
