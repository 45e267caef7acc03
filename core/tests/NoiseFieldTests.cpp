/*
 * Pins the noise kernels first and then the field built on them. The kernel tests call
 * uniformDraw, GradientNoise and CellNoise directly, the last two with a point and a tiling
 * period. The field tests go from NoiseSettings through NoiseField::make to grid, globe or finish
 * and look at the heights that come back. Heights are stored row after row, so row i of a grid nx
 * wide starts at i * nx. No state is shared: clouds() hands out fresh settings, which a test edits
 * before it calls make.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/maps/NoiseField.h"

using namespace TolvaCore;
using Generator = NoiseSettings::Generator;

namespace {

NoiseSettings clouds(uint32_t seed = 7) { return NoiseSettings::make(Generator{Generator::Clouds{}}, seed, 10); }

// The size check must come first and be fatal, since the loop indexes b by the length of a. ASSERT
// leaves only this helper, not the calling test.
void expectSameHeights(const std::vector<double>& a, const std::vector<double>& b, double within) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], within) << "sample " << i;
}

} // namespace

TEST(NoiseKernels, SplitMixDrawsFollowThePublishedSequence) {
    // The first output of SplitMix64 from state 0 is 0xE220A8397B1DCDAF.
    EXPECT_EQ(uniformDraw(0, 1), double(0xE220A8397B1DCDAFULL >> 11) * 0x1.0p-53);
}

TEST(NoiseKernels, GradientNoiseIsAPermutationBoundedAndZeroOnTheLattice) {
    const auto g = GradientNoise::make(42);
    EXPECT_EQ(std::set<int>(g.perm.begin(), g.perm.begin() + 256).size(), 256u);
    // The second 256 entries repeat the first, so an index up to 511 reads the same value as that
    // index modulo 256.
    EXPECT_TRUE(std::equal(g.perm.begin(), g.perm.begin() + 256, g.perm.begin() + 256));
    EXPECT_NE(g.perm, GradientNoise::make(43).perm);
    for (double x = -3.3; x < 3; x += 0.37) {
        const double n = g.noise(x, 0.7 * x + 0.2, 1.1, 0);
        EXPECT_GE(n, -1);
        EXPECT_LE(n, 1);
        // x moves by one period and y back by two, so repetition is checked in both directions and
        // across negative cells.
        EXPECT_NEAR(g.noise(x, 2.25, 0.5, 4), g.noise(x + 4, 2.25 - 8, 0.5, 4), 1e-9) << "period 4 repeats in x and y";
    }
    EXPECT_EQ(g.noise(3, -2, 5, 0), 0);
}

TEST(NoiseKernels, PointsOutsideTheLatticeGiveZero) {
    const auto g = GradientNoise::make(1);
    const CellNoise cells{5, 1};
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Besides NaN and infinity, these are finite values past the signed 64-bit range, which ends
    // near 9.223e18. 9.3e18 lies just outside it and the 9.2e18 used below just inside.
    for (const TolvaKernel::Vec3 p :
         {TolvaKernel::Vec3{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}, {1e19, 0, 0}, {0, -1e19, 0}, {0, 0, 9.3e18}}) {
        EXPECT_EQ(g.noise(p.x, p.y, p.z, 0), 0);
        EXPECT_EQ(g.noise(p.x, p.y, p.z, 3), 0);
        EXPECT_EQ(cells.distances(p, 0), (CellNoise::Distances{0, 0}));
    }
    // The ends of the 64-bit range still work.
    EXPECT_TRUE(std::isfinite(cells.distances({-9.2e18, 9.2e18, 0}, 7).nearest));
    // Doubles of this size are 1024 apart, so x and y are whole numbers here and only z has a
    // fraction.
    EXPECT_TRUE(std::isfinite(g.noise(-9.2e18, 9.2e18, 0.5, 7)));
}

TEST(NoiseKernels, CellNoiseWithoutJitterUsesCellCentres) {
    const CellNoise cells{123, 0};
    // With jitter 0 each cell's point is its centre. The sample sits on one, at distance 0, and
    // the next centres are one cell away.
    const auto d = cells.distances({0.5, 0.5, 0.5}, 0);
    EXPECT_DOUBLE_EQ(d.nearest, 0);
    EXPECT_DOUBLE_EQ(d.second, 1);
    const CellNoise jittered{123, 1};
    const auto a = jittered.distances({0.3, 0.8, 0.1}, 3), b = jittered.distances({3.3, -2.2, 0.1}, 3);
    EXPECT_NEAR(a.nearest, b.nearest, 1e-12) << "a tiled pattern repeats exactly";
    EXPECT_NEAR(a.second, b.second, 1e-12);
}

TEST(NoiseField, SameSettingsGiveSameHeightsAndSeedsDiffer) {
    auto s = clouds(0);
    // Warp is switched on so that the repeat also covers the warp noise, not only the base layers.
    s.warp = 0.5;
    const auto a = NoiseField::make(s).grid(20, 15, {50, 40});
    EXPECT_EQ(a, NoiseField::make(s).grid(20, 15, {50, 40}));
    s.seed = 1;
    EXPECT_NE(a, NoiseField::make(s).grid(20, 15, {50, 40}));
    for (double v : a) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
    const auto last = NoiseField::make(clouds(4294967295u));
    // The offset must be added in 64 bits: the sum is 4295020048, while 32-bit arithmetic would
    // wrap to 52752.
    EXPECT_EQ(last.cells.seed, 4294967295ULL + 52753);
    EXPECT_EQ(last.warpNoise.perm, GradientNoise::make(4294967295ULL + 20817).perm);
}

TEST(NoiseField, SettingsOutsideTheirRangesActAsTheNearestValidOnes) {
    // `edit` sets the value under test and `same` the settings it must act like. Both start from
    // equal clouds, so a difference in heights comes from these two alone.
    struct Case {
        const char* name;
        void (*edit)(NoiseSettings&);
        void (*same)(NoiseSettings&);
    };
    const Case cases[] = {
        {"octaves 0 as 1", [](NoiseSettings& s) { s.octaves = 0; }, [](NoiseSettings& s) { s.octaves = 1; }},
        {"octaves -4 as 1", [](NoiseSettings& s) { s.octaves = -4; }, [](NoiseSettings& s) { s.octaves = 1; }},
        {"octaves 20 as 10", [](NoiseSettings& s) { s.octaves = 20; }, [](NoiseSettings& s) { s.octaves = 10; }},
        {"feature size 0 as 0.01", [](NoiseSettings& s) { s.featureSize = 0; },
         [](NoiseSettings& s) { s.featureSize = 0.01; }},
        {"roughness 0 leaves the first layer", [](NoiseSettings& s) { s.roughness = 0; },
         [](NoiseSettings& s) {
             s.roughness = 0;
             s.octaves = 1;
         }},
        {"jitter above 1 as 1",
         [](NoiseSettings& s) {
             s.generator = {Generator::Cells{false, 3}};
         },
         [](NoiseSettings& s) {
             s.generator = {Generator::Cells{false, 1}};
         }},
        {"craters 0 as clouds",
         [](NoiseSettings& s) {
             s.generator = {Generator::Craters{0, 1, 2}};
         },
         [](NoiseSettings&) {}},
    };
    for (const auto& c : cases) {
        auto a = clouds(), b = clouds();
        a.lacunarity = b.lacunarity = 1.5; // keeps every layer above the sampling limit
        c.edit(a);
        c.same(b);
        // The comparison happens inside the helper, so without the trace a failure would not tell
        // which case it belongs to.
        SCOPED_TRACE(c.name);
        expectSameHeights(NoiseField::make(a).grid(24, 9, {3, 1}), NoiseField::make(b).grid(24, 9, {3, 1}), 1e-12);
    }
}

TEST(NoiseField, TileableGridsRepeatAcrossTheirWidth) {
    for (const Generator& g :
         {Generator{Generator::Clouds{}}, Generator{Generator::Ridged{}}, Generator{Generator::Cells{true, 0.8}}}) {
        auto s = NoiseSettings::make(g, 99, 7);
        s.tileable = true;
        s.warp = 0.3;
        const int nx = 41, ny = 5;
        const auto h = NoiseField::make(s).grid(nx, ny, {60, 8});
        // The first and last columns lie exactly one width apart, so in a tile they are the same
        // point of the pattern.
        for (int i = 0; i < ny; ++i) EXPECT_NEAR(h[i * nx], h[i * nx + nx - 1], 1e-9) << title(g) << " row " << i;
    }
    auto narrow = clouds();
    narrow.tileable = true;
    const auto h = NoiseField::make(narrow).grid(9, 1, {2, 1}); // size below half the feature: period 1
    EXPECT_NEAR(h[0], h[8], 1e-9);
}

TEST(NoiseField, FinishTerracesAndFallsOff) {
    auto s = clouds();
    s.terraces = 1;
    // With one terrace, 0.5 still lies on the flat part and drops to 0, while 0.925 is already on
    // the rise and comes out halfway up. The ends 0 and 1 stay put.
    std::vector<double> v{0, 0.5, 0.925, 1};
    NoiseField::make(s).finish(v, 4, 1);
    expectSameHeights(v, {0, 0, 0.5, 1}, 1e-12);

    // Terraces go off again so that the falloff is seen alone.
    s.terraces = 0;
    s.edgeFalloff = 0.5;
    std::vector<double> flat(25, 0.4);
    flat[12] = 1; // the middle keeps its height, the border falls to 0
    NoiseField::make(s).finish(flat, 5, 5);
    EXPECT_DOUBLE_EQ(flat[12], 1);
    // Indices 0 to 4 are the first row of the 5 × 5 grid, and index 12 is row 2, column 2.
    for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(flat[k], 0);

    std::vector<double> none;
    // Terraces and falloff are both on here, so both have to cope with an empty list.
    s.terraces = 3;
    NoiseField::make(s).finish(none, 0, 0);
    EXPECT_TRUE(none.empty());
}

TEST(NoiseField, GridAndGlobeShapes) {
    const auto field = NoiseField::make(clouds());
    EXPECT_TRUE(field.grid(0, 5, {10, 10}).empty());
    // One sample has no spread between lowest and highest, so scaling by that spread would divide
    // 0 by 0.
    EXPECT_EQ(field.grid(1, 1, {10, 10}), std::vector<double>{0}) << "a single sample normalises to 0";
    auto s = NoiseSettings::make(Generator{Generator::Craters{12, 2, 6}}, 3, 8);
    const auto globe = NoiseField::make(s).globe(37, 19, 40);
    ASSERT_EQ(globe.size(), 37u * 19u);
    // 37 columns over 360° are 10° apart, which puts columns 0 and 36 on the same meridian.
    for (int i = 0; i < 19; ++i) EXPECT_NEAR(globe[i * 37], globe[i * 37 + 36], 1e-9) << "the ±180° seam";
    for (int j = 1; j < 37; ++j) EXPECT_NEAR(globe[j], globe[0], 1e-9) << "the south pole is one point";
    const auto craters = NoiseField::make(s).grid(40, 30, {80, 60});
    // Exact comparison is meant: normalising must bring the lowest sample to 0 and the highest to
    // 1.
    EXPECT_EQ(*std::min_element(craters.begin(), craters.end()), 0);
    EXPECT_EQ(*std::max_element(craters.begin(), craters.end()), 1);
}
