#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/foundation/Json.h"
#include "core/maps/MapPreparation.h"
#include "core/maps/NoiseField.h"
#include "core/model/BuildFailure.h"

#include "Failure.h"
#include "MapFileFixtures.h"

using namespace TolvaCore;
using namespace TolvaCore::MapBodies;
using MapFileFixtures::Bytes;
using TolvaKernel::Vec2;

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

MapImport fileMap(const std::string& name, MapImport::Values values = {MapImport::Values::Grey{false}}) {
    return MapImport::make("Map", {MapImport::Source::File{name}}, std::move(values));
}

/// A grey picture whose pixel (x, y) is `grey(x, y)`.
template <class F>
Bytes greyPicture(int width, int height, F grey) {
    Bytes samples(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) samples[size_t(y) * size_t(width) + size_t(x)] = uint8_t(grey(x, y));
    return MapFileFixtures::png(width, height, 1, samples);
}

/// A float elevation file whose pixel (x, y) is `value(x, y)`.
template <class F>
Bytes elevations(int width, int height, F value) {
    std::vector<float> v(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) v[size_t(y) * size_t(width) + size_t(x)] = float(value(x, y));
    Bytes bytes(v.size() * sizeof(float));
    std::memcpy(bytes.data(), v.data(), bytes.size());
    return MapFileFixtures::tiffFile({width, height, 32, 1, 3}, bytes);
}

Bytes olinda() { return MapFileFixtures::readFile(std::string(QUARVEL_TEST_DATA) + "/maps/olinda_dem_utm25s.tif"); }

MapRaster grid(int width, int height, std::vector<double> values) {
    MapRaster r;
    r.width = width, r.height = height, r.values = std::move(values), r.isData = true;
    return r;
}

} // namespace

TEST(MapPreparation, RefusesSizesAndMissingFilesWithSentences) {
    const std::string size = "The width and the grid spacing must be more than 0.";
    struct Case {
        double width, spacing;
        std::optional<double> depth;
        std::string message;
    };
    // Sizes are refused before any attachment is looked at; values NaN and infinity slip past a
    // plain "≤ 0" test, so they are refused too.
    const Case cases[] = {
        {0, 0.25, {}, size},       {100, -1, {}, size},
        {missing, 0.25, {}, size}, {inf, 0.25, {}, size},
        {100, inf, {}, size},      {100, 0.25, {}, "The map file \u201chill.png\u201d is missing from the project."},
    };
    for (const Case& c : cases) {
        auto map = fileMap("hill.png");
        map.width = c.width, map.spacing = c.spacing;
        EXPECT_EQ(failureMessage([&] { prepare(map, {}); }), c.message) << c.width << " " << c.spacing;
    }
    auto contours = MapImport::make("C", {MapImport::Source::Contours{"lines.svg"}}, {});
    EXPECT_EQ(failureMessage([&] {
                  prepare(contours, {{"other.svg", {}}});
              }),
              "The map file \u201clines.svg\u201d is missing from the project.");
    // A width worked out from the real size and a scale must be a size too.
    auto scaled = fileMap("olinda.tif", {MapImport::Values::Data{}});
    scaled.scale = 1e-320;
    EXPECT_EQ(failureMessage([&] { prepare(scaled, {{"olinda.tif", olinda()}}); }), size);
    auto generated = MapImport::generated(7, 120);
    for (double depth : {0.0, missing, inf}) {
        generated.depth = depth;
        EXPECT_EQ(failureMessage([&] { prepare(generated, {}); }), size) << depth;
    }
}

TEST(MapPreparation, FailuresAreBuildFailures) {
    const Attachments files{{"ramp.png", greyPicture(8, 8, [](int x, int) { return x * 30; })},
                            {"flat.png", greyPicture(8, 8, [](int, int) { return 90; })},
                            {"seven.tif", elevations(4, 4, [](int, int) { return 7; })},
                            {"olinda.tif", olinda()},
                            {"bad.png", {1, 2, 3}}};
    auto flatHeight = fileMap("ramp.png");
    flatHeight.height = {MapImport::Height::Range{0}};
    auto exaggerated = fileMap("ramp.png");
    exaggerated.height = {MapImport::Height::Exaggeration{2}};
    auto scaleOnData =
        fileMap("olinda.tif", {MapImport::Values::Scale{{{MapImport::ColourScale::Ramp::Preset{"Jet"}}, 0, 1}}});
    auto noDataEverywhere = fileMap("seven.tif", {MapImport::Values::Data{}});
    noDataEverywhere.noDataValue = 7;
    struct Case {
        MapImport map;
        std::string message;
    };
    const Case cases[] = {
        {fileMap("bad.png"), MapFileFixtures::notAMapMessage},
        {fileMap("flat.png"), "All values are the same, so the relief is flat. Check the value mode or the legend."},
        {flatHeight, "The relief comes out flat at this height. Make it higher."},
        {exaggerated, "Exaggeration needs real heights and a real size (GeoTIFF, HGT or ASC). Use a height range."},
        {scaleOnData, "A colour scale needs a colour image."},
        {noDataEverywhere, "The map has no data in this area."},
    };
    for (const Case& c : cases) {
        try {
            prepare(c.map, files);
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const BuildFailure& failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
    }
}

TEST(MapPreparation, GridSizes) {
    struct Case {
        int columns, rows;
        bool unlimited;
        double width, depth, spacing;
        int nx, ny;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        // Never finer than the pixels: 0.05 is raised to 0.1.
        {1000, 500, false, 100, 50, 0.05, 1001, 501, {}},
        {0, 0, true, 400, 100, 0.1, 1999, 500, {"The grid was reduced to 1999 \u00d7 500 points (0.20 mm)."}},
        // 5001 / 5.001 comes out just below 1000 in doubles and is rounded down.
        {0, 0, true, 500, 500, 0.1, 999, 999, {"The grid was reduced to 999 \u00d7 999 points (0.50 mm)."}},
        {0, 0, true, 1, 1, 10, 2, 2, {}},
    };
    for (const Case& c : cases) {
        const auto g = gridSize(c.columns, c.rows, c.unlimited, c.width, c.depth, c.spacing);
        EXPECT_EQ(g.nx, c.nx) << c.width;
        EXPECT_EQ(g.ny, c.ny) << c.width;
        EXPECT_EQ(g.notes, c.notes) << c.width;
    }
}

TEST(MapPreparation, PictureGridFollowsItsPixelsAndPutsItsTopRowFar) {
    // Bright at the top row, dark at the bottom.
    const Attachments files{{"hill.png", greyPicture(1000, 500, [](int x, int y) { return 254 - y / 2 + x % 2; })}};
    auto map = fileMap("hill.png");
    map.spacing = 0.05;
    const Prepared p = prepare(map, files);
    EXPECT_EQ(p.field.nx, 1001);
    EXPECT_EQ(p.field.ny, 501);
    EXPECT_TRUE(p.notes.empty());
    EXPECT_FALSE(p.known);
    EXPECT_FALSE(p.realSize);
    EXPECT_NEAR(p.field.spacing.x, 0.1, 1e-12);
    EXPECT_NEAR(p.field.spacing.y, 0.1, 1e-12);
    EXPECT_LT(p.field(0, 0), 0.5);
    EXPECT_GT(p.field(0, 500), 9.5);
}

TEST(MapPreparation, OlindaElevationsKeepTheirRealSize) {
    const Attachments files{{"olinda.tif", olinda()}};
    auto map = fileMap("olinda.tif", {MapImport::Values::Data{}});
    const Prepared p = prepare(map, files);
    EXPECT_EQ(p.field.nx, 112);
    EXPECT_EQ(p.field.ny, 112);
    EXPECT_NEAR(p.field.spacing.x, 100.0 / 111, 1e-9);
    ASSERT_TRUE(p.realSize);
    EXPECT_NEAR(p.realSize->x, 9989.34, 0.01);
    EXPECT_NEAR(p.realSize->y, 9989.34, 0.01);
    EXPECT_GE(p.valueRange.first, -1);
    EXPECT_LE(p.valueRange.second, 88);
    EXPECT_NEAR(p.field.range().second, 10, 1e-9);

    map.scale = 100000;
    map.height = {MapImport::Height::Exaggeration{10}};
    const Prepared scaled = prepare(map, files);
    EXPECT_NEAR(scaled.field.size().x, 99.893, 0.001);
    // 1 : 100000, ten times: 0.1 mm a metre.
    EXPECT_NEAR(scaled.field.range().second, 0.1 * (scaled.valueRange.second - scaled.valueRange.first), 1e-9);

    // Everything at or below the floor counts as no data when the outline follows the data.
    map.floor = 10;
    map.shape = {MapImport::Outline::Data{}};
    const Prepared floored = prepare(map, files);
    ASSERT_TRUE(floored.known);
    const auto unknown = std::count(floored.known->begin(), floored.known->end(), false);
    EXPECT_GT(unknown, 0);
    EXPECT_LT(unknown, 112 * 112);
    EXPECT_EQ(floored.valueRange.first, 10);
}

TEST(MapPreparation, CropsTheWindowInEitherCornerOrder) {
    // Each pixel's value tells its column and row.
    const Attachments files{{"grid.tif", elevations(400, 200, [](int x, int y) { return x * 1000 + y * 10; })}};
    for (const auto& crop : {MapImport::Crop{{0.25, 0.5}, {0.75, 0}}, MapImport::Crop{{0.75, 0}, {0.25, 0.5}}}) {
        auto map = fileMap("grid.tif", {MapImport::Values::Data{}});
        map.crop = crop;
        map.width = 200;
        const Prepared p = prepare(map, files);
        EXPECT_EQ(p.field.nx, 201);
        EXPECT_EQ(p.field.ny, 101);
        // Columns 100…299 and rows 0…99, less than a column or row off at the window's edges.
        EXPECT_NEAR(p.valueRange.first, 100 * 1000, 4);
        EXPECT_NEAR(p.valueRange.second, 299 * 1000 + 99 * 10, 4);
    }
}

TEST(MapPreparation, NotesComeInTheirOrder) {
    // Wider than a picture is read, more points than a grid may have, and mostly grey, which is
    // on no part of the scale.
    const int w = 8200, h = 200;
    const uint8_t jet[4][3] = {{0, 0, 255}, {0, 255, 255}, {255, 255, 0}, {255, 0, 0}};
    Bytes samples(size_t(w) * h * 3, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 10)
            for (int k = 0; k < 3; ++k) samples[(size_t(y) * w + x) * 3 + k] = jet[(x / 10) % 4][k];
    const Attachments files{{"legend.png", MapFileFixtures::png(w, h, 3, samples)}};
    auto map =
        fileMap("legend.png", {MapImport::Values::Scale{{{MapImport::ColourScale::Ramp::Preset{"Jet"}}, 0, 100}}});
    map.spacing = 0.001;
    const Prepared p = prepare(map, files);
    ASSERT_EQ(p.notes.size(), 3u);
    EXPECT_EQ(p.notes[0], "The file is larger than 8192 pixels across and was read smaller.");
    EXPECT_TRUE(p.notes[1].starts_with("The grid was reduced to ")) << p.notes[1];
    EXPECT_EQ(p.notes[2], "Most colours are not on the scale. Check the legend line or pick a preset.");
    EXPECT_GT(p.unknownShare, 0.3);
    EXPECT_FALSE(p.known);
}

TEST(MapPreparation, AdjustmentsAndNoData) {
    // Values 2…5 across, on a 5 × 3 grid.
    const Attachments files{{"steps.tif", elevations(4, 2, [](int x, int) { return x + 2; })}};
    auto map = fileMap("steps.tif", {MapImport::Values::Data{}});
    map.width = 4;
    map.spacing = 1;
    map.invert = true;
    const Prepared inverted = prepare(map, files);
    EXPECT_EQ(inverted.valueRange, (std::pair{2.0, 5.0}));
    // 2 became 5: the left column is now the highest.
    EXPECT_NEAR(inverted.field(0, 0), 10, 1e-9);
    EXPECT_NEAR(inverted.field(4, 0), 0, 1e-9);

    map.invert = false;
    map.noDataValue = 2;
    map.clampTop = 4;
    const Prepared gaps = prepare(map, files);
    ASSERT_TRUE(gaps.known);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) EXPECT_EQ((*gaps.known)[size_t(j) * 5 + size_t(i)], i > 0);
    EXPECT_TRUE(std::isnan(gaps.field(0, 1)));
    EXPECT_EQ(gaps.valueRange.second, 4);
}

TEST(MapPreparation, GeneratedGridKeepsItsNearEdgeFirst) {
    // The generated grid's row 0 is its near edge, as its thumbnail shows it: the field is not
    // turned over like a picture.
    auto map = MapImport::generated(7, 20);
    map.spacing = 1;
    const Prepared p = prepare(map, {});
    const auto settings = std::get<MapImport::Source::Generated>(map.source.value).noise;
    const auto grid = NoiseField::make(settings).grid(21, 21, {20, 20});
    const double s = 2 / (p.valueRange.second - p.valueRange.first);
    for (int j : {0, 20})
        for (int i : {0, 7, 20})
            EXPECT_NEAR(p.field(i, j), s * (grid[size_t(j) * 21 + size_t(i)] - p.valueRange.first), 1e-9);
}

TEST(MapPreparation, RasterValueOfOneCell) {
    const MapRaster r = grid(3, 2, {0, 10, 20, 30, 40, missing});
    const MapRaster column = grid(1, 3, {1, 2, 3});
    struct Case {
        const MapRaster* raster;
        double x, y, cw, ch;
        double value;
    };
    const Case cases[] = {
        {&r, 0, 0, 1, 1, 0},          // a pixel's own value
        {&r, 0.5, 0.5, 1, 1, 20},     // bilinear between four pixels
        {&r, -5, -5, 1, 1, 0},        // clamped to the raster
        {&r, 1.5, 0.5, 1, 1, 10},     // a missing corner: the first finite one
        {&r, 0, 0, 3, 2, 20},         // the mean of the finite pixels
        {&r, 2, 1, 2, 2, missing},    // nothing finite
        {&column, 0, 0.5, 1, 1, 1.5}, // one pixel wide: never read beside it
        {&column, 0.7, 2.4, 0.8, 0.8, 3},
    };
    for (const Case& c : cases) {
        const double v = rasterValue(*c.raster, c.x, c.y, c.cw, c.ch);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v)) << c.x << " " << c.y;
        else
            EXPECT_NEAR(v, c.value, 1e-12) << c.x << " " << c.y;
    }
}

TEST(MapPreparation, SmoothingLeavesGapsAlone) {
    // Smoothing 0.4 reaches one cell with σ 0.3.
    const double w = std::exp(-1 / (2 * 0.09));
    const auto pulse = smoothed({0, 0, 1, 0, 0}, 5, 1, 0.4);
    EXPECT_NEAR(pulse[2], 1 / (1 + 2 * w), 1e-12);
    EXPECT_NEAR(pulse[1], w / (1 + 2 * w), 1e-12);
    EXPECT_EQ(pulse[0], 0);
    const auto gap = smoothed({missing, 1, 3}, 1, 3, 0.4);
    EXPECT_TRUE(std::isnan(gap[0]));
    EXPECT_NEAR(gap[1], (1 + 3 * w) / (1 + w), 1e-12);
    // A huge stored smoothing reaches across the whole grid and no farther.
    const auto wide = smoothed({0, 0, 9, 0, 0, 0, 0, 0, 0}, 3, 3, 1e12);
    for (double v : wide) EXPECT_NEAR(v, 1, 1e-9);
}

TEST(MapPreparation, LargeElevationFilesAreReadSmallerWithANote) {
    const Attachments files{{"wide.tif", elevations(9000, 4, [](int x, int) { return x / 100; })}};
    const Prepared p = prepare(fileMap("wide.tif", {MapImport::Values::Data{}}), files);
    EXPECT_EQ(p.notes, (std::vector<std::string>{"The file is larger than 8192 pixels across and was read smaller."}));
    EXPECT_EQ(p.valueRange, (std::pair{0.0, 89.0}));
}

TEST(MapPreparation, ContourGroundLeftBeforeItSettledIsNoted) {
    // A record the fuzzer found (two rings, on a map 505.5 mm wide at 0.25 mm, reduced to a
    // million points): it settles. Given heights below 0, its ground is left after a bounded
    // number of sweeps, and the map says so.
    const Bytes record = MapFileFixtures::readFile(std::string(QUARVEL_TEST_DATA) + "/maps/contours-505mm.json");
    MapImport map = fromJSON(parseJSON(std::string(record.begin(), record.end())), static_cast<MapImport*>(nullptr));
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='60'>"
                            "<circle cx='50' cy='30' r='25'/><circle cx='50' cy='30' r='10'/></svg>";
    const Attachments files{{"map.svg", {svg.begin(), svg.end()}}};
    const std::string reduced = "The grid was reduced to 999 \u00d7 999 points (0.51 mm).";
    EXPECT_EQ(prepare(map, files).notes, (std::vector<std::string>{reduced}));
    map.contourInterval = -1000;
    const Prepared deep = prepare(map, files);
    EXPECT_EQ(deep.notes,
              (std::vector<std::string>{
                  reduced, "The ground between the contour lines was left before it settled, so it may be uneven."}));
    EXPECT_EQ(deep.field.nx, 999);
}
