/*
 * Turns a map into pictures: a small RGBA thumbnail of its source, or the prepared heights as the
 * bytes of a 16-bit grey PNG. The thumbnail has one painter for each kind of source: a raster is
 * sampled pixel by pixel, while contours and noise are worked out directly at the picture's size.
 * An attachment that cannot be read gives no thumbnail, whereas in the PNG path the failure
 * reaches the caller. Noise and prepared grids start at the near edge, so their rows are read
 * backwards to put the far edge on top.
 */
#include "core/maps/MapPreviews.h"

#include "core/maps/MapBodiesInternal.h"
#include "core/maps/NoiseField.h"
#include "kernel/core/Basics.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

namespace TolvaCore::MapBodies {

using TolvaKernel::boundedInt;
using TolvaKernel::RoundingRule;

namespace {

// Floor for divisors: in a raster of equal values each one gives 0 / 1e-12 = 0, black, instead of
// 0 / 0.
constexpr double leastRange = 1e-12;
constexpr double leastLevel = 1e-9;
constexpr int leastSide = 2;
constexpr int channels = 4;
constexpr double greyTop = 255;
constexpr double sampleTop = 65535;

uint8_t channel(double c) {
    // The negated test also catches NaN, which must not reach the integer conversion. Above that,
    // 0.5 gives 127.5 and rounds to 128, and anything over 1 gives 255.
    if (!(c > 0)) return 0;
    return uint8_t(boundedInt(std::min(c, 1.0) * greyTop, 0, 255, RoundingRule::toNearestOrAwayFromZero));
}

void setGrey(Thumbnail& t, size_t pixel, uint8_t grey) {
    // Writes three bytes only; the alpha stays at the 255 set by blankPicture.
    std::fill_n(t.rgba.begin() + ptrdiff_t(pixel * channels), 3, grey);
}

/// The picture size with the longer side `longest` (across when the two are equal) and the
/// shorter at least two pixels.
Thumbnail blankPicture(int longest, double across, double down) {
    // Raised to two first, so that the lower bound below never exceeds the upper one.
    const int side = std::max(longest, leastSide);
    Thumbnail t;
    // With side 256, a map of 200 × 50 gives 256 × 64; one of 1000 × 1 would give a height of 0,
    // which is raised to 2.
    if (down <= across)
        t.width = side, t.height = int(boundedInt(side * down / across, leastSide, side, RoundingRule::towardZero));
    else
        t.height = side, t.width = int(boundedInt(side * across / down, leastSide, side, RoundingRule::towardZero));
    t.rgba.assign(size_t(t.width) * size_t(t.height) * channels, 255);
    t.sourceWidth = t.width, t.sourceHeight = t.height;
    return t;
}

std::optional<Thumbnail> fileThumbnail(const std::string& name, const Attachments& attachments, int longest) {
    std::shared_ptr<const MapRaster> shared;
    try {
        shared = raster(name, attachments);
    } catch (const BuildFailure&) {
        return std::nullopt;
    }
    const MapRaster& r = *shared;
    if (r.width < 1 || r.height < 1) return std::nullopt;
    // Capped at 1, so a small raster keeps its size. 1000 × 500 pixels with `longest` 250 gives
    // 0.25 and a picture of 250 × 125.
    const double s = std::min(double(longest) / std::max(r.width, r.height), 1.0);
    Thumbnail t;
    t.width = int(boundedInt(r.width * s, 1, r.width, RoundingRule::towardZero));
    t.height = int(boundedInt(r.height * s, 1, r.height, RoundingRule::towardZero));
    t.sourceWidth = r.width, t.sourceHeight = r.height;
    // Starts fully transparent; points without a finite value are skipped in the loop and stay so.
    t.rgba.assign(size_t(t.width) * size_t(t.height) * channels, 0);
    const auto [lo, hi] = finiteRange(r.values).value_or(std::pair{0.0, 1.0});
    const double range = std::max(hi - lo, leastRange);
    for (int i = 0; i < t.height; ++i)
        for (int j = 0; j < t.width; ++j) {
            // Takes one source pixel without averaging: with 400 rows shown in 100, picture row 1
            // reads source row 4.
            const int64_t row = boundedInt(double(i) / t.height * r.height, 0, r.height - 1, RoundingRule::towardZero);
            const int64_t column = boundedInt(double(j) / t.width * r.width, 0, r.width - 1, RoundingRule::towardZero);
            const size_t k = size_t(row) * size_t(r.width) + size_t(column);
            uint8_t* p = t.rgba.data() + (size_t(i) * size_t(t.width) + size_t(j)) * channels;
            if (r.colors) {
                // Colours win over values when the raster has both, and keep their own alpha.
                const auto& c = (*r.colors)[k];
                p[0] = channel(c.r), p[1] = channel(c.g), p[2] = channel(c.b), p[3] = channel(c.a);
            } else if (std::isfinite(r.values[k])) {
                std::fill_n(p, 3, channel((r.values[k] - lo) / range));
                p[3] = 255;
            }
        }
    return t;
}

std::optional<Thumbnail> contourThumbnail(const MapImport& map, const std::string& name, const Attachments& attachments,
                                          int longest) {
    ContourMap cm;
    try {
        cm = contourMap(name, attachments);
    } catch (const BuildFailure&) {
        return std::nullopt;
    }
    Thumbnail t = blankPicture(longest, cm.bounds.max.x - cm.bounds.min.x, cm.bounds.max.y - cm.bounds.min.y);
    const auto levels = cm.levels(map.contourInterval, map.contourLevels);
    // The field has the picture's own size, so its k-th height belongs to the k-th pixel.
    const auto heights = cm.field(t.width, t.height, levels).heights;
    // The highest level is white. The floor keeps the divisor positive when no level is above
    // zero.
    const double top = levels.empty() ? 1 : std::max(*std::max_element(levels.begin(), levels.end()), leastLevel);
    for (size_t k = 0; k < heights.size(); ++k)
        setGrey(
            t, k,
            uint8_t(boundedInt(std::clamp(heights[k] / top, 0.0, 1.0) * greyTop, 0, 255, RoundingRule::towardZero)));
    return t;
}

Thumbnail generatedThumbnail(const MapImport& map, const NoiseSettings& settings, int longest) {
    // A map without a depth is square.
    const double width = map.width, depth = map.depth.value_or(map.width);
    Thumbnail t = blankPicture(longest, width, depth);
    const auto heights = NoiseField::make(settings).grid(t.width, t.height, {width, depth});
    // The far edge at the top.
    for (int i = 0; i < t.height; ++i)
        for (int j = 0; j < t.width; ++j)
            setGrey(t, size_t(i) * size_t(t.width) + size_t(j),
                    channel(heights[size_t(t.height - 1 - i) * size_t(t.width) + size_t(j)]));
    return t;
}

// libpng hands back the vector given to png_set_write_fn, and each chunk is appended to it. An
// exception must not pass through the C library, so a failed insertion becomes a libpng error.
void writeBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + size);
    } catch (...) {
        png_error(png, "out of memory");
    }
}
void flushBytes(png_structp) {}

/// Big-endian 16-bit grey samples, row by row, encoded as a PNG.
std::vector<uint8_t> encodeGrey16(const std::vector<uint8_t>& samples, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info is also null when png is.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw BuildFailure("PNG is not available.");
    }
    // Both vectors are made before setjmp, so a jump back skips no constructor and the throw there
    // frees them.
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // The rows point into `samples`, two bytes a pixel, so it must stay unchanged until the image
    // is written.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = const_cast<png_bytep>(samples.data() + i * size_t(width) * 2);
    // libpng errors during writing come back here with a nonzero result; the structures are freed
    // before the throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw BuildFailure("The picture could not be made.");
    }
    png_set_write_fn(png, &out, writeBytes, flushBytes);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The samples are heights, not brightness: linear.
    png_set_gAMA(png, info, 1.0);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

std::optional<Thumbnail> thumbnail(const MapImport& map, const Attachments& attachments, int longest) {
    using Source = MapImport::Source;
    if (const auto* file = std::get_if<Source::File>(&map.source.value))
        return fileThumbnail(file->name, attachments, longest);
    if (const auto* contours = std::get_if<Source::Contours>(&map.source.value))
        return contourThumbnail(map, contours->name, attachments, longest);
    return generatedThumbnail(map, std::get<Source::Generated>(map.source.value).noise, longest);
}

std::vector<uint8_t> png(const MapImport& map, const Attachments& attachments) {
    const HeightField f = prepare(map, attachments).field;
    // The divisor that makes the highest point 1; the floor keeps a field of zeros from dividing
    // by zero.
    const double top = std::max(f.range().second, leastRange);
    std::vector<uint8_t> samples(size_t(f.nx) * size_t(f.ny) * 2);
    for (int i = 0; i < f.ny; ++i)
        for (int j = 0; j < f.nx; ++j) {
            // Field row 0 is the near edge: with three rows, picture row 0 reads field row 2.
            const double v = f(j, f.ny - 1 - i) / top;
            // NaN fails the test too, so points without data come out black, like the base plane.
            const auto sample =
                v > 0 ? uint16_t(boundedInt(std::min(v, 1.0) * sampleTop, 0, 65535, RoundingRule::towardZero)) : 0;
            const size_t at = (size_t(i) * size_t(f.nx) + size_t(j)) * 2;
            // High byte first, as PNG stores it: 32767 becomes 0x7F, 0xFF.
            samples[at] = uint8_t(sample >> 8), samples[at + 1] = uint8_t(sample & 0xff);
        }
    return encodeGrey16(samples, f.nx, f.ny);
}

} // namespace TolvaCore::MapBodies
