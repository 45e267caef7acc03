// Pixels made into an image: the rows, colours and colour space as given, and no read past the
// bytes handed in.
#include <QColorSpace>

#include <gtest/gtest.h>

#include <limits>

#include "app/panelviews/RgbaImage.h"

namespace Quarvel {
namespace {

TEST(RgbaImage, RowsOfFourBytesAPixelInSrgb) {
    const std::vector<uint8_t> rgba{255, 0, 0, 255, 0, 0, 255, 128};
    const auto image = makeImage(rgba, 2, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(2, 1));
    EXPECT_EQ(image->bytesPerLine(), 8);
    EXPECT_EQ(image->format(), QImage::Format_RGBA8888);
    EXPECT_EQ(image->colorSpace(), QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(image->pixelColor(0, 0), QColor(255, 0, 0, 255));
    // Not premultiplied: a half-transparent blue keeps its full blue.
    EXPECT_EQ(image->pixelColor(1, 0), QColor(0, 0, 255, 128));
}

TEST(RgbaImage, SizesTheBytesCannotFillGiveNone) {
    struct Case {
        const char* what;
        size_t bytes;
        int width, height;
    };
    const int most = std::numeric_limits<int>::max();
    const Case cases[] = {
        {"a byte short", 7, 2, 1},
        {"no width", 8, 0, 1},
        {"negative height", 8, 2, -1},
        {"a row past an int", 8, most / 2, 1},
        {"more pixels than memory", 8, most / 8, most},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(makeImage(std::vector<uint8_t>(c.bytes, 255), c.width, c.height)) << c.what;
    EXPECT_TRUE(makeImage(std::vector<uint8_t>(12, 255), 1, 2)) << "bytes to spare";
}

} // namespace
} // namespace Quarvel
