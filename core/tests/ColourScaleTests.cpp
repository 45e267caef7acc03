/*
 * Checks how a colour scale, either a named preset or a legend read out of a picture, becomes a
 * table of Lab colours with positions t from 0 to 1, and how a picture's pixels become heights
 * through that table. Small one-row pictures built in memory stand for both the legend and the
 * map, so the expected values can be worked out by hand. The last test runs the step that fills
 * cells whose colour is off the scale by itself, on a bare grid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/maps/ColourScale.h"

#include "Failure.h"

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using Ramp = MapImport::ColourScale::Ramp;

namespace {

/// A picture of these colours, one row.
MapRaster picture(const std::vector<Vec3>& colours, int height = 1) {
    MapRaster r;
    r.width = int(colours.size());
    r.height = height;
    // The colours are optional and must exist before the loop writes to them; a raster without
    // them is refused as having no colour image.
    r.colors.emplace();
    for (int y = 0; y < height; ++y)
        for (const auto& c : colours) {
            r.colors->push_back({float(c.x), float(c.y), float(c.z), 1});
            r.values.push_back(0);
        }
    return r;
}

Ramp legend(Vec2 from, Vec2 to) { return {Ramp::Legend{from, to}}; }

void expectNear(Vec3 a, Vec3 b, double within) {
    EXPECT_NEAR(a.x, b.x, within);
    EXPECT_NEAR(a.y, b.y, within);
    EXPECT_NEAR(a.z, b.z, within);
}

} // namespace

TEST(ColourScale, LabOfKnownColours) {
    expectNear(MapBodies::lab({1, 1, 1}), {100, 0, 0}, 0.05);
    expectNear(MapBodies::lab({0, 0, 0}), {0, 0, 0}, 1e-9);
    expectNear(MapBodies::lab({1, 0, 0}), {53.24, 80.09, 67.20}, 0.05);
}

TEST(ColourScale, PresetTables) {
    ASSERT_EQ(ColourRamps::presets().size(), 5u);
    const auto jet = ColourRamps::table("Jet");
    ASSERT_TRUE(jet);
    ASSERT_EQ(jet->size(), 128u);
    expectNear(jet->front().lab, MapBodies::lab({0, 0, 0.5}), 1e-12);
    expectNear(jet->back().lab, MapBodies::lab({0.5, 0, 0}), 1e-12);
    EXPECT_EQ(jet->back().t, 1);
    // Entry 64 lies just past the middle stop (0.5, 1, 0.5), towards (1, 1, 0).
    const double f = 64.0 / 127 * 8 - 4;
    expectNear((*jet)[64].lab, MapBodies::lab(Vec3{0.5, 1, 0.5} + Vec3{0.5, 0, -0.5} * f), 1e-12);
    // Names match character for character: the en dash finds the preset, a plain hyphen does not.
    EXPECT_TRUE(ColourRamps::table("Blue\u2013Red"));
    EXPECT_FALSE(ColourRamps::table("Blue-Red"));
    EXPECT_EQ(failureMessage([] {
                  MapBodies::colourTable({Ramp::Preset{"Blue-Red"}}, false, picture({{0, 0, 0}}));
              }),
              "There is no colour scale \u201cBlue-Red\u201d.");
}

TEST(ColourScale, LegendSamples) {
    const auto strip = picture(std::vector<Vec3>(200, Vec3{0.2, 0.4, 0.6}));
    // The line is 100.4 pixels long, which gives 100 steps and so 101 samples. All samples have
    // the same colour and are still kept, since the legend is not read as stepped.
    EXPECT_EQ(MapBodies::colourTable(legend({10, 0}, {110.4, 0}), false, strip).size(), 101u);
    // A length of 1 would give two samples; the least is three.
    EXPECT_EQ(MapBodies::colourTable(legend({10, 0}, {11, 0}), false, strip).size(), 3u);
    // Points outside the picture read the nearest edge pixel.
    EXPECT_EQ(MapBodies::colourTable(legend({-50, -9}, {500, 40}), false, strip).size(), 553u);
    // The cap is 65536 steps, one fewer than the samples.
    EXPECT_EQ(MapBodies::colourTable(legend({0, 0}, {1e12, 0}), false, strip).size(), 65537u)
        << "the sample count is capped";
}

TEST(ColourScale, SteppedLegendGivesOneEntryPerBand) {
    std::vector<Vec3> bands;
    const Vec3 colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const auto& c : colours)
        for (int k = 0; k < 20; ++k) bands.push_back(c);
    const auto table = MapBodies::colourTable(legend({0, 0}, {99, 0}), true, picture(bands));
    ASSERT_EQ(table.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        expectNear(table[k].lab, MapBodies::lab(colours[k]), 1e-9);
        // Band k covers pixels 20k to 20k + 19, so its middle is 20k + 9.5 of 99: 0.096 for the
        // first and 0.904 for the last. The tolerance is about two pixels.
        EXPECT_NEAR(table[k].t, (k * 20 + 9.5) / 99, 0.02) << k;
    }
}

TEST(ColourScale, MatchingAPicture) {
    // Black to white legend on the first row; the map below it.
    MapRaster r = picture({{0, 0, 0}, {0.5, 0.5, 0.5}, {1, 1, 1}, {1, 0, 0}, {0.5, 0.5, 0.5}}, 1);
    (*r.colors)[4].a = 0.2f; // transparent: no data, never filled
    MapImport::ColourScale scale{legend({0, 0}, {2, 0}), 100, 200, false, 12};
    const auto matched = MapBodies::colourScaleValues(r, scale, 0, 0, 5, 1, 5, 1);
    EXPECT_NEAR(matched.values[0], 100, 1e-9);
    EXPECT_NEAR(matched.values[1], 150, 1e-9);
    EXPECT_NEAR(matched.values[2], 200, 1e-9);
    EXPECT_TRUE(std::isfinite(matched.values[3])) << "off the scale: filled from its neighbours";
    EXPECT_TRUE(std::isnan(matched.values[4]));
    // One cell of five, the red one. The transparent cell counts in the total but not as off the
    // scale; leaving it out of the total would give 0.25.
    EXPECT_NEAR(matched.offScale, 0.2, 1e-12);

    scale.low = 200, scale.high = 100;
    // Black stays at t = 0, which now stands for 200.
    EXPECT_NEAR(MapBodies::colourScaleValues(r, scale, 0, 0, 5, 1, 5, 1).values[0], 200, 1e-9)
        << "low above high reverses the scale";

    MapRaster elevations;
    elevations.width = elevations.height = 1;
    elevations.values = {3};
    EXPECT_EQ(failureMessage([&] { MapBodies::colourScaleValues(elevations, scale, 0, 0, 1, 1, 1, 1); }),
              "A colour scale needs a colour image.");
}

TEST(ColourScale, FillingSpreadsOneCellPerPassThenSmooths) {
    const double nan = std::nan("");
    // On a 3 × 3 grid known only at one corner, three passes spread 10 through the known cells;
    // cell 1 is unmarked, so it never passes its value on, and cells 2 and 8 stay without data.
    std::vector<double> values(9, nan);
    std::vector<bool> known(9, false);
    values[0] = 10, known[0] = true;
    values[1] = 40; // unmarked but finite: kept through the passes, then smoothed
    // Values spread only to side neighbours: cell 0 reaches 3, then 4 and 6, then 5 and 7. Cells 2
    // and 8 would need a fourth pass.
    const auto v = MapBodies::fillOffScale(values, known, 3, 3);
    // A known cell is not smoothed, although its neighbour holds 40.
    EXPECT_EQ(v[0], 10);
    EXPECT_TRUE(std::isnan(v[2]) && std::isnan(v[8]));
    // This gives 16, yet cell 4 below still counts cell 1 as 40: smoothing reads the values from
    // before it began.
    EXPECT_NEAR(v[1], (10 + 40 + 10 + 10 + 10) / 5.0, 1e-9);
    EXPECT_NEAR(v[4], (10 + 40 + 5 * 10) / 7.0, 1e-9) << "smoothing reads every finite neighbour";
}
