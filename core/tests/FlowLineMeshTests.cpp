/*
 * Checks the walls built along lines drawn on a surface of revolution, and the simplifier that
 * thins out their triangles. The wall tests start from the same valid strip, change a field or two
 * and call build, then test the result for closed edges, volume, number of separate pieces and
 * notes, or the error for its message. The simplifier tests work on flat grids, calling run first
 * and mesh afterwards to read the thinned triangles. Volume and area are signed sums, so they also
 * depend on the winding.
 */
#include <gtest/gtest.h>

#include "core/formula/FlowLineMesh.h"
#include "core/formula/FlowLineSimplifierInternal.h"
#include "core/formula/IsoSurface.h"
#include "core/tests/Failure.h"

#include <cmath>
#include <map>
#include <numbers>

using namespace TolvaCore;
using namespace TolvaCore::FlowLineMesh;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// One straight line at angle 0 up a cylinder of radius 50 and height 100, 3 wide and 1.6 thick.
Input strip() {
    Input in;
    in.radius = [](double) { return 50.0; };
    in.height = 100;
    // Points are an angle in radians and a height.
    in.lines = {{{0, 0}, {0, 100}}};
    in.lineWidth = 3;
    // Offsets from the radius: the wall runs from 49.2 to 50.8.
    in.inner = -0.8;
    in.outer = 0.8;
    in.cell = 0.8;
    in.maxGridPoints = 1500000;
    return in;
}

// Every edge used once each way: closed and consistently wound.
bool closed(const std::vector<uint32_t>& triangles) {
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (size_t t = 0; t < triangles.size(); t += 3)
        for (size_t e = 0; e < 3; ++e) ++directed[{triangles[t + e], triangles[t + (e + 1) % 3]}];
    // An edge from 2 to 5 must occur once, and so must the one from 5 to 2. Only the presence of
    // the reverse is looked up here, as its own count is checked when the loop reaches it. An
    // empty list passes as closed.
    for (const auto& [edge, count] : directed)
        if (count != 1 || directed.count({edge.second, edge.first}) == 0) return false;
    return true;
}

// Adds up signed tetrahedra from the origin to each triangle. The sum is the volume only for a
// closed surface, and it is positive only if the triangles face outwards.
double volume(const Result& r) {
    double v = 0;
    for (size_t t = 0; t < r.triangles.size(); t += 3)
        v += dot(r.vertices[r.triangles[t]], cross(r.vertices[r.triangles[t + 1]], r.vertices[r.triangles[t + 2]])) / 6;
    return v;
}

// Clockwise triangles count as negative, so a flipped one lowers the sum.
double area(const Simplifier::Flat& flat) {
    double a = 0;
    for (size_t t = 0; t < flat.triangles.size(); t += 3) {
        const Vec2 p = flat.vertices[flat.triangles[t]];
        a += cross(flat.vertices[flat.triangles[t + 1]] - p, flat.vertices[flat.triangles[t + 2]] - p) / 2;
    }
    return a;
}

// A square of n × n cells of side 0.1 split into counter-clockwise triangles, starting at `x`.
void square(int n, Vec2 x, std::vector<Vec2>& vertices, std::vector<uint32_t>& triangles) {
    // Indices continue after the vertices already present, so several squares can share one pair
    // of lists.
    const auto first = uint32_t(vertices.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) vertices.push_back(x + Vec2{i * 0.1, j * 0.1});
    const auto at = [&](int i, int j) { return first + uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            triangles.insert(triangles.end(),
                             {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
}

} // namespace

TEST(FlowLineMesh, AStraightLineMakesOneClosedStripCutFlat) {
    const Result r = build(strip());
    // The step is the smaller of the cell and a third of the line width, here 0.8 against 1.
    // Around the cylinder that is 2π · 50 / 0.8 = 392.7, rounded up to 393.
    EXPECT_EQ(r.columns, 393);
    EXPECT_TRUE(r.notes.empty());
    EXPECT_TRUE(closed(r.triangles));
    // The strip is about 3 · 1.6 · 100 = 480, with 3 percent allowed for the curve and the grid.
    EXPECT_NEAR(volume(r), 3 * 1.6 * 100, 0.03 * 480);
    double low = 1e9, high = -1e9;
    for (const Vec3& v : r.vertices) {
        low = std::min(low, v.z);
        high = std::max(high, v.z);
    }
    EXPECT_NEAR(low, 0, 1e-9);
    EXPECT_NEAR(high, 100, 1e-9);
    EXPECT_EQ(IsoSurface::compacted({r.vertices, r.triangles}).size(), 1u);
    // Simplifying keeps the wall and drops most of its triangles.
    Input plain = strip();
    plain.simplify = false;
    const Result full = build(plain);
    // At least two thirds of the triangles must go.
    EXPECT_LT(r.triangles.size() * 3, full.triangles.size());
    EXPECT_NEAR(volume(full), volume(r), 0.01 * 480);
    // A narrow line sets the step to a third of its width.
    Input narrow = strip();
    narrow.lineWidth = 1;
    // A third of 1 is finer than the cell of 0.8, so 2π · 50 · 3 = 942.5 gives 943 columns.
    EXPECT_EQ(build(narrow).columns, 943);
}

TEST(FlowLineMesh, RefusesWallsItCannotMake) {
    // Each change is applied to a fresh strip, so a case must leave the rest valid or another
    // message could come first.
    struct Case {
        std::function<void(Input&)> change;
        std::string message;
    };
    // NaN and infinity stand beside 0 because a plain test for "0 or less" lets both through.
    const Case cases[] = {
        {[](Input& in) { in.height = 0; }, "The height must be more than 0."},
        {[](Input& in) { in.height = std::nan(""); }, "The height must be more than 0."},
        {[](Input& in) { in.height = INFINITY; }, "The height must be more than 0."},
        {[](Input& in) { in.lineWidth = 0; }, "The line width must be more than 0."},
        {[](Input& in) { in.lineWidth = INFINITY; }, "The line width must be more than 0."},
        {[](Input& in) { in.inner = 0.8; }, "The thickness must be more than 0."},
        {[](Input& in) { in.outer = INFINITY; }, "The thickness must be more than 0."},
        {[](Input& in) { in.radius = [](double z) { return std::sqrt(z - 50); }; },
         "The radius has no value at height 0.0 mm."},
        {[](Input& in) { in.radius = [](double z) { return std::fabs(z - 50); }; },
         "The radius must stay above 0 (at height 50.0 mm it is 0.0 mm)."},
        {[](Input& in) {
             // The inner side would lie at radius 1 - 1 = 0, right on the axis.
             in.radius = [](double) { return 1.0; };
             in.inner = -1;
             in.outer = 0;
         },
         "The body comes too close to the axis: the radius must stay above 1.5 mm for this thickness."},
        {[](Input& in) {
             // The second derivative is 1 and the slope is 0 at height 5, so the profile bends
             // there with a radius of exactly 1, less than the 1.2 the wall reaches to either
             // side.
             in.radius = [](double z) { return 10 + (z - 5) * (z - 5) / 2; };
             in.height = 10;
             in.inner = -1.2;
             in.outer = 1.2;
         },
         "The profile bends tighter (1.0 mm) than the thickness reaches. Make it smoother or the lines thinner."},
        {[](Input& in) {
             // The slope of -3 is the same at both ends, and the bottom is reported first. The
             // cubic in the next case is upright at the bottom and has a slope of 0.0009 · 100² =
             // 9 at the top, so only the top fails.
             in.radius = [](double z) { return 100 - 3 * z; };
             in.height = 10;
         },
         "At the bottom the wall leans too far from upright to be cut flat. Make the profile steeper there."},
        {[](Input& in) { in.radius = [](double z) { return 50 + 0.0003 * z * z * z; }; },
         "At the top the wall leans too far from upright to be cut flat. Make the profile steeper there."},
        {[](Input& in) { in.lines = {}; }, "There are no lines on the surface."},
        {[](Input& in) {
             // Each point has a NaN in one of its coordinates, so nothing is left of the line.
             in.lines = {{{NAN, 0}, {0, NAN}, {NAN, 100}}};
         },
         "There are no lines on the surface."},
    };
    for (const Case& c : cases) {
        Input in = strip();
        c.change(in);
        EXPECT_EQ(failureMessage([&] { build(in); }), c.message);
    }
}

TEST(FlowLineMesh, CoarsensUntilTheGridFits) {
    // One rescaling leaves 24 × 7 points here; the grid keeps coarsening until it fits.
    Input in = strip();
    in.maxGridPoints = 100;
    in.rimBottom = 40;
    const Result r = build(in);
    EXPECT_LE(r.columns * r.rows, 100);
    ASSERT_EQ(r.notes.size(), 1u);
    // However often the grid was coarsened, there is a single note. Only its beginning and end are
    // compared, as the distance in between depends on the grid.
    EXPECT_EQ(r.notes[0].rfind("Shown less finely: ", 0), 0u);
    EXPECT_TRUE(r.notes[0].ends_with(" mm between points (a body this big would need too many triangles)."));
    EXPECT_TRUE(closed(r.triangles));
}

TEST(FlowLineMesh, RimsAndSeamsJoin) {
    // A band 3 long at the bottom of the cylinder, without lines.
    Input band = strip();
    band.lines = {};
    // A rim alone is enough for a body; the same input without lines and without a rim is refused
    // above.
    band.rimBottom = 3;
    const Result r = build(band);
    EXPECT_TRUE(closed(r.triangles));
    // The circumference times length times thickness, 2π · 50 · 3 · 1.6, is about 1508. A closed
    // ring also shows that the last column joins the first.
    EXPECT_NEAR(volume(r), 2 * std::numbers::pi * 50 * 3 * 1.6, 0.03 * 1508);
    // A line across angle 0 is one strip; so is one far beyond the first turn.
    for (const double turns : {0.0, 1e6, -3.0}) {
        Input seam = strip();
        const double a = 2 * std::numbers::pi * turns;
        seam.lines = {{{a - 0.1, 0}, {a + 0.1, 100}}};
        const Result s = build(seam);
        EXPECT_EQ(IsoSurface::compacted({s.vertices, s.triangles}).size(), 1u) << turns;
        EXPECT_TRUE(closed(s.triangles));
    }
}

TEST(FlowLineSimplifier, ThinsTheInsideAndKeepsTheOutline) {
    std::vector<Vec2> vertices;
    std::vector<uint32_t> triangles;
    square(20, {0, 0}, vertices, triangles);
    // The 0.5 is the longest edge allowed, as checked at the end of this test.
    Simplifier simplifier(vertices, triangles, std::vector<double>(vertices.size(), 1), 0.5, 0.02);
    const auto passes = simplifier.run();
    // 441 vertices: passes go on while they collapse at least 2.
    for (size_t p = 0; p + 1 < passes.size(); ++p) EXPECT_GE(passes[p], 2);
    // Work ends after eight passes at the latest, or earlier once a pass collapses too few
    // vertices.
    EXPECT_TRUE(passes.size() == 8 || passes.back() < 2);
    const Simplifier::Flat flat = simplifier.mesh();
    EXPECT_LT(flat.vertices.size(), vertices.size() / 4);
    // The square has a side of 20 · 0.1 = 2. Its area stays 4 only if the outline keeps its shape.
    EXPECT_NEAR(area(flat), 4, 1e-9);
    for (const Vec2 corner : {Vec2{0, 0}, Vec2{2, 0}, Vec2{2, 2}, Vec2{0, 2}})
        EXPECT_NE(std::find_if(flat.vertices.begin(), flat.vertices.end(),
                               [&](Vec2 p) { return length(p - corner) < 1e-12; }),
                  flat.vertices.end());
    for (size_t t = 0; t < flat.triangles.size(); t += 3) {
        const Vec2 a = flat.vertices[flat.triangles[t]], b = flat.vertices[flat.triangles[t + 1]],
                   c = flat.vertices[flat.triangles[t + 2]];
        // Collapsing must not flip a triangle or flatten it to nothing.
        EXPECT_GT(cross(b - a, c - a), 0);
        for (const double edge : {length(b - a), length(c - b), length(a - c)}) EXPECT_LE(edge, 0.5 + 1e-12);
    }
}

TEST(FlowLineSimplifier, KeepsLoneTrianglesAndTouchingCorners) {
    // Two squares touching at one corner, and a triangle on its own.
    std::vector<Vec2> vertices;
    std::vector<uint32_t> triangles;
    square(4, {0, 0}, vertices, triangles);
    square(4, {0.4, 0.4}, vertices, triangles);
    const auto lone = uint32_t(vertices.size());
    vertices.insert(vertices.end(), {{2, 2}, {2.1, 2}, {2, 2.1}});
    triangles.insert(triangles.end(), {lone, lone + 1, lone + 2});
    // The two squares' shared corner is one vertex.
    const uint32_t touching = 24, duplicate = 25;
    for (uint32_t& t : triangles)
        if (t == duplicate) t = touching;
    Simplifier simplifier(vertices, triangles, std::vector<double>(vertices.size(), 1), 1, 0.02);
    const auto passes = simplifier.run();
    EXPECT_EQ(passes.size(), 8u); // under 200 vertices every pass runs
    const Simplifier::Flat flat = simplifier.mesh();
    // Two squares of side 0.4 and half of a 0.1 by 0.1 square.
    EXPECT_NEAR(area(flat), 2 * 0.16 + 0.005, 1e-9);
    // The shared corner has to stay, as moving it would change the outlines of both squares, and
    // the lone triangle has no vertex to spare.
    for (const Vec2 kept : {Vec2{0.4, 0.4}, Vec2{2, 2}, Vec2{2.1, 2}, Vec2{2, 2.1}})
        EXPECT_NE(
            std::find_if(flat.vertices.begin(), flat.vertices.end(), [&](Vec2 p) { return length(p - kept) < 1e-12; }),
            flat.vertices.end());
}
