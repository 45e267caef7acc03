// SVG drawings read into sketch entities.
#include "core/sketch/SVGDrawing.h"
#include "kernel/core/Parallel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

SVGDrawing read(const std::string& svg) { return SVGDrawing::fromData(bytes(svg)); }

// Wraps shapes in a root whose 100 by 50 viewBox is shown at 100 by 50 mm, so one user unit is one
// millimetre unless a test passes another root.
std::string svg(const std::string& body,
                const std::string& root = R"~(viewBox="0 0 100 50" width="100mm" height="50mm")~") {
    return R"~(<svg xmlns="http://www.w3.org/2000/svg" )~" + root + ">" + body + "</svg>";
}

template <class T>
size_t countOf(const SVGDrawing& d) {
    size_t n = 0;
    for (const auto& e : d.entities) n += e.geometry.is<T>();
    return n;
}

// Returns an empty string when reading succeeds, so comparing with a message also checks that it
// failed at all. Other exceptions pass through.
std::string failureOf(const std::string& text) {
    try {
        read(text);
    } catch (const SVGDrawing::Failure& f) {
        return f.what();
    }
    return "";
}

// The two messages tell apart a file that cannot be parsed and one that parses but gives no
// shapes.
const std::string unreadable = "This file is not an SVG drawing that can be read.";
const std::string empty = "This SVG has no shapes to import (text and images are not imported).";

} // namespace

TEST(SVGDrawing, ViewBoxMapsUserUnitsToMillimetresWithYUp) {
    const SVGDrawing d = read(svg(R"~(<rect x="10" y="10" width="20" height="10"/>)~"));
    ASSERT_EQ(d.entities.size(), 4u);
    EXPECT_EQ(countOf<Geometry::Line>(d), 4u);
    ASSERT_TRUE(d.bounds);
    // SVG's y runs down: y = 10 to 20 becomes -20 to -10, so the lower corner comes from the
    // rectangle's bottom edge.
    EXPECT_EQ(d.bounds->first, (Vec2{10, -20}));
    EXPECT_EQ(d.bounds->second, (Vec2{30, -10}));
    EXPECT_EQ(d.size(), (Vec2{20, 10}));
    EXPECT_FALSE(d.warning);

    // The smaller ratio wins.
    const SVGDrawing wide =
        read(svg(R"~(<line x1="0" y1="0" x2="10" y2="0"/>)~", R"~(viewBox="0 0 100 50" width="200mm" height="50mm")~"));
    // The size allows a scale of 200 / 100 = 2 across but 50 / 50 = 1 down, so the line stays 10
    // long.
    EXPECT_EQ(wide.size(), (Vec2{10, 0}));

    // Without a viewBox user units are CSS pixels, whatever the size says.
    const SVGDrawing px = read(svg(R"~(<line x1="0" y1="0" x2="100" y2="0"/>)~", R"~(width="100mm")~"));
    // A CSS pixel is 25.4 / 96 mm, so 100 of them are about 26.458 mm.
    EXPECT_NEAR(px.size().x, 26.458333333333334, 1e-12);
}

TEST(SVGDrawing, CirclesStayCirclesOnlyUnderSimilarities) {
    const SVGDrawing round = read(svg(R"~(<circle cx="5" cy="5" r="10" transform="scale(2)"/>)~"));
    ASSERT_EQ(round.entities.size(), 1u);
    const auto& c = round.entities[0].geometry.get<Geometry::Circle>();
    // The transform scales radius and centre: 10 becomes 20, and (5, 5) becomes (10, 10) before y
    // is turned over.
    EXPECT_EQ(c.radius, 20);
    EXPECT_EQ(c.center, (Vec2{10, -10}));

    const SVGDrawing squashed = read(svg(R"~(<circle r="10" transform="scale(2 1)"/>)~"));
    EXPECT_EQ(countOf<Geometry::Circle>(squashed), 0u);
    EXPECT_EQ(countOf<Geometry::Bezier>(squashed), 4u);
    EXPECT_NEAR(squashed.size().x, 40, 1e-9);

    // An ellipse element gives curves even when its radii are equal.
    const SVGDrawing ellipse = read(svg(R"~(<ellipse rx="5" ry="5"/>)~"));
    EXPECT_EQ(countOf<Geometry::Bezier>(ellipse), 4u);
}

TEST(SVGDrawing, ShapesAndPaths) {
    // In the first row the pairs after the move are lines and z adds the third. The arc's three
    // curves cover three quarter turns, an arc with a zero radius becomes a line, and a lone last
    // coordinate in a point list is dropped.
    struct Case {
        const char* body;
        size_t lines, beziers;
    } cases[] = {
        {R"~(<path d="M0 0 10 0 10 10z"/>)~", 3, 0},
        {R"~(<path d="M10 0 A10 10 0 1 1 0 -10"/>)~", 0, 3},
        {R"~(<path d="M0 0 A0 10 0 0 1 10 0"/>)~", 1, 0},
        {R"~(<path d="M0 0 Q5 5 10 0"/>)~", 0, 1},
        {R"~(<polyline points="0,0 10,0 10"/>)~", 1, 0},
        {R"~(<polygon points="0,0 10,0 10"/>)~", 2, 0},
        {R"~(<rect width="20" height="20" rx="5"/>)~", 4, 4},
        {R"~(<rect width="20" height="10" rx="5"/>)~", 2, 4}, // the short sides are all corner
        {R"~(<rect width="20" height="-10"/>)~", 4, 0},
        {R"~(<rect width="20" height="0"/><circle r="0"/><ellipse rx="3"/><polyline points="1 2 3"/>)~", 0, 0},
        {R"~(<defs><path d="M0 0 L1 1"/></defs><clipPath><path d="M0 0 L1 1"/></clipPath>)~", 0, 0},
        {R"~(<g display="none"><path d="M0 0 L1 1"/></g><path display="none" d="M0 0 L1 1"/>)~", 1, 0},
        {R"~(<svg:path xmlns:svg="http://www.w3.org/2000/svg" d="M0 0 L1 1"/>)~", 1, 0},
    };
    for (const auto& c : cases) {
        // The counts start at 0 because a body without shapes throws. Rows that expect nothing
        // then pass, while a failure in another row shows up as a wrong count.
        size_t lines = 0, beziers = 0;
        try {
            const SVGDrawing d = read(svg(c.body));
            lines = countOf<Geometry::Line>(d);
            beziers = countOf<Geometry::Bezier>(d);
        } catch (const SVGDrawing::Failure&) {}
        EXPECT_EQ(lines, c.lines) << c.body;
        EXPECT_EQ(beziers, c.beziers) << c.body;
    }

    // A rounded corner's radius is cut to half the side.
    const SVGDrawing r = read(svg(R"~(<rect width="20" height="40" rx="50"/>)~"));
    // The radii become 10 and 20, half of each side, so the corners meet and no straight line is
    // left.
    EXPECT_EQ(countOf<Geometry::Line>(r), 0u);
    EXPECT_NEAR(r.size().x, 20, 1e-9);
    EXPECT_NEAR(r.size().y, 40, 1e-9);
}

TEST(SVGDrawing, Failures) {
    EXPECT_EQ(failureOf("this is not xml"), unreadable);
    EXPECT_EQ(failureOf(""), unreadable);
    EXPECT_EQ(failureOf(svg(R"~(<text x="0" y="10">Hello</text><image href="a.png"/>)~")), empty);
    // A viewport of no size shows nothing.
    EXPECT_EQ(failureOf(svg(R"~(<rect width="20" height="10"/>)~", R"~(viewBox="0 0 100 50" width="0mm")~")), empty);
    EXPECT_EQ(failureOf(svg(R"~(<rect width="20" height="10"/>)~", R"~(viewBox="0 0 0 50")~")), empty);
    // Coordinates that overflow on the way through the transforms are left out, never imported.
    EXPECT_EQ(failureOf(svg(R"~(<g transform="scale(1e300)"><rect width="1e300" height="1e300"/></g>)~")), empty);
    // External entities are never loaded; internal ones, as drawing programs write them, are read.
    const SVGDrawing internal =
        read(R"~(<?xml version="1.0"?><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" )~"
             R"~("http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [<!ENTITY ns_svg "http://www.w3.org/2000/svg">)~"
             R"~(<!ENTITY shape "M0 0 L10 0">]><svg xmlns="&ns_svg;"><path d="&shape;"/></svg>)~");
    EXPECT_EQ(internal.entities.size(), 1u);
    const SVGDrawing external =
        read(R"~(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/hostname">]>)~"
             R"~(<svg><path d="M0 0 L1 1"/><text>&x;</text></svg>)~");
    // In text the external reference is passed over and the path still arrives.
    EXPECT_EQ(external.entities.size(), 1u);
    EXPECT_FALSE(external.warning);
    // Entity a has 20 characters and each of the eight after it repeats the one before ten times,
    // so i would stand for two thousand million characters. Such a file must be refused, not
    // expanded.
    const std::string laughs =
        R"~(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaaaaaaaaaaaa">)~"
        R"~(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)~"
        R"~(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">)~"
        R"~(<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">)~"
        R"~(<!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;"><!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">]>)~"
        R"~(<svg><path d="&i;"/></svg>)~";
    EXPECT_EQ(failureOf(laughs), unreadable);
    // XML does not allow a reference to an external entity in an attribute value, so here the
    // whole file is refused.
    EXPECT_EQ(failureOf(R"~(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
                        R"(<svg><path d="&x;"/></svg>)~"),
              unreadable);
}

TEST(SVGDrawing, ADrawingHoldsAtMostAMillionLinesAndCurves) {
    const std::string tooMany = "This SVG file has more than 1000000 lines and curves, too many to import.";
    std::string million = "M0 0";
    // Each turn adds two lines, so 500,000 turns reach the limit exactly; the h1 added in the
    // second case is one too many.
    for (int i = 0; i < 500000; ++i) million += " h1 v1";
    std::string twoPoint;
    for (int i = 0; i < 500001; ++i) twoPoint += R"~(<path d="M0 0h1"/>)~";
    std::string closed;
    // Closing adds a line: 333,334 × 3 = 1,000,002.
    for (int i = 0; i < 333334; ++i) closed += R"~(<path d="M0 0h1v1z"/>)~";
    std::string moves = "M0 0";
    for (int i = 0; i < 1000000; ++i) moves += " M1 1";
    // An empty failure means that the read must succeed. Both branches below check it, so an
    // unexpected failure and an unexpected success are each reported.
    const struct {
        const char* name;
        std::string body;
        std::string failure;
        size_t entities;
    } cases[] = {
        {"a move and a million lines", "<path d=\"" + million + "\"/>", "", 1000000},
        {"a move and a million and one lines", "<path d=\"" + million + " h1\"/>", tooMany, 0},
        // Moves are not lines: half a million two-point paths are half a million lines.
        {"500,001 two-point paths", twoPoint, "", 500001},
        {"paths of two lines and a close, a million and two", closed, tooMany, 0},
        {"a million moves in a row, then a line", "<path d=\"" + moves + " L2 2\"/>", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const SVGDrawing d = read(svg(c.body));
            EXPECT_EQ(c.failure, "");
            EXPECT_EQ(d.entities.size(), c.entities);
        } catch (const SVGDrawing::Failure& f) {
            EXPECT_EQ(f.what(), c.failure);
        }
    }
}

TEST(SVGDrawing, ReadingStopsWhenCancelled) {
    TolvaKernel::Cancellation cancel;
    cancel.cancel();
    // read() takes no cancel argument and finds it through this scope, which must stay alive
    // during the call. It is declared after cancel, so it is destroyed first.
    const TolvaKernel::CancellationScope scope(&cancel);
    EXPECT_THROW(read(svg(R"~(<rect width="20" height="10"/>)~")), TolvaKernel::Cancelled);
}

TEST(SVGDrawing, BrokenOffDrawingKeepsWhatCameBefore) {
    const SVGDrawing d = read(R"~(<svg><path d="M0 0 L10 0"/><path d="M0 0 L0 10"/><g><path d=)~");
    // The third path breaks off inside its tag; the two complete ones are kept and the damage is a
    // warning, not a Failure.
    EXPECT_EQ(d.entities.size(), 2u);
    EXPECT_EQ(d.warning, "This SVG file is damaged; only the shapes before the damage were imported.");
}

TEST(SVGDrawing, Placing) {
    const SVGDrawing d = read(svg(R"~(<rect x="0" y="0" width="100" height="20"/><circle cx="50" cy="10" r="5"/>)~"));
    // Fitting a width of 100 to 50 gives a scale of 0.5, centred on the origin: x runs from -25 to
    // 25, and the height of 20 becomes -5 to 5.
    const auto placed = d.placed(50, {0, 0});
    ASSERT_EQ(placed.size(), d.entities.size());
    const auto box = SVGDrawing::extent(placed);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->first.x, -25, 1e-12);
    EXPECT_NEAR(box->second.x, 25, 1e-12);
    EXPECT_NEAR(box->first.y, -5, 1e-12);
    // New ids keep a placed copy distinct from the drawing it came from.
    EXPECT_NE(placed[0].id, d.entities[0].id);
    // The rectangle's four lines come first, so the circle is entity 4, with radius 5 × 0.5 = 2.5.
    EXPECT_EQ(placed[4].geometry.get<Geometry::Circle>().radius, 2.5);

    // All on one vertical line: placed at scale 1.
    const SVGDrawing v = read(svg(R"~(<line x1="5" y1="0" x2="5" y2="10"/>)~"));
    const auto moved = v.placed(50, {0, 0});
    // A drawing of no width has no ratio to 50. At scale 1 its centre (5, -5) moves to the origin,
    // taking (5, 0) to (0, 5).
    EXPECT_EQ(moved[0].geometry.get<Geometry::Line>().a, (Vec2{0, 5}));
}

TEST(SVGDrawing, RegressionFixtures) {
    // Inputs that once went wrong; each must read or fail with a sentence.
    const std::string dir = QUARVEL_TEST_DATA "/svg";
    for (const char* name : {"huge-arc.svg"}) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        // Stops here if the file cannot be opened, since empty data would fail with a sentence and
        // the test would pass without its input.
        ASSERT_TRUE(in) << name;
        const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
        try {
            const SVGDrawing d = SVGDrawing::fromData(data);
            for (const auto& e : d.entities)
                for (Vec2 p : e.geometry.polyline(72)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << name;
        } catch (const SVGDrawing::Failure& f) {
            EXPECT_FALSE(std::string(f.what()).empty());
        }
    }
}
