/*
 * Builds TIFF elevation files in memory, a few read from the test data folder, and checks what
 * MapRaster makes of them. Files come from two sources: tiffFile() writes regular ones from a
 * TiffSpec, while handTiff() lays out a directory entry by entry, for headers and strip tables
 * that a regular writer would not produce. The tests then compare samples exactly, with NaN
 * standing for no data, or compare the refusal sentence that failureMessage() returns. Most call
 * MapRaster::tiff directly, because MapRaster::read can replace its sentence with the general one.
 * Grids longer than 8192 on a side are expected back averaged down.
 */
#include <gtest/gtest.h>

#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/maps/MapRaster.h"
#include "core/maps/MapRasterInternal.h"
#include "kernel/core/Parallel.h"

#include "Failure.h"
#include "MapFileFixtures.h"

using namespace TolvaCore;
using namespace MapFileFixtures;

namespace {

// The one sentence expected for several causes: more than one sample per pixel, a compression,
// predictor or bit depth that is not supported. The refusal test compares it word for word.
const std::string singleBand =
    "This TIFF is not single-band elevation data that can be read (try a PNG or an .asc export).";

// Copies the samples in the host's byte order. Tests of big-endian files pass the same host-order
// bytes and set the flag in the spec, so the swap belongs to the writer of the file.
template <class T>
Bytes raw(const std::vector<T>& v) {
    Bytes b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// Values run from -1000 to 999 and the first 2000 are all different, as 37 and 2000 share no
// factor: sample 0 is -1000, sample 1 is -963, sample 55 is 2035 % 2000 - 1000 = -965. A sample
// read from the wrong place therefore shows, and none comes near the no-data values -9999 and
// -32768.
std::vector<int16_t> ramp(int n) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = int16_t(i * 37 % 2000 - 1000);
    return v;
}

/// A hand-built 16-bit strip TIFF of these samples (little-endian) with extra entries.
Bytes strip16(int width, int height, const std::vector<int16_t>& samples, std::vector<TiffEntry> extra) {
    const Bytes data = raw(samples);
    // Width, height, 16 bits, signed samples and the strip's byte count. Compression and rows per
    // strip are left out, so the TIFF defaults hold: no compression, and all rows in one strip.
    std::vector<TiffEntry> e{longs(256, {uint32_t(width)}), longs(257, {uint32_t(height)}), shorts(258, {16}),
                             shorts(339, {2}), longs(279, {uint32_t(data.size())})};
    e.insert(e.end(), extra.begin(), extra.end());
    // The strip lies after the directory and its values: find where by building once.
    const size_t at = handTiff(e).size() + 12;
    e.push_back(longs(273, {uint32_t(at)}));
    return handTiff(e, data);
}

} // namespace

TEST(MapTiff, ReadsTheOlindaElevationModel) {
    const auto dem = MapRaster::read(readFile(std::string(QUARVEL_TEST_DATA) + "/maps/olinda_dem_utm25s.tif"), "tif",
                                     "olinda_dem_utm25s.tif");
    ASSERT_EQ(dem.width, 111);
    ASSERT_EQ(dem.height, 111);
    EXPECT_TRUE(dem.isData);
    double lo = 1e9, hi = -1e9;
    for (double v : dem.values) {
        // This check has to come before the min and max: a NaN compares false with everything, so
        // std::min and std::max would pass over it and the range below would still look right.
        ASSERT_FALSE(std::isnan(v));
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 88);
    EXPECT_EQ(dem.values[0], 38);
    // Stops the test here when there is no georeference, as the lines below dereference it.
    ASSERT_TRUE(dem.georef);
    EXPECT_NEAR(dem.georef->origin.x, 288776.25, 0.01);
    EXPECT_NEAR(dem.georef->origin.y, 9120760.75, 0.01);
    EXPECT_NEAR(dem.georef->pixel.x, 89.994, 0.001);
    // The coordinates are UTM metres, so they must not be taken for degrees.
    EXPECT_FALSE(dem.georef->geographic);
}

TEST(MapTiff, AReadingCancelledStopsAtItsRows) {
    const int side = 64;
    const Bytes grid = strip16(side, side, ramp(side * side), {});
    TolvaKernel::Cancellation stop;
    // Cancelled before the read starts, so the first look at the cancellation must throw.
    // Cancelled has to come out of read() as itself and not be turned into a refusal sentence.
    stop.cancel();
    // Holds a pointer to stop, so it must be declared after it: locals are destroyed in reverse
    // order, and the scope then ends while its target still exists.
    const TolvaKernel::CancellationScope scope(&stop);
    EXPECT_THROW(MapRaster::read(grid, "tif", "grid.tif"), TolvaKernel::Cancelled);
}

TEST(MapTiff, CompressionsLayoutsAndPredictorsGiveTheSameValues) {
    // Neither side divides evenly, so the last strip or tile is a partial one. 29 rows make seven
    // strips of 4 and one of 1; tiles of 16 make a 3 by 2 grid whose last column uses 37 - 32 = 5
    // samples and whose last row uses 29 - 16 = 13.
    const int w = 37, h = 29;
    const auto samples = ramp(w * h);
    struct Case {
        const char* name;
        TiffSpec spec;
    };
    // The numbers of a spec are, in order: width, height, bits, samples per pixel, sample format
    // (1 unsigned, 2 signed, 3 float), compression, predictor, rows per strip, tile side,
    // big-endian, and the no-data text.
    const Case cases[] = {
        {"plain", {w, h, 16, 1, 2}},
        {"LZW strips of 4 rows", {w, h, 16, 1, 2, COMPRESSION_LZW, 1, 4}},
        {"LZW, predictor, big-endian", {w, h, 16, 1, 2, COMPRESSION_LZW, 2, 5, 0, true}},
        {"Deflate, predictor", {w, h, 16, 1, 2, COMPRESSION_ADOBE_DEFLATE, 2, 7}},
        {"Deflate tiles of 16", {w, h, 16, 1, 2, COMPRESSION_ADOBE_DEFLATE, 1, 0, 16}},
        {"LZW tiles, predictor, big-endian", {w, h, 16, 1, 2, COMPRESSION_LZW, 2, 0, 16, true}},
    };
    for (const auto& c : cases) {
        const auto r = MapRaster::tiff(tiffFile(c.spec, raw(samples)));
        ASSERT_EQ(r.values.size(), samples.size()) << c.name;
        for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(r.values[i], samples[i]) << c.name << " sample " << i;
    }
    // All four are exact in binary, so the doubles can be compared for equality after the widening
    // from float.
    const std::vector<float> floats{1.5f, -2.25f, 1e6f, 0};
    const auto f = MapRaster::tiff(tiffFile({2, 2, 32, 1, 3, COMPRESSION_LZW, 1}, raw(floats)));
    EXPECT_EQ(f.values, (std::vector<double>{1.5, -2.25, 1e6, 0}));
    // 128 and 255 tell unsigned from signed bytes: read as signed they would come out as -128 and
    // -1.
    const auto u8 = MapRaster::tiff(tiffFile({3, 1, 8, 1, 1}, Bytes{0, 128, 255}));
    EXPECT_EQ(u8.values, (std::vector<double>{0, 128, 255}));
}

TEST(MapTiff, PredictorWrapsAtTheSampleWidth) {
    // Unsigned 16-bit big-endian: 65535 then 1 is stored as 65535, 2 (1 - 65535 wrapped).
    const std::vector<uint16_t> samples{65535, 1, 0, 65534};
    const auto r = MapRaster::tiff(tiffFile({4, 1, 16, 1, 1, COMPRESSION_ADOBE_DEFLATE, 2, 0, 0, true}, raw(samples)));
    EXPECT_EQ(r.values, (std::vector<double>{65535, 1, 0, 65534}));
}

TEST(MapTiff, NoDataTextAndVoidsBecomeNaN) {
    // The no-data text " -9999\t" must be read despite the blanks around it. -32768 counts as a
    // void although the file does not name it, and -9998 shows that the match is exact and not a
    // threshold.
    const std::vector<int16_t> samples{-9999, -32768, 12, -9998};
    const auto r = MapRaster::tiff(tiffFile({4, 1, 16, 1, 2, 1, 1, 0, 0, false, " -9999\t"}, raw(samples)));
    EXPECT_TRUE(std::isnan(r.values[0]));
    EXPECT_TRUE(std::isnan(r.values[1]));
    EXPECT_EQ(r.values[2], 12);
    EXPECT_EQ(r.values[3], -9998);
}

TEST(MapTiff, GeoreferenceFromTiePointAndScale) {
    const auto samples = ramp(4);
    struct Case {
        const char* name;
        // scale holds the ground size of a pixel in x, y and z. tie holds six numbers: pixel
        // column, row and depth, then the ground x, y and z of that point.
        std::vector<double> scale, tie;
        // The first four numbers are the header of the GeoTIFF key directory, the last of them the
        // number of keys. Then comes one key: 1024 is the model type, 0 says its value is held in
        // place, 1 is the count, and the last number is the value, 1 for projected or 2 for
        // geographic.
        std::vector<uint16_t> keys;
        bool geographic;
    };
    const Case cases[] = {
        {"degrees guessed", {1.0 / 3600, 1.0 / 3600, 0}, {0, 0, 0, 6, 46, 0}, {}, true},
        {"metres guessed", {30, 30, 0}, {0, 0, 0, 500000, 5000000, 0}, {}, false},
        {"model type 2 wins", {30, 30, 0}, {0, 0, 0, 500000, 5000000, 0}, {1, 1, 0, 1, 1024, 0, 1, 2}, true},
        {"model type 1 wins", {1.0 / 3600, 1.0 / 3600, 0}, {0, 0, 0, 6, 46, 0}, {1, 1, 0, 1, 1024, 0, 1, 1}, false},
    };
    for (const auto& c : cases) {
        std::vector<TiffEntry> extra{doubles(33550, c.scale), doubles(33922, c.tie)};
        // Without keys the entry is left out altogether, so the reader has to tell degrees from
        // metres by the numbers themselves.
        if (!c.keys.empty()) extra.push_back(shorts(34735, c.keys));
        const auto r = MapRaster::tiff(strip16(2, 2, samples, extra));
        ASSERT_TRUE(r.georef) << c.name;
        EXPECT_EQ(r.georef->geographic, c.geographic) << c.name;
        // Every tie point in the table sits at pixel (0, 0), so its ground x and y are the origin
        // unchanged.
        EXPECT_EQ(r.georef->origin, (TolvaKernel::Vec2{c.tie[3], c.tie[4]})) << c.name;
    }
    // A tie point at pixel (1, 2) moves the corner back.
    const auto shifted =
        MapRaster::tiff(strip16(2, 2, samples, {doubles(33550, {10, 5, 0}), doubles(33922, {1, 2, 0, 100, 200, 0})}));
    // One pixel back in x is 100 - 1 * 10 = 90. Rows run downwards while y grows upwards, so two
    // rows back up is 200 + 2 * 5 = 210.
    EXPECT_EQ(shifted.georef->origin, (TolvaKernel::Vec2{90, 210}));
    // No scale and no tie point gives a raster without a georeference, not a refusal.
    EXPECT_FALSE(MapRaster::tiff(strip16(2, 2, samples, {})).georef);
}

TEST(MapTiff, RefusalsAndTheirSentences) {
    // The directory names no strips at all, so the size must be refused from the header alone.
    auto huge = handTiff({longs(256, {100001}), longs(257, {10}), shorts(258, {16})});
    const std::string big = "This TIFF is 100001 \u00d7 10 pixels, too large to read. Crop it first.";
    EXPECT_EQ(failureMessage([&] { MapRaster::tiff(huge); }), big);
    EXPECT_EQ(failureMessage([&] { MapRaster::read(huge, "tiff", "big.tiff"); }), notAMapMessage)
        << "through read the picture reader has the last word";
    // The image is only 10 pixels a side, so it is the tile width of 200000 that is refused,
    // though the sentence gives the size of the image.
    EXPECT_EQ(failureMessage([&] {
                  MapRaster::tiff(handTiff(
                      {longs(256, {10}), longs(257, {10}), shorts(258, {16}), longs(322, {200000}), longs(323, {16})}));
              }),
              "This TIFF is 10 \u00d7 10 pixels, too large to read. Crop it first.")
        << "a tile is decoded whole, so its side is held to the image limit";

    Bytes rgb(2 * 2 * 3, 200);
    EXPECT_EQ(failureMessage([&] { MapRaster::tiff(tiffFile({2, 2, 8, 3}, rgb)); }), singleBand);
    // Each entry alone must cause the refusal: compression 7, predictor 3, 12 bits a sample, two
    // samples a pixel. For the 12 bits the list holds tag 258 twice, first 16 and then 12. The
    // files carry no strips, so the answer rests on the tags.
    for (const auto& e : {shorts(259, {7}), shorts(317, {3}), shorts(258, {12}), shorts(277, {2})}) {
        std::vector<TiffEntry> entries{longs(256, {2}), longs(257, {2}), shorts(258, {16}), e};
        EXPECT_EQ(failureMessage([&] { MapRaster::tiff(handTiff(entries)); }), singleBand) << e.tag;
    }
    // In order: no TIFF version number, version 43 (BigTIFF) where 42 is expected, a directory
    // without a width, a width of zero, and a tile width of zero, which cannot be used to count
    // tiles.
    for (const Bytes& bad :
         {Bytes(8, 'I'), Bytes{'I', 'I', 43, 0, 8, 0, 0, 0, 0}, handTiff({longs(257, {3})}),
          handTiff({longs(256, {0}), longs(257, {3})}),
          handTiff({longs(256, {3}), longs(257, {3}), shorts(258, {16}), longs(322, {0}), longs(323, {16})})})
        EXPECT_EQ(failureMessage([&] { MapRaster::tiff(bad); }), notAMapMessage);
}

TEST(MapTiff, DamagedStripsKeepWhatTheyHave) {
    auto file = strip16(3, 2, {1, 2, 3, 4, 5, 6}, {});
    file.resize(file.size() - 3); // the strip runs past the end: the last samples are missing
    const auto r = MapRaster::tiff(file);
    EXPECT_EQ(r.values[0], 1);
    EXPECT_EQ(r.values[3], 4);
    // Nine of the twelve bytes are left: four whole samples and one byte of the fifth. Half a
    // sample counts as missing and is not made into a value.
    EXPECT_TRUE(std::isnan(r.values[4]));
    EXPECT_TRUE(std::isnan(r.values[5]));
}

namespace {

// A lone strip cut short: the file's StripByteCounts lowered by `cut` bytes.
Bytes cutStrip(Bytes file, uint32_t cut) {
    const bool little = file[0] == 'I';
    // Reads a number of `width` bytes in the file's own byte order. Byte k is shifted by 8k bits
    // when little-endian and by 8 * (width - 1 - k) when big-endian, so the big-endian bytes 0x01
    // 0x2C give 256 + 44 = 300.
    const auto number = [&](size_t at, int width) {
        uint32_t v = 0;
        for (int k = 0; k < width; ++k) v |= uint32_t(file[at + size_t(k)]) << (8 * (little ? k : width - 1 - k));
        return v;
    };
    // Bytes 4 to 7 of the header hold the offset of the directory. It opens with a 2-byte count of
    // entries, and entries of 12 bytes follow: tag at 0, type at 2, count of values at 4, value at
    // 8.
    const size_t directory = number(4, 4);
    for (size_t e = directory + 2; e < directory + 2 + 12 * number(directory, 2); e += 12) {
        if (number(e, 2) != 279) continue;
        // Type 4 is a 4-byte long; anything else is taken as a 2-byte short.
        const int width = number(e + 2, 2) == 4 ? 4 : 2;
        // The value field holds the byte count itself just because there is a single strip. With
        // more strips than fit, it would hold an offset to a table. The cut must not exceed the
        // count, as the subtraction is unsigned and would wrap.
        const uint32_t count = number(e + 8, width) - cut;
        // Written back in the same width and byte order. The strip's bytes stay in the file, and
        // the reader is merely told of fewer.
        for (int k = 0; k < width; ++k) file[e + 8 + size_t(k)] = uint8_t(count >> (8 * (little ? k : width - 1 - k)));
    }
    return file;
}

} // namespace

// A row cut short by damage keeps the heights of the samples that arrived, never the differences
// that horizontal prediction stored, at every sample width and compression; whole files read as
// before.
TEST(MapTiff, ARowCutShortKeepsHeightsNotDifferences) {
    // The file found: 300 × 4 samples of 1000 + x + 10y, its one LZW strip cut by 8 bytes. Read,
    // 174 samples of its last row were 1.
    const auto found =
        MapRaster::tiff(readFile(std::string(QUARVEL_TEST_DATA) + "/maps/lzw-predictor-strip-cut-300x4.tif"));
    ASSERT_EQ(found.width, 300);
    int kept = 0;
    for (int y = 0; y < found.height; ++y)
        for (int x = 0; x < found.width; ++x)
            if (std::isfinite(found(x, y))) {
                // Three wholly different outcomes are told apart here: NaN is skipped, a height
                // passes, and a bare difference such as 1 fails against a value of 1000 or more.
                ASSERT_EQ(found(x, y), 1000 + x + 10 * y) << x << ", " << y;
                ++kept;
            }
    // The first three rows hold 900 samples and the file 1200, so these bounds say that the last
    // row arrived in part: some of it was kept and some is missing.
    EXPECT_GT(kept, 900);
    EXPECT_LT(kept, 1200);

    // Eight bytes off its end end the stream within the last row.
    const int w = 300, h = 4;
    const uint32_t cut = 8;
    struct Case {
        const char* name;
        TiffSpec spec;
        // Gives the height at a sample, both to write the file and to check the read. Each value
        // must be exact in its sample type, since the comparison is exact: the float case peaks at
        // 1200.5 + 0.25 * 96 + 3 = 1227.5, and the signed case goes down to -500 - 3 = -503.
        double (*height)(int x, int y);
    } cases[] = {
        {"8-bit LZW",
         {w, h, 8, 1, 1, COMPRESSION_LZW, 2},
         [](int x, int y) { return double((x * x / 50 + 13 * y) & 0xFF); }},
        {"16-bit LZW", {w, h, 16, 1, 1, COMPRESSION_LZW, 2}, [](int x, int y) { return 1000.0 + x + 10 * y; }},
        {"16-bit signed DEFLATE, big-endian",
         {w, h, 16, 1, 2, COMPRESSION_ADOBE_DEFLATE, 2, 0, 0, true},
         [](int x, int y) { return -500.0 + 3 * x - y; }},
        {"32-bit LZW", {w, h, 32, 1, 1, COMPRESSION_LZW, 2}, [](int x, int y) { return 100000.0 + 3 * x + y; }},
        {"32-bit float DEFLATE",
         {w, h, 32, 1, 3, COMPRESSION_ADOBE_DEFLATE, 2},
         [](int x, int y) { return 1200.5 + 0.25 * (x * x % 97) + y; }},
    };
    for (const Case& c : cases) {
        const int size = c.spec.bits / 8;
        Bytes samples(size_t(w) * h * size_t(size));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double v = c.height(x, y);
                uint8_t* at = samples.data() + (size_t(y) * w + size_t(x)) * size_t(size);
                if (c.spec.format == 3) {
                    const float f = float(v);
                    std::memcpy(at, &f, 4);
                } else {
                    const int64_t n = int64_t(v);
                    // Copies the low bytes of the 64-bit number, which in two's complement are the
                    // sample itself: -500 ends in 0xFE0C, so a 16-bit sample gets the bytes 0C FE.
                    std::memcpy(at, &n, size_t(size)); // the host is little-endian
                }
            }
        const Bytes file = tiffFile(c.spec, samples);
        // The whole file is read first, with the same expected heights, so a failure with the cut
        // file alone points at the handling of the damage.
        for (const bool damaged : {false, true}) {
            const auto r = MapRaster::tiff(damaged ? cutStrip(file, cut) : file);
            int arrived = 0, missing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!std::isfinite(r(x, y))) {
                        ++missing;
                        continue;
                    }
                    ASSERT_EQ(r(x, y), c.height(x, y)) << c.name << (damaged ? ", cut" : "") << ": " << x << ", " << y;
                    // The first sample of the cut row arrived, and so did one at least after it.
                    arrived += y == h - 1;
                }
            if (damaged) {
                EXPECT_GT(missing, 0) << c.name;
                // More than one is needed because the first sample of a row is stored as itself
                // under prediction. Only a later sample shows that the differences were added up.
                EXPECT_GT(arrived, 1) << c.name << ": the cut row must arrive in part";
            } else {
                EXPECT_EQ(missing, 0) << c.name;
            }
        }
    }
}

TEST(MapTiff, StripsSharingOneLongStreamDecodeOnlyTheirOwnSize) {
    // One LZW stream of 1 MB, used by 10,000 strips of one 2-byte row each.
    const std::vector<uint16_t> long1(512 * 1024, 7);
    const Bytes lzwFile = tiffFile({1024, 512, 16, 1, 1, COMPRESSION_LZW}, raw(long1));
    const auto whole = MapRaster::tiff(lzwFile);
    ASSERT_EQ(whole.values.back(), 7);

    // The decoders stop at the limit they are given.
    Bytes zipped(compressBound(1 << 20));
    uLongf zippedSize = zipped.size();
    const Bytes zeros(1 << 20, 0);
    ASSERT_EQ(compress(zipped.data(), &zippedSize, zeros.data(), zeros.size()), Z_OK);
    // The limit is an upper bound and not a size to fill: 100 stops the output at 100 bytes, while
    // 2 MB returns the 1 MB there is, without padding.
    EXPECT_EQ(tiffDeflateDecode(zipped.data(), zippedSize, 100).size(), 100u);
    EXPECT_EQ(tiffDeflateDecode(zipped.data(), zippedSize, 2 << 20).size(), size_t(1) << 20);
    // A zlib stream states its method in its first byte, and zero is not a valid one, so decoding
    // fails at once.
    EXPECT_TRUE(tiffDeflateDecode(zeros.data(), 64, 100).empty()) << "damaged data gives nothing";

    // 10,000 strip entries all pointing at that stream (libtiff writes a lone strip's data right
    // after the 8-byte header).
    const uint32_t strips = 10000, streamAt = 8, streamSize = uint32_t(lzwFile.size() - 8);
    // Runs to the end of the file, so it also takes in whatever follows the strip. That does not
    // matter here, as each strip needs just the first 2 bytes decoded.
    const Bytes stream(lzwFile.begin() + streamAt, lzwFile.begin() + streamAt + streamSize);
    EXPECT_EQ(tiffLzwDecode(stream.data(), stream.size(), 10).size(), 10u);
    std::vector<TiffEntry> e{longs(256, {1}),   longs(257, {strips}),
                             shorts(258, {16}), shorts(259, {5}),
                             longs(278, {1}),   longs(279, std::vector<uint32_t>(strips, streamSize))};
    // 12 bytes for the offset entry to come, and 4 for each of its offsets, as 10,000 longs do not
    // fit in the entry and are stored apart. Decoding the whole stream for every strip would come
    // to about 10 GB.
    const size_t at = handTiff(e).size() + 12 + strips * 4;
    e.push_back(longs(273, std::vector<uint32_t>(strips, uint32_t(at))));
    const auto shared = MapRaster::tiff(handTiff(e, stream));
    ASSERT_EQ(shared.values.size(), size_t(MapRaster::largest)) << "read at most that long";
    // A mean of sevens is 7, so the averaging from 10,000 rows down leaves the value unchanged and
    // any other number is a decoding error.
    for (double v : shared.values) ASSERT_EQ(v, 7);
}

TEST(MapTiff, HeadersClaimingMoreThanTheirDataHoldAreRefusedBeforeAllocating) {
    // Files of under 200 bytes whose header claims 17054 × 17054 samples (2.3 GB as doubles).
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUARVEL_TEST_DATA) + "/maps/header-only"))
        EXPECT_EQ(failureMessage([&] { MapRaster::tiff(readFile(entry.path().string())); }),
                  "This TIFF claims 17054 \u00d7 17054 pixels, more than its data can hold.")
            << entry.path().filename();
    // A grid its bytes can hold is read, however small the file: deflate packs 4 MB of zeros into
    // a few kilobytes.
    const std::vector<int16_t> zeros(2048 * 1024, 0);
    const Bytes zipped = tiffFile({2048, 1024, 16, 1, 1, COMPRESSION_ADOBE_DEFLATE}, raw(zeros));
    // Keeps the test meaningful: if the writer packed the zeros less tightly, the file would no
    // longer be small for its grid.
    ASSERT_LT(zipped.size(), 20000u);
    EXPECT_EQ(MapRaster::tiff(zipped).values.back(), 0);
}

TEST(MapTiff, GridsLongerThanAPictureIsReadAreAveragedDownInEveryLayout) {
    // 20000 × 6 floats read as 8192 × 2: a pixel takes the mean of the finite samples it covers
    // (rows 0-2 hold 6, 12 and 18, rows 3-5 hold 20), and no-data samples neither count nor
    // spread; a pixel with none has no data.
    const int w = 20000, h = 6;
    // Each pixel covers 20000 / 8192, about 2.44 columns, and 3 rows. The upper pixels average (6
    // + 12 + 18) / 3 = 12 and the lower ones 20.
    const float rows[h] = {6, 12, 18, 20, 20, 20};
    std::vector<float> v(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = rows[y];
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) v[size_t(y) * w + x] = -9999; // all of pixel (0, 0)
    // Row 1 loses every second column from 10 on. Its value 12 is also the mean of the rows around
    // it, (6 + 18) / 2, so a pixel still averages 12 however many of these samples are left out. A
    // -9999 counted as a height would pull the mean far below that.
    for (int x = 10; x < w; x += 2) v[size_t(w) + x] = -9999;
    struct Case {
        const char* name;
        TiffSpec spec;
    };
    // The samples of one pixel arrive in pieces that differ by layout. With strips of a row, its
    // three rows come from three strips; with tiles of 16, pixel 6 covers columns 15 to 17 and so
    // draws on two tiles. The sums must carry over from piece to piece.
    const Case cases[] = {
        {"one strip", {w, h, 32, 1, 3, 1, 1, 0, 0, false, "-9999"}},
        {"strips of a row, LZW", {w, h, 32, 1, 3, COMPRESSION_LZW, 2, 1, 0, false, "-9999"}},
        {"tiles, deflate", {w, h, 32, 1, 3, COMPRESSION_ADOBE_DEFLATE, 2, 0, 16, true, "-9999"}},
    };
    for (const auto& c : cases) {
        const auto r = MapRaster::tiff(tiffFile(c.spec, raw(v)));
        ASSERT_EQ(r.width, 8192) << c.name;
        ASSERT_EQ(r.height, 2) << c.name;
        EXPECT_TRUE(r.downsampled) << c.name;
        EXPECT_TRUE(std::isnan(r.values[0])) << c.name;
        // Pixel 1 lies beside the empty one, pixel 5 covers columns where row 1 has gaps, and 8191
        // is the last of the row.
        for (const int x : {1, 5, 4000, 8191}) {
            EXPECT_FLOAT_EQ(float(r.values[size_t(x)]), 12) << c.name << " " << x;
            EXPECT_FLOAT_EQ(float(r.values[size_t(8192 + x)]), 20) << c.name << " " << x;
        }
    }
    // Within the limit, a grid is read as it is.
    const auto small = MapRaster::tiff(tiffFile({8192, 1, 32, 1, 3}, raw(std::vector<float>(8192, 3))));
    EXPECT_EQ(small.width, 8192);
    EXPECT_FALSE(small.downsampled);
}

TEST(MapTiff, AGridReadSmallerCoversTheSameGround) {
    const auto r = MapRaster::tiff(
        strip16(9000, 2, ramp(18000), {doubles(33550, {30, 30, 0}), doubles(33922, {0, 0, 0, 500000, 5000000, 0})}));
    ASSERT_EQ(r.width, 8192);
    // Two rows scaled by 8192 / 9000 come to about 1.8, which gives one row.
    ASSERT_EQ(r.height, 1);
    ASSERT_TRUE(r.georef);
    EXPECT_EQ(r.georef->origin, (TolvaKernel::Vec2{500000, 5000000}));
    // The ground covered must stay 9000 * 30 = 270000 by 2 * 30 = 60, so the pixel size grows
    // separately on each axis: to about 32.96 in x and to 60 in y.
    EXPECT_NEAR(r.georef->size(r.width, r.height).x, 270000, 1e-6);
    EXPECT_NEAR(r.georef->size(r.width, r.height).y, 60, 1e-9);
}

TEST(MapTiff, AFloatGridOf17000SquareIsReadAt8192) {
    // A 1.2 MB file whose header claims 17,000 × 17,000 floats (2.3 GB as doubles), as a deflate
    // file can hold that many: its first hundred one-row strips share one stream of a row of 1.5.
    const uint32_t side = 17000, strips = 100;
    const std::vector<float> row(side, 1.5f);
    Bytes zipped(compressBound(side * 4));
    uLongf zippedSize = zipped.size();
    ASSERT_EQ(compress(zipped.data(), &zippedSize, reinterpret_cast<const Bytes::value_type*>(row.data()), side * 4),
              Z_OK);
    zipped.resize(zippedSize);
    // Only 100 strips are listed for 17,000 rows, so the remaining rows have no data to read.
    std::vector<TiffEntry> e{longs(256, {side}),
                             longs(257, {side}),
                             shorts(258, {32}),
                             shorts(259, {8}),
                             shorts(339, {3}),
                             longs(278, {1}),
                             longs(279, std::vector<uint32_t>(strips, zippedSize))};
    const size_t at = handTiff(e).size() + 12 + strips * 4;
    e.push_back(longs(273, std::vector<uint32_t>(strips, uint32_t(at))));
    // The padding after the stream brings the file up to a size that makes the claim possible:
    // 17,000 * 17,000 * 4 bytes over 1,200,000 is about 963 to 1, and deflate reaches about 1032
    // to 1. The strips' byte counts still give the real length of the stream.
    zipped.resize(1200000);
    const auto r = MapRaster::tiff(handTiff(e, zipped));
    ASSERT_EQ(r.width, 8192);
    ASSERT_EQ(r.height, 8192);
    EXPECT_TRUE(r.downsampled);
    EXPECT_EQ(r.values[0], 1.5);
    // Source row 99, the last with a strip, falls at 99 * 8192 / 17000 = 47.7 and so in pixel row
    // 47. Row 100 falls at 48.2, in the first row with no data.
    EXPECT_EQ(r.values[size_t(47) * 8192 + 8191], 1.5) << "the last pixel row the strips reach";
    EXPECT_TRUE(std::isnan(r.values[size_t(48) * 8192]));
    EXPECT_TRUE(std::isnan(r.values.back()));
}
