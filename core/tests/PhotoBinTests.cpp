/*
 * Follows traced outlines on their way to a bin script. Loose triangles are merged into outer
 * outlines, outlines become spline entities or a Bin, and the Bin's source is compared as lines of
 * text. number, term and point are tested on their own for the way coordinates are spelled, the
 * same form that the pocket lines show. The inputs are small shapes whose results can be checked
 * by hand.
 */
#include "core/exchange/PhotoOutlineInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace TolvaCore;
using namespace TolvaCore::PhotoOutline;
using TolvaKernel::Vec2;

namespace {

// Corners run counter-clockwise from lo, which gives a positive signed area.
Outline rect(Vec2 lo, Vec2 hi) { return {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}; }

// A line break at the end of the text adds no empty last line, which the exact line counts below
// depend on.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

/// A fan of triangles over a polygon (counter-clockwise or not).
std::vector<Vec2> fan(const Outline& o) {
    std::vector<Vec2> t;
    // Each triangle starts at corner 0, so n corners give n - 2 triangles. This covers the shape
    // exactly only if it is convex.
    for (size_t k = 1; k + 1 < o.size(); ++k) t.insert(t.end(), {o[0], o[k], o[k + 1]});
    return t;
}

Outline circle(Vec2 c, double r, int n = 48) {
    Outline o;
    // The first point is not repeated at the end; the closing edge is implied.
    for (int k = 0; k < n; ++k) o.push_back(c + Vec2{std::cos(2 * M_PI * k / n), std::sin(2 * M_PI * k / n)} * r);
    return o;
}

/// Triangles of the ring between two circles.
std::vector<Vec2> annulus(double inner, double outer, int n = 48) {
    const Outline a = circle({}, inner, n), b = circle({}, outer, n);
    std::vector<Vec2> t;
    for (int k = 0; k < n; ++k) {
        const int j = (k + 1) % n;
        // Each step of the ring is a four-sided piece cut into two triangles. With the same n, the
        // inner corners equal those of circle(), so a disc in the hole shares its edges exactly.
        t.insert(t.end(), {a[k], b[k], b[j], a[k], b[j], a[j]});
    }
    return t;
}

} // namespace

TEST(PhotoBin, Entities) {
    EXPECT_TRUE(entities({}).empty());
    const auto e = entities({{{0, 0}, {1, 0}, {0, 1}}, {{5, 5}, {6, 5}, {6, 6}}});
    ASSERT_EQ(e.size(), 2u);
    const auto& points = e[0].geometry.get<SketchEntity::Geometry::Spline>().points;
    // The spline is closed by repeating its first point, so three corners give four points.
    EXPECT_EQ(points, (std::vector<Vec2>{{0, 0}, {1, 0}, {0, 1}, {0, 0}}));
    EXPECT_FALSE(e[0].construction);
    EXPECT_NE(e[0].id, e[1].id);
}

TEST(PhotoBin, Numbers) {
    // At most two decimals, with no trailing zeros and no "-0". The last value is 2^70, which does
    // not fit a 64-bit integer and still has to print in full.
    const std::vector<std::pair<double, std::string>> cases{{15, "15"},
                                                            {12.5, "12.5"},
                                                            {12.345, "12.35"},
                                                            {-3, "-3"},
                                                            {0.5, "0.5"},
                                                            {-0.001, "0"},
                                                            {std::ldexp(1.0, 70), "1180591620717411303424"}};
    for (auto& [x, text] : cases) EXPECT_EQ(number(x), text) << x;
    // An offset that rounds to 0 is left out, and a negative one turns its sign into the operator.
    EXPECT_EQ(term("ox", 0.004), "ox");
    EXPECT_EQ(term("ox", -10.504), "ox - 10.5");
    EXPECT_EQ(term("oy", 12.345), "oy + 12.35");
    // The second argument is subtracted first: y is 3 - 3 = 0, so only "oy" remains.
    EXPECT_EQ(point({-10.5, 3}, {0, 3}), "(ox - 10.5, oy)");
}

TEST(PhotoBin, InteriorAndContains) {
    // (2, 2) is 2 away from three sides, the most room a rectangle 4 high can offer. The centre
    // (5, 2) has no more.
    EXPECT_EQ(interior(rect({0, 0}, {10, 4})), (Vec2{2, 2}));
    EXPECT_FALSE(contains({}, {0, 0}));
    EXPECT_TRUE(contains(rect({0, 0}, {10, 4}), {5, 2}));
    EXPECT_FALSE(contains(rect({0, 0}, {10, 4}), {11, 2}));
}

TEST(PhotoBin, OuterOutlines) {
    // A ring and the disc in its hole: only the ring's outer circle.
    const auto ring = outerOutlines({annulus(10, 20), fan(circle({}, 10))});
    ASSERT_EQ(ring.size(), 1u);
    // Compared with the 48-sided polygon, not with pi * r * r, which is slightly larger. The inner
    // circle is an edge of both regions and so not an outer one.
    EXPECT_NEAR(signedArea(ring[0]), std::abs(signedArea(circle({}, 20))), 1e-9);
    // Two regions side by side, one given clockwise: two counter-clockwise outlines.
    Outline cw = rect({30, 0}, {40, 10});
    std::reverse(cw.begin(), cw.end());
    const auto two = outerOutlines({fan(rect({0, 0}, {10, 10})), fan(cw)});
    ASSERT_EQ(two.size(), 2u);
    // Both areas are positive, so the direction of the input triangles does not carry over.
    for (auto& o : two) EXPECT_NEAR(signedArea(o), 100, 1e-9);
    // Zero-area triangles contribute nothing; points whose keys would overflow are passed over.
    EXPECT_TRUE(outerOutlines({{{0, 0}, {1, 1}, {2, 2}}}).empty());
    EXPECT_TRUE(outerOutlines({{{0, 0}, {1e300, 0}, {0, 1}}}).empty());
    EXPECT_TRUE(outerOutlines({}).empty());
}

TEST(PhotoBin, UnitsAndSize) {
    struct Case {
        std::vector<Outline> outlines;
        double margin;
        std::array<int, 2> units;
    };
    // The margin counts on both sides: 100 + 2 * 4 = 108 is more than the 83.5 of two units, so
    // three are needed. Without outlines the margin still matters, since 6 takes two units where 4
    // takes one. The count stops at 1000, which keeps a huge outline from overflowing the integer.
    const std::vector<Case> cases{
        {{rect({-50, -20}, {50, 20})}, 4, {3, 2}},
        {{}, 4, {1, 1}},
        {{}, 6, {2, 2}},
        {{rect({0, 0}, {500, 10})}, 4, {13, 1}},
        {{rect({0, 0}, {1e300, 10})}, 4, {1000, 1}},
    };
    for (const Case& c : cases) {
        const Bin b = bin(c.outlines, 15, c.margin);
        EXPECT_EQ(b.units, c.units);
        EXPECT_EQ(b.size, (Vec2{c.units[0] * 42 - 0.5, c.units[1] * 42 - 0.5}));
    }
    EXPECT_EQ(bin({rect({-50, -20}, {50, 20})}, 15, 4).size, (Vec2{125.5, 83.5}));
}

TEST(PhotoBin, ScriptWithoutOutlines) {
    const auto text = lines(bin({}, 15, 4).source);
    // Fatal, because fixed line numbers are read below. Pockets builds on the same 41 lines.
    ASSERT_EQ(text.size(), 41u);
    EXPECT_EQ(text[0],
              "# Bin for outlines: a Gridfinity-compatible bin with a pocket for each outline traced from a photo.");
    EXPECT_EQ(text[1], "units_x = 1     # Width in units (1 to 10)");
    EXPECT_EQ(text[2], "units_y = 1     # Depth in units (1 to 10)");
    EXPECT_EQ(text[3], "depth = 15      # Pocket depth (2 to 80)");
    EXPECT_EQ(text[18], "bin = extrude outline by top - 4.75 as \"Bin\"");
    EXPECT_EQ(text[20], "# One foot: 45\u00B0 in, straight up, 45\u00B0 out, as the Gridfinity base profile.");
    EXPECT_EQ(text[40], "combine bin with foot");
    EXPECT_EQ(lines(bin({}, 12.5, 4).source)[3], "depth = 12.5      # Pocket depth (2 to 80)");
}

TEST(PhotoBin, Pockets) {
    // Two 10 × 4 rectangles; the box of both is centred on the bin.
    const Bin b = bin({rect({0, 0}, {10, 4}), rect({20, 0}, {30, 4})}, 15, 4);
    const auto text = lines(b.source);
    // Nine lines follow those of an empty bin: the sketch line, two splines and their end, the
    // extrude, and four for the notches.
    ASSERT_EQ(text.size(), 41u + 9u);
    EXPECT_EQ(text[41], "pockets = sketch on xy offset pz");
    // The box of both outlines has its centre at (15, 2), which is subtracted from each corner:
    // (0, 0) becomes (ox - 15, oy - 2).
    EXPECT_EQ(text[42],
              "  spline (ox - 15, oy - 2) (ox - 5, oy - 2) (ox - 5, oy + 2) (ox - 15, oy + 2) (ox - 15, oy - 2)");
    EXPECT_EQ(text[44], "end");
    // The points that pick the regions to extrude are the interior points (2, 2) and (22, 2),
    // shifted by the same centre.
    EXPECT_EQ(text[45], "extrude pockets at (ox - 13, oy), (ox + 7, oy) by depth + 1 cut into bin");
    EXPECT_EQ(text[46], "if notches");
    // Each notch sits at the extreme point with the most room to the bin's outer edge: the inner
    // ends of the two rectangles.
    EXPECT_EQ(text[47], "  cylinder d notch h depth + 1 on xy offset pz at (ox - 5, oy - 2) cut into bin");
    // The other end of this rectangle, at ox + 15, lies 10 closer to the wall.
    EXPECT_EQ(text[48], "  cylinder d notch h depth + 1 on xy offset pz at (ox + 5, oy - 2) cut into bin");
}

TEST(PhotoBin, NonFinitePointsAreLeftOut) {
    const double nan = std::nan("");
    // The first outline loses one point and remains a 10 × 4 rectangle; the second has no finite
    // point left.
    const Bin b = bin({{{0, 0}, {nan, 1}, {10, 0}, {10, 4}, {0, 4}}, {{nan, nan}}}, 15, 4);
    EXPECT_EQ(b.units, (std::array<int, 2>{1, 1}));
    EXPECT_EQ(b.source.find("nan"), std::string::npos);
}
