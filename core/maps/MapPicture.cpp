// Pictures as maps: brightness from 16-bit grey or from colour, transparent pixels without data.
#include "core/foundation/PictureFile.h"
#include "core/maps/MapRaster.h"
#include "core/maps/MapRasterInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace TolvaCore {
namespace {

using Colour = MapRaster::Colour;
using namespace PictureFile;

/// Collects the decoded rows into the raster's values and colours.
class PictureBuilder : public PictureFile::Sink {
public:
    void start(const PictureFile::Header& header) override {
        grey_ = header.grey;
        raster_.width = header.width, raster_.height = header.height;
        raster_.downsampled = std::max(header.fullWidth, header.fullHeight) > MapRaster::largest;
        // Rows arrive in order, so they are appended rather than written over zeros.
        raster_.values.reserve(size_t(raster_.width) * raster_.height);
        raster_.colors.emplace().reserve(raster_.values.capacity());
    }

    void row(const float* row) override {
        for (int x = 0; x < raster_.width; ++x) {
            const float* p = row + size_t(x) * channels;
            Colour c;
            double value;
            if (grey_) {
                const float v = std::round(p[greyWord]) / 65535.f;
                c = {v, v, v, std::round(p[greyAlpha]) / 255.f};
                value = double(std::round(p[greyWord])) / 65535.0;
            } else {
                const float a = std::round(p[alpha]) / 255.f, k = a > 0 ? 1 / a : 0;
                c = {std::round(p[red]) / 255.f * k, std::round(p[green]) / 255.f * k, std::round(p[blue]) / 255.f * k,
                     a};
                value = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
            }
            raster_.colors->push_back(c);
            raster_.values.push_back(c.a < 0.5f ? std::numeric_limits<double>::quiet_NaN() : value);
        }
    }

    void tooLarge(int64_t width, int64_t height) override { refused = {width, height}; }

    /// The picture; a source that ended early (a damaged file) is not a picture.
    MapRaster take() {
        if (raster_.width < 1 || raster_.values.size() != size_t(raster_.width) * raster_.height) throw notAMap();
        return std::move(raster_);
    }

    std::optional<std::pair<int64_t, int64_t>> refused;

private:
    bool grey_ = false;
    MapRaster raster_;
};

} // namespace

MapRaster MapRaster::image(const std::vector<uint8_t>& data) {
    PictureBuilder builder;
    const Limits limits{mapSideLimit, mapPixelLimit, MapRaster::largest};
    try {
        if (PictureFile::decode(data, limits, builder)) return builder.take();
    } catch (const std::bad_alloc&) {
        // A picture too large for memory is not readable either.
    }
    if (const auto& size = builder.refused) throw Failure(tooLargeSentence(size->first, size->second, "map", limits));
    throw notAMap();
}

} // namespace TolvaCore
