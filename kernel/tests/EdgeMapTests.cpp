#include "kernel/core/EdgeMapInternal.h"

#include <gtest/gtest.h>

#include <array>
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
