#pragma once
// Test helper: small map files made on the spot (PNG and TIFF through libpng and libtiff, and
// hand-built TIFF directories for files those libraries would not write).
#include <cstdint>
#include <string>
#include <vector>

namespace MapFileFixtures {

using Bytes = std::vector<uint8_t>;
inline const std::string notAMapMessage =
    "This file is not a map that can be read (PNG, JPEG, TIFF, GeoTIFF, HGT, ASC or SVG).";

/// An 8-bit PNG of `channels` (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA) from row-major samples;
/// `rows` makes each row on demand instead (for pictures too large to hold).
struct PngOptions {
    bool interlaced = false;
    std::vector<uint8_t> exif; ///< an eXIf chunk's contents, none when empty
};
std::vector<uint8_t> png(int width, int height, int channels, const std::vector<uint8_t>& samples,
                         const PngOptions& options = {});
std::vector<uint8_t> blankPng(int width, int height);

/// A baseline JPEG of 1 (grey) or 3 (RGB) components, best quality.
/// `app1` is written as an APP1 marker's contents when not empty.
std::vector<uint8_t> jpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                          const std::vector<uint8_t>& app1 = {});

struct TiffSpec {
    int width = 1, height = 1;
    int bits = 16, samples = 1, format = 1; // SampleFormat: 1 unsigned, 2 signed, 3 float
    int compression = 1, predictor = 1;
    int rowsPerStrip = 0; // 0: the whole image in one strip
    int tile = 0;         // a tile side, 0 for strips
    bool bigEndian = false;
    std::string noData; // GDAL_NODATA text, empty for none
    int orientation = 1;
};
/// A TIFF written by libtiff from the raw sample bytes (host order), row-major.
std::vector<uint8_t> tiffFile(const TiffSpec& spec, const std::vector<uint8_t>& samples);

/// A little-endian TIFF directory built by hand: each entry's value bytes are placed after the
/// directory when they do not fit in four bytes.
struct TiffEntry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value;
};
std::vector<uint8_t> handTiff(std::vector<TiffEntry> entries, const std::vector<uint8_t>& trailing = {});
TiffEntry shorts(uint16_t tag, std::vector<uint16_t> values);
TiffEntry longs(uint16_t tag, std::vector<uint32_t> values);
TiffEntry doubles(uint16_t tag, std::vector<double> values);

std::vector<uint8_t> readFile(const std::string& path);

} // namespace MapFileFixtures
