#pragma once
// PNG, JPEG and TIFF pictures decoded row by row and area-averaged down to a bounded size as the
// rows arrive, so that a large picture is never held at full size.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TolvaCore::PictureFile {

/// Values per pixel of the rows handed out: for a grey picture a 16-bit grey word and an 8-bit
/// alpha (the other two unused); otherwise 8-bit red, green and blue premultiplied by alpha, and alpha.
constexpr int channels = 4;
enum Channel { greyWord = 0, greyAlpha = 1, red = 0, green = 1, blue = 2, alpha = 3 };

/// The most one byte of TIFF strip data decodes to: DEFLATE about 1032 bytes, a 12-bit LZW code at
/// most the 4096 bytes of the longest string its table holds, and a PackBits run 128 bytes for its
/// two.
constexpr uint64_t deflateExpansion = 1032, lzwExpansion = 4096 * 8 / 12, packBitsExpansion = 128 / 2;

struct Limits {
    /// Pictures larger than this on a side, or in all, are refused from their header alone.
    long long side = 0, pixels = 0;
    /// The rows handed out are at most this long on the picture's longer side.
    int longest = 0;
};

struct Header {
    /// The size of the rows handed out.
    int width = 0, height = 0;
    /// The size stored in the file.
    int fullWidth = 0, fullHeight = 0;
    bool grey = false;
    /// The stored orientation (1 to 8, as the EXIF tag numbers it; 1 when none is stored): how the
    /// rows, handed out as stored, are turned to stand upright.
    int orientation = 1;
};

/// Receives one decoded picture: its header once, then its rows top to bottom as stored.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void start(const Header& header) = 0;
    /// `width` × `channels` values.
    virtual void row(const float* pixels) = 0;
    /// Told, instead of the header, the stored size of a picture refused as larger than the limits.
    virtual void tooLarge(int64_t /*width*/, int64_t /*height*/) {}
};

/// The sentence refusing a picture of `width` × `height` pixels as larger than the limits of
/// `use` ("photo", "map"): its size, and the largest allowed.
std::string tooLargeSentence(int64_t width, int64_t height, std::string_view use, const Limits& limits);

/// Whether the bytes held a whole PNG, JPEG or TIFF picture within the limits (its first image);
/// false for anything else, a damaged file or one too large (some rows may have been handed out).
bool decode(const std::vector<uint8_t>& data, const Limits& limits, Sink& sink);

} // namespace TolvaCore::PictureFile
