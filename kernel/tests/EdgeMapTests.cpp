#include "kernel/core/EdgeMapInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

using namespace TolvaKernel;

// The sides of triangles in edge order: the walks that number edges pair the sides of an edge by
// taking neighbours in this order, so each edge's sides must come together and by number.
TEST(EdgeMap, SidesComeInEdgeOrder) {
    using Side = std::tuple<uint32_t, uint32_t, uint32_t>; // smaller, larger, side
    struct Case {
        const char* name;
        std::vector<uint32_t> corners;
        uint32_t points;
        std::vector<Side> expected;
    };
    const Case cases[] = {
        {"two triangles", {0, 1, 2, 2, 1, 3}, 4, {{0, 1, 0}, {0, 2, 2}, {1, 2, 1}, {1, 2, 3}, {1, 3, 4}, {2, 3, 5}}},
        {"three triangles on one edge, one each way and one again",
         {1, 0, 2, 0, 1, 3, 1, 0, 4},
         5,
         {{0, 1, 0}, {0, 1, 3}, {0, 1, 6}, {0, 2, 1}, {0, 3, 5}, {0, 4, 7}, {1, 2, 2}, {1, 3, 4}, {1, 4, 8}}},
        {"corners of no whole triangle are no side", {0, 1, 2, 3, 4}, 5, {{0, 1, 0}, {0, 2, 2}, {1, 2, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<Side> seen;
        forEachSideByEdge(
            c.corners.size(), c.points, [&](size_t k) { return c.corners[k]; },
            [&](uint32_t smaller, uint32_t larger, uint32_t side) { seen.emplace_back(smaller, larger, side); });
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

// Spread over ranges of the points and over threads, the sides come as one walk gives them: each
// range's in edge order, the ranges in order. A grid's triangles on points numbered at random
// (every range holds edges of all lengths), with a fin on one edge and the corners of no whole
// triangle at the end.
TEST(EdgeMap, SidesInRangesComeAsInOneWalk) {
    using Side = std::tuple<uint32_t, uint32_t, uint32_t>; // smaller, larger, side
    constexpr uint32_t n = 128;                            // cells a side
    std::vector<uint32_t> number((n + 1) * (n + 1));
    std::iota(number.begin(), number.end(), 0u);
    std::shuffle(number.begin(), number.end(), std::mt19937(7));
    std::vector<uint32_t> corners;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t a = number[i * (n + 1) + j], b = number[i * (n + 1) + j + 1],
                           c = number[(i + 1) * (n + 1) + j], d = number[(i + 1) * (n + 1) + j + 1];
            corners.insert(corners.end(), {a, b, d, a, d, c});
        }
    corners.insert(corners.end(), {corners[0], corners[1], corners[2], corners[3]});
    const auto points = uint32_t(number.size());
    auto corner = [&](size_t k) { return corners[k]; };
    std::vector<Side> whole;
    forEachSideByEdge(corners.size(), points, corner,
                      [&](uint32_t a, uint32_t b, uint32_t s) { whole.emplace_back(a, b, s); });
    const size_t ranges = edgeRangesOf(corners.size());
    ASSERT_GT(ranges, 2u);
    for (const size_t r : {size_t(1), ranges}) {
        std::vector<std::vector<Side>> seen(r);
        forEachSideByEdgeInRanges(
            corners.size(), points, r, hardwareThreads(), corner,
            [&](size_t range, uint32_t a, uint32_t b, uint32_t s) { seen[range].emplace_back(a, b, s); });
        std::vector<Side> joined;
        for (size_t k = 0; k < r; ++k) {
            for (const Side& side : seen[k]) EXPECT_EQ(edgeRangeOf(std::get<0>(side), r, points), k);
            joined.insert(joined.end(), seen[k].begin(), seen[k].end());
        }
        EXPECT_EQ(joined, whole) << r << " ranges";
    }
}
