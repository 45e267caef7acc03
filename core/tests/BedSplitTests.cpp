#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/print/BedGrid.h"
#include "core/print/PrinterProfile.h"
#include "core/print/SplitConnector.h"

using namespace TolvaCore;
using TolvaKernel::Vec3;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST(BedGridRules, PieceFromPrinter) {
    EXPECT_EQ(BedGrid::make(PrinterProfile::all().front()).piece, Vec3(246, 246, 251));
    PrinterProfile small;
    small.bed = {25, 300};
    small.height = 20;
    const auto grid = BedGrid::make(small);
    EXPECT_EQ(grid.piece, Vec3(20, 290, 20));
    EXPECT_FALSE(grid.x || grid.y || grid.z);
    EXPECT_TRUE(grid.labels);
}

TEST(BedGridRules, Counts) {
    const Vec3 piece{246, 246, 251};
    struct Case {
        const char* name;
        Vec3 piece, size;
        std::optional<int> forcedX;
        std::array<int, 3> counts;
    } cases[] = {
        {"exact multiples", piece, {492, 100, 251}, {}, {2, 1, 1}},
        {"just past a multiple", piece, {492.01, 100, 251}, {}, {3, 1, 1}},
        {"forced 0", piece, {492, 100, 251}, 0, {1, 1, 1}},
        {"forced negative", piece, {492, 100, 251}, -3, {1, 1, 1}},
        {"forced 40", piece, {492, 100, 251}, 40, {12, 1, 1}},
        {"automatic above 12", piece, {246 * 20, 100, 251}, {}, {12, 1, 1}},
        {"no piece size", {0, -1, 251}, {492, 100, 251}, {}, {1, 1, 1}},
        {"no piece size, forced", {0, 246, 251}, {492, 100, 251}, 3, {3, 1, 1}},
        // Outside the callers' contract, but never an undefined conversion.
        {"infinite ratio", piece, {inf, 100, 251}, {}, {12, 1, 1}},
        {"not a number", piece, {notANumber, 100, 251}, {}, {1, 1, 1}},
        {"huge ratio", {1e-300, 246, 251}, {1e10, 100, 251}, {}, {12, 1, 1}},
    };
    for (const auto& c : cases) {
        BedGrid grid{c.piece};
        grid.x = c.forcedX;
        EXPECT_EQ(grid.counts(c.size), c.counts) << c.name;
    }
}

TEST(BedGridRules, Labels) {
    struct Case {
        std::array<int, 3> index;
        int layers;
        const char* label;
    } cases[] = {
        {{0, 0, 0}, 1, "A1"},    {{2, 27, 1}, 3, "AB3-2"}, {{0, 25, 0}, 1, "Z1"}, {{0, 26, 0}, 1, "AA1"},
        {{0, 701, 0}, 1, "ZZ1"}, {{0, 702, 0}, 1, "AAA1"}, {{0, 0, 4}, 1, "A1"},  {{11, 11, 2}, 3, "L12-3"},
    };
    for (const auto& c : cases) EXPECT_EQ(BedGrid::label(c.index, c.layers), c.label);
}

TEST(BedGridRules, SizeText) {
    EXPECT_EQ(sizeText({120.4, 80.5, 30}), "120 × 81 × 30");
    EXPECT_EQ(sizeText({-0.5, 0.49, 1e6}), "-1 × 0 × 1000000");
}

TEST(SplitConnectorRules, PresetsAndHoleDepth) {
    using Kind = SplitConnector::Kind;
    const auto connector = [](Kind kind, double d, double depth) {
        auto c = SplitConnector::make(kind);
        c.diameter = d;
        c.depth = depth;
        return c;
    };
    struct Case {
        SplitConnector connector;
        std::optional<std::string_view> preset;
        double holeDepth;
    } cases[] = {
        {SplitConnector::make(Kind::pin), "Filament 1.75 mm", 6},
        {SplitConnector::make(Kind::magnet), "6 × 2", 2.1},
        {connector(Kind::pin, 3, 9), std::nullopt, 9},
        {connector(Kind::magnet, 3, 2), "3 × 2", 2.1},
        {connector(Kind::pin, 3, 2), std::nullopt, 2},
        {connector(Kind::pin, 6, 15), "Dowel 6 mm", 15},
        {connector(Kind::magnet, 6, 15), std::nullopt, 15.1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.connector.presetName(), c.preset);
        EXPECT_DOUBLE_EQ(c.connector.holeDepth(), c.holeDepth);
    }
}
