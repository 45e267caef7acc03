#include "MapFileFixtures.h"
#include "core/foundation/PictureFile.h"

#include <gtest/gtest.h>
#include <tiffio.h>

using namespace TolvaCore;
using namespace MapFileFixtures;

namespace {

struct RowCount : PictureFile::Sink {
    void start(const PictureFile::Header&) override { started = true; }
    void row(const float*) override { ++rows; }
    bool started = false;
    int rows = 0;
};

/// The file with the DEFLATE stream of strip or tile `block` made invalid. Every block holds the
/// same samples, so libtiff writes equally long streams one after another from byte 8, the
/// directory after them.
Bytes damaged(Bytes file, int blocks, int block) {
    const uint32_t directory = uint32_t(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24);
    const size_t at = 8 + size_t(block) * (directory - 8) / size_t(blocks);
    EXPECT_EQ(file[at], 0x78) << "a zlib header begins the block";
    file[at + 2] = 0xFF; // a final block of the reserved type
    return file;
}

} // namespace

// A damaged strip or tile ends the reading: nothing of it or after it is handed out, and the
// picture is not whole. Read on, each band of a large strip decoded the damage again.
TEST(PictureFile, TiffReadingStopsAtTheFirstDamagedBlock) {
    const struct {
        const char* name;
        TiffSpec spec;
        int blocks, block, rowsBefore;
    } cases[] = {
        {"colour strips", {32, 64, 8, 3, 1, COMPRESSION_ADOBE_DEFLATE, 1, 16}, 4, 1, 16},
        {"colour tiles", {32, 64, 8, 3, 1, COMPRESSION_ADOBE_DEFLATE, 1, 0, 16}, 8, 2, 16},
        {"grey strips", {32, 64, 8, 1, 1, COMPRESSION_ADOBE_DEFLATE, 1, 16}, 4, 1, 16},
    };
    for (const auto& c : cases) {
        const Bytes file = tiffFile(c.spec, Bytes(size_t(c.spec.width) * c.spec.height * size_t(c.spec.samples), 200));
        RowCount whole;
        ASSERT_TRUE(PictureFile::decode(file, {1000, 1000000, 1000}, whole)) << c.name;
        ASSERT_EQ(whole.rows, 64) << c.name;
        RowCount count;
        EXPECT_FALSE(PictureFile::decode(damaged(file, c.blocks, c.block), {1000, 1000000, 1000}, count)) << c.name;
        EXPECT_LE(count.rows, c.rowsBefore) << c.name;
    }
}

// A header claiming more pixels than its LZW, DEFLATE or PackBits data can decode to is refused
// before anything is decoded, while a picture of one colour, compressed as far as it goes, still
// reads.
TEST(PictureFile, TiffClaimingMoreThanItsDataHoldsIsRefusedBeforeDecoding) {
    const PictureFile::Limits limits{30000, 300000000, 1000};
    for (int compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
        RowCount count;
        const Bytes white = tiffFile({2000, 2000, 8, 1, 1, compression}, Bytes(2000 * 2000, 255));
        EXPECT_TRUE(PictureFile::decode(white, limits, count)) << compression;
    }
    // Strips of tens of bytes claiming RGB pictures: read, libtiff made room for the whole strip,
    // 464 MB for the first, 870 MB for the second.
    for (const char* name : {"lzw-61-bytes-claiming-4120x18761.tif", "packbits-100-bytes-claiming-17000x17000.tif",
                             "packbits-100-bytes-claiming-8000x8000.tif"}) {
        RowCount count;
        EXPECT_FALSE(PictureFile::decode(readFile(std::string(QUARVEL_TEST_DATA) + "/photo/" + name), limits, count))
            << name;
        EXPECT_FALSE(count.started) << name;
    }
}
