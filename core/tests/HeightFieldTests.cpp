#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/surface/HeightField.h"

using namespace TolvaCore;

namespace {
const double gap = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST(HeightField, FillsGapsFromTheRimInward) {
    HeightField middle{3, 3, {1, 1}, {1, 1, 1, 1, gap, 1, 1, 1, 1}};
    middle.fillGaps();
    EXPECT_EQ(middle.z, std::vector<double>(9, 1));

    HeightField empty{2, 2, {1, 1}, {gap, gap, inf, gap}};
    empty.fillGaps();
    EXPECT_EQ(empty.z, std::vector<double>(4, 0));

    // A corner averages its three neighbours only.
    HeightField corner{3, 2, {1, 1}, {gap, 2, 9, 4, 6, 9}};
    corner.fillGaps();
    EXPECT_DOUBLE_EQ(corner(0, 0), 4);

    // A hole two rings deep closes in two passes, the inner ring from the first ring's values.
    HeightField ring{5, 1, {1, 1}, {gap, gap, 3, gap, gap}};
    ring.fillGaps();
    EXPECT_EQ(ring.z, std::vector<double>(5, 3));
}

TEST(HeightField, RangeIgnoresGaps) {
    EXPECT_EQ((HeightField{4, 1, {1, 1}, {gap, 2, -1, inf}}.range()), std::make_pair(-1.0, 2.0));
    EXPECT_EQ((HeightField{}.range()), std::make_pair(0.0, 0.0));
    EXPECT_EQ((HeightField{1, 1, {1, 1}, {gap}}.range()), std::make_pair(0.0, 0.0));
    EXPECT_EQ((HeightField{3, 2, {2, 0.5}, {}}.size()), TolvaKernel::Vec2(4, 0.5));
}
