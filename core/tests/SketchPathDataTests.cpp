// Path data, numbers and transform lists of the SVG reader.
#include "core/sketch/PathData.h"
#include "core/sketch/SVGParserInternal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TolvaCore;
using Kind = Path2D::Kind;

namespace {

std::vector<Kind> kinds(const Path2D& p) {
    std::vector<Kind> out;
    for (const auto& e : p.elements) out.push_back(e.kind);
    return out;
}

Vec2 endOf(const Path2D::Element& e) {
    return e.kind == Kind::cubic ? e.points[2] : e.kind == Kind::quad ? e.points[1] : e.points[0];
}

} // namespace

TEST(PathData, NumbersStopAtTheFirstNonNumber) {
    struct Case {
        const char* text;
        std::vector<double> expected;
    } cases[] = {
        {"1,2 3", {1, 2, 3}},  {"1.5.5", {1.5, 0.5}},
        {"-.5e2+3", {-50, 3}}, {"10-5", {10, -5}},
        {"1 2 x 3", {1, 2}},   {"1e-400 2", {0, 2}},
        {"1 1e999 2", {1}}, // an overflowing number does not read
        {"1e 2", {}},          {".", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(PathData::numbers(c.text), c.expected) << c.text;
}

TEST(PathData, CommandsAndImplicitRepetition) {
    auto p = PathData::path("M0 0 10 0 10 10z");
    ASSERT_TRUE(p);
    EXPECT_EQ(kinds(*p), (std::vector{Kind::move, Kind::line, Kind::line, Kind::close}));

    EXPECT_EQ(PathData::path("m10 10 l5 0 l0 5"), PathData::path("M10 10 L15 10 L15 15"));
    EXPECT_EQ(PathData::path("M1 2 h3 v4 H0 V0"), PathData::path("M1 2 L4 2 L4 6 L0 6 L0 0"));

    // Smooth curves mirror the previous control point only after a curve of their own kind.
    auto s = PathData::path("M0 0 C0 10 10 10 10 0 S20 -10 20 0");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->elements[2].points[0], (Vec2{10, -10}));
    auto t = PathData::path("M0 0 L5 5 T10 0");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->elements[2].points[0], (Vec2{5, 5}));

    // Damage ends the path and keeps what came before; nothing at all gives no path.
    EXPECT_EQ(kinds(*PathData::path("M0 0 L10 0 L5")), (std::vector{Kind::move, Kind::line}));
    EXPECT_EQ(kinds(*PathData::path("M0 0 L1e999 0")), (std::vector{Kind::move}));
    EXPECT_EQ(kinds(*PathData::path("M0 0 Z 5 5")), (std::vector{Kind::move, Kind::close}));
    EXPECT_FALSE(PathData::path(""));
    EXPECT_FALSE(PathData::path("X 1 2"));
    EXPECT_FALSE(PathData::path("M1"));
}

TEST(PathData, ReadingStopsPastTheLinesAndCurvesAllowed) {
    // Moves are not counted; a close is.
    EXPECT_EQ(kinds(*PathData::path("M0 0 L1 0 L2 0 L3 0 Z", 2)),
              (std::vector{Kind::move, Kind::line, Kind::line, Kind::line}));
    EXPECT_EQ(kinds(*PathData::path("M0 0 L1 0 M2 0 Z M3 0 L4 0", 2)),
              (std::vector{Kind::move, Kind::line, Kind::move, Kind::close, Kind::move, Kind::line}));
    // Of moves in a row only the last is kept: they cannot pile up past the limit.
    const auto moves = PathData::path("M0 0 M1 1 m1 1 M5 5 L6 5", 1);
    ASSERT_TRUE(moves);
    EXPECT_EQ(kinds(*moves), (std::vector{Kind::move, Kind::line}));
    EXPECT_EQ(moves->elements[0].points[0], (Vec2{5, 5}));
    EXPECT_EQ(kinds(*PathData::path("M0 0 m1 1 l1 0", 1)), (std::vector{Kind::move, Kind::line}));
    EXPECT_EQ(endOf(PathData::path("M0 0 m1 1 l1 0", 1)->elements[1]), (Vec2{2, 1}));
    // An arc's pieces are all kept: reading stops between commands.
    EXPECT_EQ(PathData::path("M0 0 A5 5 0 1 1 0 1 L3 0", 1)->elements.size(), 5u);
}

TEST(PathData, ArcsBecomeCubicPieces) {
    struct Case {
        const char* text;
        size_t pieces;
        Vec2 end;
    } cases[] = {
        {"M0 0 A5 5 0 0 1 10 0", 2, {10, 0}},      // half turn
        {"M10 0 A10 10 0 1 1 0 -10", 3, {0, -10}}, // three quarters
        {"M0 0 A100 100 0 0 1 1 0", 1, {1, 0}},    // tiny
        {"M0 0 a10 10 0 1010 0", 4, {10, 0}},      // flags without separators: the 300° arc
    };
    for (const auto& c : cases) {
        auto p = PathData::path(c.text);
        ASSERT_TRUE(p) << c.text;
        ASSERT_EQ(p->elements.size(), c.pieces + 1) << c.text;
        for (size_t i = 1; i < p->elements.size(); ++i) EXPECT_EQ(p->elements[i].kind, Kind::cubic) << c.text;
        EXPECT_EQ(endOf(p->elements.back()), c.end) << c.text;
    }
    // A half circle of radius 5 passes through its top (y down: the sweep flag 1 goes through y -5).
    const auto half = *PathData::path("M0 0 A5 5 0 0 1 10 0");
    EXPECT_NEAR(endOf(half.elements[1]).x, 5, 1e-12);
    EXPECT_NEAR(std::fabs(endOf(half.elements[1]).y), 5, 1e-12);

    EXPECT_EQ(kinds(*PathData::path("M0 0 A0 5 0 0 1 10 0")), (std::vector{Kind::move, Kind::line}));
}

TEST(PathData, HugeArcsStayFinite) {
    // Radii and ends near the largest double overflow inside the arc conversion.
    for (const char* text : {"M0 0 A1e308 1e308 0 0 1 1e308 1e308", "M-1e308 0 A1 1e-300 45 1 1 1e308 0",
                             "M0 0 A1e-320 1e-320 0 0 1 1e-310 0"}) {
        auto p = PathData::path(text);
        ASSERT_TRUE(p) << text;
        for (const auto& e : p->elements)
            for (const Vec2& q : e.points) EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y)) << text;
    }
}

TEST(SVGTransforms, ListsApplyRightToLeft) {
    struct Case {
        const char* text;
        Vec2 in, out;
    } cases[] = {
        {"translate(10) scale(2)", {1, 1}, {12, 2}},
        {"rotate(90 10 10)", {20, 10}, {10, 20}},
        {"rotate(90, 10)", {1, 0}, {0, 1}}, // two arguments: the second is ignored
        {"scale(2 1)", {3, 3}, {6, 3}},
        {"skewX(45)", {0, 1}, {1, 1}},
        {"matrix(1 0 0 1 5)", {1, 1}, {1, 1}}, // five numbers: not a matrix
        {"bogus(1) translate(0 7)", {0, 0}, {0, 7}},
    };
    for (const auto& c : cases) {
        const Vec2 got = SVG::transformList(c.text).apply(c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-12) << c.text;
        EXPECT_NEAR(got.y, c.out.y, 1e-12) << c.text;
    }
}

TEST(SVGTransforms, RootLengthsInMillimetres) {
    struct Case {
        const char* text;
        std::optional<double> mm;
    } cases[] = {
        {"100mm", 100}, {" 2cm ", 20}, {"1in", 25.4},         {"72pt", 25.4},         {"6pc", 25.4},
        {"96px", 25.4}, {"96", 25.4},  {"50%", std::nullopt}, {"wide", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = SVG::rootLength(c.text);
        ASSERT_EQ(got.has_value(), c.mm.has_value()) << c.text;
        if (got) {
            EXPECT_NEAR(*got, *c.mm, 1e-12) << c.text;
        }
    }
}
