#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/maps/ContourMap.h"
#include "kernel/core/Basics.h"

#include "Failure.h"

using namespace TolvaCore;
using TolvaKernel::Vec2;

namespace {

std::vector<uint8_t> svg(const std::string& body) {
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
                             "viewBox=\"0 0 100 100\">" +
                             body + "</svg>";
    return {text.begin(), text.end()};
}

const std::string frame = "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"none\"/>";

} // namespace

TEST(ContourMap, EvenOddContainment) {
    const std::vector<Vec2> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_TRUE(ContourMap::contains(square, {1, 1}));
    EXPECT_FALSE(ContourMap::contains(square, {5, 1}));
    EXPECT_FALSE(ContourMap::contains({}, {0, 0}));
    // A bow tie: the crossing middle is covered twice by its halves, the lobes once.
    const std::vector<Vec2> bow{{0, 0}, {4, 4}, {4, 0}, {0, 4}};
    EXPECT_TRUE(TolvaKernel::containsEvenOdd(bow, {0.5, 2}));
    EXPECT_FALSE(TolvaKernel::containsEvenOdd(bow, {2, 0.5}));
}

TEST(ContourMap, ConcentricCirclesNestAndTakeTheirLevels) {
    const auto map =
        ContourMap::fromSVG(svg("<circle cx=\"50\" cy=\"50\" r=\"40\"/><circle cx=\"50\" cy=\"50\" r=\"20\"/>"));
    ASSERT_EQ(map.loops.size(), 2u);
    // Pieces are taken from the end of the drawing: the inner circle is loop 0.
    EXPECT_EQ(map.depth, (std::vector<int>{1, 0}));
    EXPECT_EQ(map.loops[0].size(), 72u);
    EXPECT_EQ(map.levels(10, {}), (std::vector<double>{20, 10}));
    EXPECT_EQ(map.levels(10, {{0, 5}}), (std::vector<double>{5, 10}));

    const auto heights = map.field(41, 41, map.levels(10, {})).heights;
    EXPECT_NEAR(heights[20 * 41 + 20], 20, 1e-9) << "the middle lies inside the inner loop";
    EXPECT_EQ(heights[0], 0) << "the corner lies outside every loop, on the border";
    const double between = heights[20 * 41 + 20 + 12]; // between the two circles
    EXPECT_GT(between, 10 - 1e-6);
    EXPECT_LT(between, 20 + 1e-6);
}

TEST(ContourMap, ReadingFailures) {
    EXPECT_EQ(failureMessage([] {
                  ContourMap::fromSVG(svg("<line x1=\"0\" y1=\"5\" x2=\"90\" y2=\"5\"/>"
                                          "<line x1=\"20\" y1=\"5\" x2=\"60\" y2=\"5\"/>"));
              }),
              "The contour lines in this SVG lie on one straight line.");
}

TEST(ContourMap, OpenLinesCloseAlongTheEdgeOrAreDropped) {
    // The square frame sets the bounds; it is itself a closed loop.
    for (const char* path : {"M 0 40 Q 30 40 40 100", "M 40 100 Q 30 40 0 40"}) {
        const auto map = ContourMap::fromSVG(svg(frame + "<path d=\"" + std::string(path) + "\" fill=\"none\"/>"));
        ASSERT_EQ(map.loops.size(), 2u) << path;
        const auto& corner = map.loops[0];
        // SVG y points down, the reader's up: (0, 100) in the file is (min.x, min.y) here.
        bool passesCorner = false;
        for (const Vec2 p : corner)
            passesCorner |= std::fabs(p.x - map.bounds.min.x) < 1e-9 && std::fabs(p.y - map.bounds.min.y) < 1e-9;
        EXPECT_TRUE(passesCorner) << path;
        EXPECT_TRUE(ContourMap::contains(corner, map.bounds.min + Vec2{2, 2})) << path;
        EXPECT_EQ(map.depth[0], 1) << "inside the frame";
    }
    EXPECT_EQ(
        failureMessage([] { ContourMap::fromSVG(svg("<path d=\"M 0 40 L 50 90 L 80 20 L 40 50\" fill=\"none\"/>")); }),
        "The SVG has no closed contour lines (or open ones ending on its edge).");
}

TEST(ContourMap, PiecesJoinIntoRingsInEitherDirection) {
    for (const char* second : {"M 70 30 L 70 70 L 30 70", "M 30 70 L 70 70 L 70 30"}) {
        const auto map = ContourMap::fromSVG(svg(frame +
                                                 "<path d=\"M 30 70 L 30 30 L 70 30\" fill=\"none\"/>"
                                                 "<path d=\"" +
                                                 std::string(second) + "\" fill=\"none\"/>"));
        ASSERT_EQ(map.loops.size(), 2u) << second;
        EXPECT_EQ(map.loops[0].size(), 4u) << second;
        EXPECT_EQ(map.depth[0], 1) << second;
    }
}

TEST(ContourMap, AChainOfManyPiecesJoinsInOneGo) {
    // 548 rows of 548 points, run through back and forth, as 300,303 single lines listed from the
    // far end: each is joined at the front of the line grown from the last, a search through every
    // piece left for each when the ends are not looked up by place.
    const int side = 548;
    std::vector<Vec2> chain;
    for (int row = 0; row < side; ++row)
        for (int k = 0; k < side; ++k) chain.push_back({double(row % 2 ? side - 1 - k : k), double(row)});
    std::string path;
    const auto point = [](Vec2 p) { return std::to_string(int(p.x)) + " " + std::to_string(int(p.y)); };
    for (size_t i = chain.size() - 1; i-- > 1;) path += "M" + point(chain[i]) + "L" + point(chain[i + 1]);
    path += "M" + point(chain[1]) + "L" + point(chain[0]);
    const std::string box = std::to_string(side - 1);
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + box + "mm\" height=\"" + box +
                             "mm\" viewBox=\"0 0 " + box + " " + box + "\"><path d=\"" + path + "\"/></svg>";
    const auto map = ContourMap::fromSVG({text.begin(), text.end()});
    // Both ends lie on the left edge, along which the line closes.
    ASSERT_EQ(map.loops.size(), 1u);
    const auto& loop = map.loops[0];
    ASSERT_GE(loop.size(), chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        const Vec2 expected{chain[chain.size() - 1 - i].x, -chain[chain.size() - 1 - i].y};
        ASSERT_LT(distance(loop[i], expected), 1e-9) << i;
    }
}

TEST(ContourMap, LoopsAreComparedOnlyWhereTheirBoxesMeet) {
    // 20,000 small rings scattered over the drawing, a ring around every tenth of them and one
    // around all: comparing every loop with every other took minutes.
    std::string body = "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>";
    const int rings = 20000;
    for (int i = 0; i < rings; ++i) {
        const std::string at = "cx=\"" + std::to_string(0.5 + (i % 140) * 0.7) + "\" cy=\"" +
                               std::to_string(0.5 + (i / 140) * 0.69) + "\"";
        body += "<circle " + at + " r=\"0.1\"/>";
        if (i % 10 == 0) body += "<circle " + at + " r=\"0.3\"/>";
    }
    const auto map = ContourMap::fromSVG(svg(body));
    ASSERT_EQ(map.loops.size(), size_t(rings + rings / 10 + 1));
    std::vector<int> count(3, 0);
    for (int d : map.depth) ++count[size_t(std::min(d, 2))];
    EXPECT_EQ(count, (std::vector<int>{1, rings - rings / 10 + rings / 10, rings / 10}));
}

TEST(ContourMap, LoopsAroundOneAnotherPastTheBoundAreRefused) {
    std::string body;
    for (int i = 0; i < 2100; ++i) body += "<circle cx=\"50\" cy=\"50\" r=\"" + std::to_string(1 + i * 0.02) + "\"/>";
    EXPECT_EQ(failureMessage([&] { ContourMap::fromSVG(svg(body)); }),
              "This SVG has too many contour lines lying across or around one another to read as a map.");
    // Fewer are read, each inside all the larger ones.
    body.clear();
    for (int i = 0; i < 300; ++i) body += "<circle cx=\"50\" cy=\"50\" r=\"" + std::to_string(1 + i * 0.1) + "\"/>";
    const auto map = ContourMap::fromSVG(svg(body));
    std::vector<int> depths = map.depth;
    std::sort(depths.begin(), depths.end());
    for (int i = 0; i < 300; ++i) ASSERT_EQ(depths[size_t(i)], i);
}

TEST(ContourMap, IdenticalLoopsDoNotNest) {
    const std::vector<Vec2> a{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_FALSE(ContourMap::nested(a, a, 1e-6));
    EXPECT_TRUE(ContourMap::nested({{1, 1}, {2, 1}, {2, 2}}, a, 1e-6));
    EXPECT_FALSE(ContourMap::nested({}, a, 1e-6));
}

TEST(ContourMap, GroundBetweenSeparateHillsRisesSmoothly) {
    const auto map =
        ContourMap::fromSVG(svg("<circle cx=\"25\" cy=\"50\" r=\"12\"/><circle cx=\"75\" cy=\"50\" r=\"12\"/>"));
    const int n = 51;
    const auto h = map.field(n, n, map.levels(10, {})).heights;
    EXPECT_GT(h[25 * n + 25], 1) << "outside both loops, off the border: free, so it rises between the hills";
    EXPECT_LT(h[25 * n + 25], 10);
    EXPECT_EQ(h[n / 2], 0) << "the border outside every loop stays 0";
}

TEST(ContourMap, FineGridsSettleToTheGroundOfCoarseOnes) {
    // A grid of a thousand cells a side (contours a quarter millimetre apart on a map half a metre
    // wide) must settle as a coarse one does, not stop while the ground is still rising.
    const auto map = ContourMap::fromSVG(
        svg("<circle cx=\"25\" cy=\"50\" r=\"12\"/><circle cx=\"75\" cy=\"50\" r=\"12\"/><circle cx=\"75\" "
            "cy=\"50\" r=\"5\"/>"));
    const auto levels = map.levels(10, {});
    const int coarse = 125, fine = 8 * (coarse - 1) + 1; // every eighth fine point is a coarse one
    const auto c = map.field(coarse, coarse, levels).heights, f = map.field(fine, fine, levels).heights;
    double difference = 0;
    for (int r = 0; r < coarse; ++r)
        for (int k = 0; k < coarse; ++k)
            difference += std::fabs(f[size_t(8 * r) * fine + size_t(8 * k)] - c[size_t(r) * coarse + size_t(k)]);
    EXPECT_LT(difference / (coarse * coarse), 0.1) << "mean difference, a hundredth of the contour interval";
}

TEST(ContourMap, GroundThatSettlesSlowlyIsLeftAfterBoundedSweepsAndSaysSo) {
    // Heights below 0 settle against the threshold of a relief 1 high: with no bound, a grid of
    // a million points took thousands of sweeps over each of them.
    const auto map =
        ContourMap::fromSVG(svg("<circle cx=\"50\" cy=\"50\" r=\"40\"/><circle cx=\"50\" cy=\"50\" r=\"20\"/>"));
    const int n = 999;
    const auto deep = map.field(n, n, map.levels(-1000, {}));
    EXPECT_FALSE(deep.settled);
    // The drawing spans the outer circle: its middle row runs through both loops.
    const size_t middle = size_t(n / 2) * n;
    EXPECT_EQ(deep.heights[middle], -1000) << "the outer outline";
    EXPECT_NEAR(deep.heights[middle + n / 2], -2000, 1) << "inside the inner loop";
    for (const int k : {60, 120, 180}) {
        EXPECT_LT(deep.heights[middle + size_t(k)], -1000) << k;
        EXPECT_GT(deep.heights[middle + size_t(k)], -2000) << k;
    }
    EXPECT_TRUE(map.field(n, n, map.levels(10, {})).settled) << "heights above 0 settle in a few dozen sweeps";
}
