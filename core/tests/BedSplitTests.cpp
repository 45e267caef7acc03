/*
 * Checks how a body bigger than a printer's build space is divided into printable pieces. The
 * first tests feed plain numbers to the helpers: printer to piece size, body size to cell counts,
 * cell index to label, size to text, connector to hole depth. The BedSplit tests then run split on
 * real shapes, which gives pieces with a layout, warnings beside them, or a failure when nothing
 * can be divided.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/print/BedGrid.h"
#include "core/print/PrinterProfile.h"
#include "core/print/SplitConnector.h"

#include "Failure.h"
#include "PrintShapes.h"

using namespace TolvaCore;
using TolvaKernel::Vec3;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST(BedGridRules, PieceFromPrinter) {
    EXPECT_EQ(BedGrid::make(PrinterProfile::all().front()).piece, Vec3(246, 246, 251));
    PrinterProfile small;
    // Both ends of the margin rule in one bed: 300 loses 10 and becomes 290, while 25 stops at 20
    // instead of falling to 15. The height of 20 stays 20 as well.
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
        // Empty means the count is size over piece, rounded up: 492 / 246 gives 2 and 492.01 / 246
        // gives 3. A held 0 is a forced value, not an absent one, and is raised to 1. Results
        // above 12 are cut to 12, forced or not.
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
        // Column, row and layer, from 0. Rows become letters that carry like spreadsheet columns,
        // 25 to Z, 26 to AA, 701 to ZZ and 702 to AAA; the column follows as a number from 1. The
        // layer suffix depends on layers, not on the index, so index 4 with one layer still reads
        // A1.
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
    // Halves round away from zero, so 80.5 gives 81 and -0.5 gives -1. A value that rounds to
    // zero, such as -0.4 below, drops its minus sign.
    EXPECT_EQ(sizeText({120.4, 80.5, 30}), "120 × 81 × 30");
    EXPECT_EQ(sizeText({-0.5, 0.49, 1e6}), "-1 × 0 × 1000000");
    EXPECT_EQ(sizeText({12.5, 7.49, 3}), "13 × 7 × 3");
    // Past the integers and not finite: written, not converted (which was undefined).
    EXPECT_EQ(sizeText({-0.4, 1e20, 2.5}), "0 × 100000000000000000000 × 3");
    EXPECT_EQ(sizeText({INFINITY, NAN, -INFINITY}), "inf × nan × -inf");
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
        // A pin's hole is as deep as the depth set, a magnet's 0.1 deeper. A preset needs kind,
        // diameter and depth to agree: 3 by 2 is a magnet preset but no pin preset, and 6 by 15
        // the reverse.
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

namespace {
using PrintShapes::box;
using TolvaKernel::ShapeRef;

const BedGrid printerGrid{{246, 246, 251}};

double volumeOf(const std::vector<ShapeRef>& pieces) {
    double total = 0;
    for (const auto& piece : pieces) total += piece->volume();
    return total;
}
} // namespace

TEST(BedSplit, TwoPiecesAlongX) {
    // Spans x from -20 to 280. 300 / 246 rounds up to two pieces, and they share the length
    // equally at 150 each, so the cut lies at 130, not at -20 + 246.
    const auto body = box({-20, 5, 0}, {300, 100, 50});
    BedGrid grid = printerGrid;
    grid.labels = false;
    const auto split = grid.split(*body, std::nullopt, 0, 0);
    ASSERT_EQ(split.pieces.size(), 2u);
    EXPECT_EQ(split.layout.counts, (std::array<int, 3>{2, 1, 1}));
    EXPECT_EQ(split.layout.labels, (std::vector<std::string>{"A1", "A2"}));
    EXPECT_NEAR(split.pieces[0]->bounds().max.x, -20 + 150, 1e-9);
    EXPECT_NEAR(split.layout.largest.x, 150, 1e-9);
    EXPECT_EQ(split.layout.connectors, 0);
    EXPECT_TRUE(split.warnings.empty());
    EXPECT_NEAR(volumeOf(split.pieces), body->volume(), 1e-6);

    // Default pins with a 0.2 gap: three pairs across the 100 × 50 cut, each piece about 65 mm³ lighter.
    const auto pinned = grid.split(*body, SplitConnector::make(SplitConnector::Kind::pin), 0.2, 0);
    EXPECT_EQ(pinned.layout.connectors, 3);
    // Each piece loses three holes. A 1.75 pin with the 0.2 gap all round needs a 2.15 hole, and
    // at depth 6 that is about 21.8 mm³ each, 65.3 in total.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(split.pieces[i]->volume() - pinned.pieces[i]->volume(), 65, 1.5);
    EXPECT_TRUE(pinned.warnings.empty());

    // Labels are engraved into the cut faces.
    const auto labelled = printerGrid.split(*body, std::nullopt, 0, 0);
    EXPECT_TRUE(labelled.warnings.empty());
    for (std::size_t i = 0; i < 2; ++i) EXPECT_LT(labelled.pieces[i]->volume(), split.pieces[i]->volume());

    // Apart moves the pieces out from the middle; the largest piece stays the same.
    const auto apart = grid.split(*body, std::nullopt, 0, 10);
    // The 10 opens between the two pieces, so each moves 5: from -20 to -25 and from 280 to 285.
    EXPECT_NEAR(apart.pieces[0]->bounds().min.x, -25, 1e-9);
    EXPECT_NEAR(apart.pieces[1]->bounds().max.x, 285, 1e-9);
    EXPECT_EQ(apart.layout.largest, split.layout.largest);
}

TEST(BedSplit, Refusals) {
    const auto body = box({0, 0, 0}, {300, 100, 50});
    EXPECT_EQ(failureMessage([&] {
                  BedGrid{{400, 400, 400}}.split(*body, std::nullopt, 0, 0);
              }),
              "The body already fits the bed (300 × 100 × 50 mm). Set more pieces to split it anyway.");
    BedGrid forced{{400, 400, 400}};
    forced.x = 2;
    EXPECT_EQ(forced.split(*body, std::nullopt, 0, 0).pieces.size(), 2u);
    // A shape without geometry has no extent, so it must get its own message rather than be told
    // that it already fits the bed.
    const auto flat = TolvaKernel::Shape::make({});
    EXPECT_EQ(failureMessage([&] { printerGrid.split(*flat, std::nullopt, 0, 0); }), "The body to split has no size.");
}

TEST(BedSplit, EmptyCellsAreSkipped) {
    // An L on a 2 × 2 grid: the cell at column 1, row 1 is empty.
    const auto l = TolvaKernel::Kernel::boolean(*box({0, 0, 0}, {200, 100, 10}), *box({0, 0, 0}, {100, 200, 10}),
                                                TolvaKernel::BooleanOp::fuse);
    const auto split = BedGrid{{150, 150, 50}}.split(*l, std::nullopt, 0, 0);
    EXPECT_EQ(split.layout.counts, (std::array<int, 3>{2, 2, 1}));
    // The counts keep the full 2 × 2 grid while the labels list three pieces. Each piece keeps the
    // name of its cell, so a hole in the grid does not rename the others.
    EXPECT_EQ(split.layout.labels, (std::vector<std::string>{"A1", "A2", "B1"}));

    // Three layers name the layer.
    BedGrid layers{{500, 500, 500}};
    layers.z = 3;
    layers.labels = false;
    EXPECT_EQ(layers.split(*box({0, 0, 0}, {50, 50, 60}), std::nullopt, 0, 0).layout.labels,
              (std::vector<std::string>{"A1-1", "A1-2", "A1-3"}));
}

TEST(BedSplit, CellsWithoutSolidsDoNotDivide) {
    // An open tray (a box without its top) spans two cells, but no cell holds a solid of it.
    const auto closed = box({0, 0, 0}, {300, 100, 50});
    std::vector<int> sides;
    // Drops the top, whose normal has z = 1, and keeps the walls at 0 and the floor at -1. With
    // one face gone nothing encloses a volume, hence no solid.
    for (int f = 0; f < closed->faceCount(); ++f)
        if (closed->propsOfFace(f)->normal.z < 0.5) sides.push_back(f);
    const auto tray = TolvaKernel::Shape::make(closed->body().subsetFaces(sides));
    ASSERT_EQ(tray->solidCount(), 0);
    BedGrid grid = printerGrid;
    grid.labels = false;
    EXPECT_EQ(failureMessage([&] { grid.split(*tray, std::nullopt, 0, 0); }), "The cuts do not divide this body.");
}

TEST(BedSplit, Warnings) {
    // Forced to one piece along a long x; pins and labels find no room on a 3 × 3 cut.
    BedGrid grid{{100, 100, 100}};
    // Left automatic, x would be cut in three, 300 / 100. Held at one, the pieces stay 300 long
    // and come back with a warning instead of a refusal.
    grid.x = 1;
    grid.y = 2;
    const auto body = box({0, 0, 0}, {300, 6, 3});
    const auto split = grid.split(*body, SplitConnector::make(SplitConnector::Kind::pin), 0.2, 0);
    EXPECT_EQ(split.warnings,
              (std::vector<std::string>{
                  "Pieces are up to 300 × 3 × 3 mm: bigger than the 100 × 100 × 100 mm the printer takes. Add pieces.",
                  "Some connectors were left out where the pieces are too thin or narrow for them.",
                  "2 pieces have no room for a label on its cut faces."}));
    EXPECT_EQ(split.layout.connectors, 0);
}
