#include "MapFileFixtures.h"
#include "core/exchange/PhotoOutline.h"

#include <gtest/gtest.h>

using namespace TolvaCore::PhotoOutline;
using namespace MapFileFixtures;

namespace {

const std::string unreadable = "This file is not a picture that can be read.";

std::string failure(const Bytes& data, int longest = 1600) {
    try {
        image(data, longest);
    } catch (const Failure& f) {
        return f.what();
    }
    return "";
}

/// An EXIF block (TIFF layout) whose first directory holds one orientation entry.
Bytes exif(uint16_t orientation, bool bigEndian = false) {
    if (bigEndian)
        return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, uint8_t(orientation), 0, 0};
    return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0};
}
Bytes app1(const Bytes& block) {
    Bytes out{'E', 'x', 'i', 'f', 0, 0};
    out.resize(out.size() + block.size());
    std::copy(block.begin(), block.end(), out.end() - std::ptrdiff_t(block.size()));
    return out;
}

/// RGB samples of a w × h picture, red in its top-left quarter and blue elsewhere.
Bytes quartered(int w, int h) {
    Bytes rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool corner = x < w / 2 && y < h / 2;
            uint8_t* p = rgb.data() + 3 * (size_t(y) * w + x);
            p[0] = corner ? 230 : 20, p[1] = 20, p[2] = corner ? 20 : 230;
        }
    return rgb;
}

/// Which quarter of the picture is red: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
int redQuarter(const Picture& p) {
    int found = -1;
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2 * 2 + 1) * p.width / 4, y = (q / 2 * 2 + 1) * p.height / 4;
        const uint8_t* px = p.rgba.data() + 4 * (size_t(y) * p.width + x);
        if (px[0] > 150 && px[2] < 100) found = found < 0 ? q : 4;
    }
    return found;
}

} // namespace

TEST(PhotoImage, StoredOrientationTurnsThePictureUpright) {
    struct Case {
        std::string file;
        int width, height, red;
    };
    for (const Case& c :
         {Case{"orientation-3.jpg", 40, 30, 3}, {"orientation-6.jpg", 30, 40, 1}, {"orientation-8.jpg", 30, 40, 2}}) {
        const Picture p = image(readFile(std::string(QUARVEL_TEST_DATA) + "/photo/" + c.file), 1600);
        EXPECT_EQ(p.width, c.width) << c.file;
        EXPECT_EQ(p.height, c.height) << c.file;
        EXPECT_EQ(redQuarter(p), c.red) << c.file;
    }
    // The same orientation stored in each format: a 400 × 300 picture stands 300 × 400.
    const Bytes rgb = quartered(400, 300);
    Bytes rgba;
    for (size_t k = 0; k < rgb.size(); k += 3) rgba.insert(rgba.end(), {rgb[k], rgb[k + 1], rgb[k + 2], 255});
    TiffSpec tiff{400, 300, 8, 3};
    tiff.rowsPerStrip = 16, tiff.orientation = 6;
    for (const Bytes& file : {jpeg(400, 300, 3, rgb, app1(exif(6))), jpeg(400, 300, 3, rgb, app1(exif(6, true))),
                              png(400, 300, 4, rgba, {false, exif(6)}), tiffFile(tiff, rgb)}) {
        const Picture p = image(file, 1600);
        EXPECT_EQ(p.width, 300);
        EXPECT_EQ(p.height, 400);
        EXPECT_EQ(redQuarter(p), 1);
    }
}

TEST(PhotoImage, DamagedOrientationLeavesThePictureAsStored) {
    const Bytes rgb = quartered(40, 30);
    Bytes pastTheEnd = exif(6);
    pastTheEnd[4] = 40; // the directory lies beyond the block
    Bytes tooMany = exif(6);
    tooMany[8] = 9, tooMany[10] = 0x13; // nine entries, the one present of another tag
    Bytes notShort = exif(6);
    notShort[12] = 4;
    Bytes notTiff = exif(6);
    notTiff[2] = 43;
    Bytes cut = exif(6);
    cut.resize(16);
    for (const Bytes& block : {pastTheEnd, tooMany, notShort, notTiff, cut, exif(0), exif(9), Bytes{}}) {
        const Picture p = image(jpeg(40, 30, 3, rgb, app1(block)), 1600);
        EXPECT_EQ(p.width, 40) << testing::PrintToString(block);
        EXPECT_EQ(redQuarter(p), 0);
    }
}

TEST(PhotoImage, LargePhotosAreAveragedDownToTheLongestSide) {
    const Picture big = image(jpeg(4000, 3000, 3, quartered(4000, 3000)), 1600);
    EXPECT_EQ(big.width, 1600);
    EXPECT_EQ(big.height, 1200);
    EXPECT_EQ(redQuarter(big), 0);
    const Picture thumbnail = image(jpeg(4000, 3000, 3, quartered(4000, 3000)), 320);
    EXPECT_EQ(thumbnail.width, 320);
    EXPECT_EQ(thumbnail.height, 240);
    // Interlaced PNG passes are averaged as they arrive: black and white columns give grey.
    Bytes stripes(size_t(3200) * 8);
    for (size_t k = 1; k < stripes.size(); k += 2) stripes[k] = 255;
    const Picture grey = image(png(3200, 8, 1, stripes, {true}), 1600);
    EXPECT_EQ(grey.width, 1600);
    EXPECT_EQ(grey.height, 4);
    EXPECT_NEAR(grey.rgba[4 * 100], 128, 2);
    // A small picture keeps its size.
    EXPECT_EQ(image(png(70, 65, 1, Bytes(70 * 65, 9)), 1600).width, 70);
}

TEST(PhotoImage, TransparentPartsReadAsBlack) {
    const Picture p = image(png(2, 1, 4, {250, 250, 250, 0, 250, 250, 250, 255}), 1600);
    EXPECT_EQ(p.rgba, (Bytes{0, 0, 0, 0, 250, 250, 250, 255}));
    const Picture g = image(png(2, 1, 2, {200, 255, 200, 0}), 1600);
    EXPECT_EQ(g.rgba, (Bytes{200, 200, 200, 255, 0, 0, 0, 0}));
}

TEST(PhotoImage, WhatCannotBeReadFails) {
    const Bytes whole = png(64, 64, 1, Bytes(64 * 64, 7));
    for (const Bytes& bad :
         {Bytes{}, Bytes{'h', 'e', 'l', 'l', 'o'}, Bytes(whole.begin(), whole.begin() + 8),
          Bytes(whole.begin(), whole.end() - 30),
          // A text chunk stating 656 MB in a file of 137 bytes.
          readFile(std::string(QUARVEL_TEST_DATA) + "/photo/text-longer-than-the-file.png"),
          // One LZW strip of 61 bytes for 4120 × 18761 RGB pixels.
          readFile(std::string(QUARVEL_TEST_DATA) + "/photo/lzw-61-bytes-claiming-4120x18761.tif"),
          // One PackBits strip of 100 bytes for 8000 × 8000 RGB pixels.
          readFile(std::string(QUARVEL_TEST_DATA) + "/photo/packbits-100-bytes-claiming-8000x8000.tif")})
        EXPECT_EQ(failure(bad), unreadable) << bad.size();
    EXPECT_EQ(failure(whole, 0), unreadable);
    EXPECT_EQ(image(png(30000, 1, 1, Bytes(30000, 0)), 1600).width, 1600);
}

// Sizes refused from the header alone, a side over 30,000 pixels or over 200 megapixels, say so.
TEST(PhotoImage, TooLargeAPictureIsRefusedWithItsSize) {
    const auto sentence = [](const std::string& size) {
        return "This picture is " + size +
               " pixels, too large to use; a photo may have at most 30000 pixels on a side and 200000000 in all.";
    };
    TiffSpec wide{30001, 1, 8, 1};
    const struct {
        Bytes file;
        std::string message;
    } cases[] = {
        {png(30001, 1, 1, Bytes(30001, 0)), sentence("30001 × 1")},
        {jpeg(30001, 1, 1, Bytes(30001, 0)), sentence("30001 × 1")},
        {tiffFile(wide, Bytes(30001, 0)), sentence("30001 × 1")},
        {handTiff({longs(256, {20000}), longs(257, {10001}), shorts(258, {8}), shorts(262, {1}), longs(273, {8}),
                   longs(279, {1})}),
         sentence("20000 × 10001")},
        // The header of a 60000 × 60000 PNG: refused before any row is read.
        {readFile(std::string(QUARVEL_TEST_DATA) + "/photo/header-60000-square.png"), sentence("60000 × 60000")},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.file), c.message) << c.message;
}
