/*
 * Checks the two pictures made from a map import: a small RGBA thumbnail and a 16-bit grey PNG of
 * the prepared heights. Source files are built in memory and passed as attachments, which the map
 * refers to by name. The PNG is decoded again through MapRaster, so its heights can be compared as
 * values from 0 to 1. A source that cannot be read gives an empty thumbnail, while the PNG fails
 * with a sentence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/maps/MapPreviews.h"

#include "Failure.h"
#include "MapFileFixtures.h"

using namespace TolvaCore;
using namespace TolvaCore::MapBodies;

namespace {

MapImport fileMap(const std::string& name) {
    return MapImport::make("Map", {MapImport::Source::File{name}}, {MapImport::Values::Grey{false}});
}

// The grey values count through the whole picture and start over after 255, whatever the row: at
// width 100, row 1 begins with 100 and row 2 with 200.
MapFileFixtures::Bytes ramp(int width, int height) {
    MapFileFixtures::Bytes samples(size_t(width) * size_t(height));
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = uint8_t(k % 256);
    return MapFileFixtures::png(width, height, 1, samples);
}

} // namespace

TEST(MapPreviews, ThumbnailSizes) {
    const Attachments files{{"small.png", ramp(100, 40)}, {"wide.png", MapFileFixtures::blankPng(4000, 1000)}};
    struct Case {
        MapImport map;
        int width, height, sourceWidth, sourceHeight;
    };
    // 100 wide and 20 deep at 256 pixels gives 51.2 rows, cut to 51. A generated map has no file
    // behind it, so its source size is the thumbnail's own.
    auto generated = MapImport::generated(5, 100);
    generated.depth = 20;
    const Case cases[] = {
        // Never larger than the raster.
        {fileMap("small.png"), 100, 40, 100, 40},
        {fileMap("wide.png"), 256, 64, 4000, 1000},
        {generated, 256, 51, 256, 51},
        {MapImport::generated(5, 100), 256, 256, 256, 256},
    };
    for (const Case& c : cases) {
        const auto t = thumbnail(c.map, files, 256);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        EXPECT_EQ(t->sourceWidth, c.sourceWidth);
        EXPECT_EQ(t->sourceHeight, c.sourceHeight);
        EXPECT_EQ(t->rgba.size(), size_t(c.width) * size_t(c.height) * 4);
    }
}

TEST(MapPreviews, ThumbnailColours) {
    // Elevations: the lowest black, the highest white, no data transparent.
    const std::string asc = "ncols 3\nnrows 2\nNODATA_value -9999\n0 5 10\n-9999 10 0\n";
    const Attachments files{{"dem.asc", {asc.begin(), asc.end()}},
                            {"lines.svg", {'<', 's', 'v', 'g', '>', '<', '/', 's', 'v', 'g', '>'}}};
    const auto t = thumbnail(fileMap("dem.asc"), files, 256);
    ASSERT_TRUE(t);
    // 5 lies halfway between 0 and 10, and 127.5 rounds to 128. The -9999 cell has alpha 0 and
    // stays out of the range; otherwise 0 would not be black.
    EXPECT_EQ(t->rgba, (std::vector<uint8_t>{0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255,
                                             0, 0, 0, 0,   255, 255, 255, 255, 0,   0,   0,   255}));
    // Sources that cannot be read give no picture.
    EXPECT_FALSE(thumbnail(fileMap("gone.png"), files, 256));
    // This SVG is present but draws no line, which also gives no picture.
    EXPECT_FALSE(thumbnail(MapImport::make("C", {MapImport::Source::Contours{"lines.svg"}}, {}), files, 256));
    EXPECT_FALSE(thumbnail(MapImport::make("C", {MapImport::Source::Contours{"gone.svg"}}, {}), files, 256));
}

TEST(MapPreviews, GeneratedThumbnailAndPngAgreeOnTheFarEdge) {
    auto map = MapImport::generated(9, 40);
    // 255 steps across 40 give 256 points, one for each thumbnail pixel, so the two pictures can
    // be compared without resampling.
    map.spacing = 40.0 / 255;
    const auto t = thumbnail(map, {}, 256);
    ASSERT_TRUE(t);
    const auto bytes = png(map, {});
    const auto picture = MapRaster::image(bytes);
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 256);
    // Both show the landscape's heights (0…1) with its far edge at the top; turned over, they
    // would differ.
    double same = 0, turned = 0;
    // Sets the PNG's top row against the thumbnail's first row, then against its last (255). The
    // second sum has to be large, or the first would prove nothing about which edge is on top.
    for (int j = 0; j < 256; ++j) {
        same += std::fabs(t->rgba[size_t(j) * 4] / 255.0 - picture(j, 0));
        turned += std::fabs(t->rgba[(size_t(255) * 256 + size_t(j)) * 4] / 255.0 - picture(j, 0));
    }
    EXPECT_LT(same / 256, 0.01);
    EXPECT_GT(turned / 256, 0.05);
}

TEST(MapPreviews, PngHoldsThePreparedHeights) {
    // Dark at the bottom row, bright at the top.
    MapFileFixtures::Bytes samples;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) samples.push_back(uint8_t(250 - 100 * y));
    const Attachments files{{"hill.png", MapFileFixtures::png(4, 3, 1, samples)}};
    auto map = fileMap("hill.png");
    map.width = 4;
    const auto bytes = png(map, files);
    // IHDR: 16 bits, grey.
    ASSERT_GT(bytes.size(), 26u);
    // The header's data begins at byte 16, after the signature, chunk length and chunk type. Width
    // and height take 8 bytes, which puts the bit depth at 24 and the colour type at 25.
    EXPECT_EQ(bytes[24], 16);
    EXPECT_EQ(bytes[25], 0);
    const auto picture = MapRaster::image(bytes);
    // Points stand at both ends of each side, so 4 × 3 pixels give 5 × 4 points.
    EXPECT_EQ(picture.width, 5);
    EXPECT_EQ(picture.height, 4);
    EXPECT_EQ(*std::max_element(picture.values.begin(), picture.values.end()), 1);
    // Heights are stretched to the full range: the top row's 250 becomes 1 and the bottom row's 50
    // becomes 0.
    EXPECT_EQ(picture(0, 0), 1);
    EXPECT_EQ(picture(0, 3), 0);
    EXPECT_EQ(failureMessage([&] { png(fileMap("gone.png"), files); }),
              "The map file \u201cgone.png\u201d is missing from the project.");
}
