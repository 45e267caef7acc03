/*
 * Checks how the bytes of elevation grids and pictures become rasters: their size, values, colours
 * and place on the ground, with NaN where there is no data. Most tests decode a file built in
 * memory, either through the general entry point with an extension or through one format's own
 * reader. Damaged and oversized files must be refused with an exact sentence, and large pictures
 * must be averaged down to 8192 pixels across. The last test covers the cache that keeps decoded
 * rasters by name.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/maps/MapRaster.h"
#include "core/maps/MapRasterCache.h"

#include "Failure.h"
#include "MapFileFixtures.h"

using namespace TolvaCore;
using namespace MapFileFixtures;

namespace {

const std::string ascMessage = "This .asc file has no ncols/nrows header, or fewer values than it says.";

Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

// HGT is bare big-endian signed 16-bit samples with no header, so the side has to follow from the
// length: 1201 gives 2884802 bytes. Samples not set here are 0.
Bytes hgtBytes(int side) {
    Bytes b(size_t(side) * side * 2, 0);
    b[0] = 0x01, b[1] = 0x02; // 258 at the north-west corner
    b[2] = 0x80, b[3] = 0x00; // a void
    b[4] = 0xFF, b[5] = 0xFE; // -2
    return b;
}

} // namespace

TEST(MapRaster, HgtTilesAreReadAndPlacedByTheirName) {
    const auto tile = MapRaster::read(hgtBytes(1201), "HGT", "n45e006.hgt");
    EXPECT_EQ(tile.width, 1201);
    EXPECT_EQ(tile.height, 1201);
    EXPECT_TRUE(tile.isData);
    EXPECT_EQ(tile(0, 0), 258);
    EXPECT_TRUE(std::isnan(tile(1, 0)));
    EXPECT_EQ(tile(2, 0), -2);
    ASSERT_TRUE(tile.georef);
    // The name gives the south-west corner, 45 north and 6 east, while the origin is the
    // north-west one, a degree higher at 46. The 1201 samples include both edges, so there are
    // 1200 steps to the degree.
    EXPECT_EQ(tile.georef->origin, (TolvaKernel::Vec2{6, 46}));
    EXPECT_DOUBLE_EQ(tile.georef->pixel.x, 1.0 / 1200);
    EXPECT_TRUE(tile.georef->geographic);

    EXPECT_FALSE(MapRaster::hgt(hgtBytes(3), "tile.hgt").georef);
    // Folders before the name are ignored, and S and W count as negative: -10 + 1 gives -9.
    EXPECT_EQ(MapRaster::hgt(hgtBytes(3), "dem/S10W075.hgt").georef->origin, (TolvaKernel::Vec2{-75, -9}));
    // Two bytes short of a 1201 tile, a single sample, nothing at all and an odd length; a good
    // name does not help any of them.
    for (size_t size : {size_t(2884800), size_t(2), size_t(0), size_t(9)})
        EXPECT_EQ(failureMessage([&] { MapRaster::hgt(Bytes(size), "n45e006.hgt"); }),
                  "This .hgt file has an unexpected size.")
            << size;
}

TEST(MapRaster, AscGridsReadTheirHeader) {
    // Mixed case, a carriage return and a stray word among the numbers must all be accepted. The
    // "x" is skipped, so the third value is 3.
    const auto grid = MapRaster::read(text("NCOLS 3\nnrows 2\nxllcenter 6\r\nyllcorner 45\ncellsize 0.00083\n"
                                           "NODATA_value -9999\n1 2 x 3\n-9999 5 6 7 8\n"),
                                      "asc", "a.asc");
    EXPECT_EQ(grid.width, 3);
    EXPECT_EQ(grid.height, 2);
    ASSERT_EQ(grid.values.size(), 6u);
    EXPECT_EQ(grid(2, 0), 3);
    EXPECT_TRUE(std::isnan(grid(0, 1)));
    EXPECT_EQ(grid(2, 1), 6) << "values past ncols·nrows are ignored";
    // The header gives the lower edge, so the origin adds two rows of 0.00083 to reach the top.
    EXPECT_EQ(grid.georef->origin, (TolvaKernel::Vec2{6, 45 + 2 * 0.00083}));
    EXPECT_TRUE(grid.georef->geographic);

    // The same corner with a cell of 30 is not taken for degrees.
    const auto metres = MapRaster::asc(text("ncols 2\nnrows 2\nxllcorner 6\nyllcorner 45\ncellsize 30\n1 2 3 4"));
    EXPECT_FALSE(metres.georef->geographic);

    // One column, no ncols, one value too few, far too many columns, and a count that is not a
    // number.
    for (const char* bad : {"ncols 1\nnrows 2\n1 2", "nrows 2\n1 2 3 4", "ncols 2\nnrows 2\n1 2 3",
                            "ncols 2000000\nnrows 2\n1 2", "ncols nan\nnrows 2\n1 2 3 4"})
        EXPECT_EQ(failureMessage([&] { MapRaster::asc(text(bad)); }), ascMessage) << bad;
}

TEST(MapRaster, GeographicGroundSize) {
    const MapRaster::Georef g{{6, 0.5}, {1.0 / 3600, 1.0 / 3600}, true};
    // The size counts cells, not the gaps between samples: 3601 cells of 1/3600 degree are a
    // little over one degree, hence about 31 m more than a degree's length.
    EXPECT_NEAR(g.size(3601, 3601).y, 111351, 1);
    EXPECT_NEAR(MapRaster::Georef({{0, 0}, {30, 30}, false}).size(10, 4).x, 300, 1e-12);
}

TEST(MapRaster, GreyPngsKeepTheirSixteenBitBrightnessAndTransparencyHasNoData) {
    const auto grey = MapRaster::read(png(3, 1, 1, {0, 128, 255}), "png", "g.png");
    EXPECT_FALSE(grey.isData);
    EXPECT_NEAR(grey.values[0], 0, 1e-9);
    EXPECT_NEAR(grey.values[1], 0.50196, 1e-5);
    EXPECT_NEAR(grey.values[2], 1, 1e-9);

    const auto rgba = MapRaster::image(png(2, 1, 4, {255, 0, 0, 255, 0, 200, 0, 100}));
    ASSERT_TRUE(rgba.colors);
    // 0.2126 is the weight of red in the brightness. The second pixel, with alpha 100, has no
    // value but keeps its colour.
    EXPECT_NEAR(rgba.values[0], 0.2126, 1e-6);
    EXPECT_TRUE(std::isnan(rgba.values[1]));
    EXPECT_NEAR((*rgba.colors)[1].g, 200 / 255.0, 0.01) << "the colour stays";
    EXPECT_NEAR((*rgba.colors)[1].a, 100 / 255.0, 1e-6);

    const auto greyAlpha = MapRaster::image(png(2, 1, 2, {40, 255, 90, 0}));
    EXPECT_NEAR(greyAlpha.values[0], 40 / 255.0, 1e-9);
    EXPECT_TRUE(std::isnan(greyAlpha.values[1]));
    EXPECT_NEAR((*greyAlpha.colors)[1].r, 90 / 255.0, 1e-6);
}

TEST(MapRaster, JpegsReadGreyAndColour) {
    const auto grey = MapRaster::read(jpeg(16, 8, 1, Bytes(16 * 8, 128)), "jpg", "g.jpg");
    EXPECT_NEAR(grey.values[37], 128 / 255.0, 0.01);
    EXPECT_EQ((*grey.colors)[37].a, 1);
    Bytes red(16 * 8 * 3, 0);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
    const auto colour = MapRaster::image(jpeg(16, 8, 3, red));
    EXPECT_NEAR((*colour.colors)[5].r, 1, 0.02);
    EXPECT_NEAR(colour.values[5], 0.2126, 0.02);
    // Reduced by libjpeg while decoding, then averaged to the exact size.
    const auto large = MapRaster::image(jpeg(20000, 16, 1, Bytes(20000 * 16, 200)));
    // 20000 columns become 8192, and 16 rows scale to 6.55, cut to 6.
    EXPECT_EQ(large.width, 8192);
    EXPECT_EQ(large.height, 6);
    EXPECT_TRUE(large.downsampled);
    EXPECT_NEAR(large.values[100], 200 / 255.0, 0.01);
}

TEST(MapRaster, LargePicturesAreAveragedDownAsTheyAreRead) {
    // 200 megapixels, below the limit of 300, so this picture is reduced and not refused.
    const auto big = MapRaster::image(blankPng(20000, 10000));
    EXPECT_EQ(big.width, 8192);
    EXPECT_EQ(big.height, 4096);
    EXPECT_TRUE(big.downsampled);

    // Two columns, black and white, averaged into one grey: area averaging, not picking.
    const auto stripes = MapRaster::image(png(2, 1, 1, {0, 255}));
    EXPECT_FALSE(stripes.downsampled);
    Bytes wide(16384 * 2);
    // Odd columns are white, so each output pixel covers one black and one white column in both
    // rows. Averaging gives 0.5, where picking a pixel would give 0 or 1.
    for (size_t i = 0; i < wide.size(); i += 2) wide[i + 1] = 255;
    const auto halved = MapRaster::image(png(16384, 2, 1, wide));
    EXPECT_EQ(halved.width, 8192);
    EXPECT_EQ(halved.height, 1);
    EXPECT_NEAR(halved.values[100], 0.5, 0.01);
}

// Sizes refused from the header alone, a side over 100,000 pixels or over 300 megapixels, say so.
TEST(MapRaster, PicturesTooLargeToReadAreRefusedWithTheirSize) {
    const auto sentence = [](const std::string& size) {
        return "This picture is " + size +
               " pixels, too large to use; a map may have at most 100000 pixels on a side and 300000000 in all.";
    };
    // Headers claiming 200,000 × 1 and 60,000 × 60,000 pixels.
    auto wide = png(1, 1, 1, {0});
    // Bytes 16 to 19 hold the PNG width, high byte first: 0x00030D40 is 200000.
    wide[16] = 0, wide[17] = 0x03, wide[18] = 0x0D, wide[19] = 0x40;
    // The checksum covers 4 type bytes and 13 data bytes and is stored right after them, at byte
    // 29. It is renewed so that the size is the only thing wrong with the header.
    const uLong crc = crc32(0, wide.data() + 12, 17); // of the header chunk's type and data
    for (int k = 0; k < 4; ++k) wide[29 + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
    auto square = jpeg(16, 8, 1, Bytes(16 * 8, 0));
    // After the marker come a 2-byte length and a precision byte, so the height starts at k + 5
    // and the width at k + 7, high byte first.
    for (size_t k = 0; k + 9 < square.size(); ++k)
        if (square[k] == 0xFF && square[k + 1] == 0xC0) { // the frame's height and width
            square[k + 5] = square[k + 7] = 60000 >> 8;
            square[k + 6] = square[k + 8] = 60000 & 0xFF;
            break;
        }
    // The TIFF has both sides within 100000, but 20000 × 15001 is 300020000, just over the total.
    // Its single strip claims one byte, so the refusal must come from the directory alone.
    const struct {
        Bytes file;
        const char* extension;
        std::string message;
    } cases[] = {
        {wide, "png", sentence("200000 × 1")},
        {readFile(std::string(QUARVEL_TEST_DATA) + "/photo/header-60000-square.png"), "png", sentence("60000 × 60000")},
        {square, "jpg", sentence("60000 × 60000")},
        {handTiff({longs(256, {20000}), longs(257, {15001}), shorts(258, {8, 8, 8}), shorts(262, {2}), shorts(277, {3}),
                   longs(273, {8}), longs(279, {1})}),
         "tif", sentence("20000 × 15001")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureMessage([&] { MapRaster::read(c.file, c.extension, "big"); }), c.message) << c.message;
}

TEST(MapRaster, TiffPicturesAndOtherBytes) {
    Bytes rgb(4 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255;
    const auto picture = MapRaster::read(tiffFile({4, 3, 8, 3}, rgb), "TIF", "photo.tif");
    EXPECT_FALSE(picture.isData);
    ASSERT_TRUE(picture.colors);
    EXPECT_NEAR(picture.values[5], 0.2126, 1e-6);
    EXPECT_NEAR((*picture.colors)[5].r, 1, 1e-6);

    // The extension is empty, so the bytes alone decide. Correct PNG or JPEG opening bytes are not
    // enough when nothing readable follows.
    for (const Bytes& bad : {Bytes{}, text("GIF89a"), text("\x89PNG\r\n\x1a\nbroken"), Bytes{0xFF, 0xD8, 0xFF, 0xE0}})
        EXPECT_EQ(failureMessage([&] { MapRaster::read(bad, "", "x"); }), notAMapMessage);
    // Strips of tens of bytes claiming RGB pictures: damaged, not pictures of zeros.
    for (const char* name : {"lzw-61-bytes-claiming-4120x18761.tif", "packbits-100-bytes-claiming-17000x17000.tif",
                             "packbits-100-bytes-claiming-8000x8000.tif"}) {
        const auto claiming = readFile(std::string(QUARVEL_TEST_DATA) + "/photo/" + name);
        EXPECT_EQ(failureMessage([&] { MapRaster::read(claiming, "tif", name); }), notAMapMessage) << name;
    }
}

TEST(MapRasterCache, DecodesAgainForOtherBytesAndKeepsEight) {
    MapRasterCache cache;
    // This raster is held while the cache replaces its entry, and must still read 258 afterwards.
    const auto first = cache.raster("dem/N45E006.hgt", hgtBytes(3));
    auto changed = hgtBytes(3);
    // The first sample becomes 0x0109, which is 265. The name is unchanged, so only a comparison
    // of the contents can show that the old raster is out of date.
    changed[1] = 9;
    EXPECT_EQ((*cache.raster("dem/N45E006.hgt", changed))(0, 0), 265);
    EXPECT_EQ((*first)(0, 0), 258);
    EXPECT_EQ(failureMessage([&] { cache.raster("bad.hgt", Bytes(3)); }), "This .hgt file has an unexpected size.");
    // Counting from k + 2 shows that one entry was there before: the changed bytes replaced the
    // first raster, and the refused file left nothing behind. From tile 6 on the count stays at 8.
    for (int k = 0; k < 9; ++k) {
        cache.raster("tile" + std::to_string(k) + ".hgt", hgtBytes(3));
        EXPECT_EQ(cache.count(), std::min(k + 2, 8)) << "after tile " << k;
    }
}
