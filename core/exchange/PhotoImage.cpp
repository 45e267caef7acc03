// Photo files decoded upright and no larger than asked.
#include "core/exchange/PhotoOutline.h"
#include "core/foundation/PictureFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace TolvaCore::PhotoOutline {
namespace {

using namespace PictureFile;

// Larger pictures are refused from their header, before anything is decoded.
constexpr long long largestSide = 30000;
constexpr long long largestArea = 200'000'000;

uint8_t byte(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

/// The decoded rows as 8-bit RGBA, the colours premultiplied as if drawn over black.
class PictureSink : public Sink {
public:
    void start(const Header& h) override {
        header = h;
        picture = {h.width, h.height, {}};
        picture.rgba.reserve(size_t(h.width) * h.height * 4);
    }
    void row(const float* p) override {
        for (int x = 0; x < picture.width; ++x, p += channels) {
            if (header.grey) {
                const uint8_t v = byte(p[greyWord] / 257.f * std::round(p[greyAlpha]) / 255.f);
                picture.rgba.insert(picture.rgba.end(), {v, v, v, byte(p[greyAlpha])});
            } else {
                picture.rgba.insert(picture.rgba.end(), {byte(p[red]), byte(p[green]), byte(p[blue]), byte(p[alpha])});
            }
        }
    }
    void tooLarge(int64_t width, int64_t height) override { refused = {width, height}; }
    Header header;
    Picture picture;
    std::optional<std::pair<int64_t, int64_t>> refused;
};

/// The stored picture turned upright by its orientation, as the EXIF tag numbers it.
Picture upright(Picture stored, int orientation) {
    if (orientation == 1) return stored;
    const int w = stored.width, h = stored.height;
    const bool turned = orientation >= 5;
    Picture out{turned ? h : w, turned ? w : h, std::vector<uint8_t>(stored.rgba.size())};
    for (int Y = 0; Y < out.height; ++Y)
        for (int X = 0; X < out.width; ++X) {
            int x = X, y = Y;
            switch (orientation) {
            case 2: x = w - 1 - X; break;
            case 3: x = w - 1 - X, y = h - 1 - Y; break;
            case 4: y = h - 1 - Y; break;
            case 5: x = Y, y = X; break;
            case 6: x = Y, y = h - 1 - X; break;
            case 7: x = w - 1 - Y, y = h - 1 - X; break;
            case 8: x = w - 1 - Y, y = X; break;
            }
            std::memcpy(out.rgba.data() + 4 * (size_t(Y) * out.width + X), stored.rgba.data() + 4 * (size_t(y) * w + x),
                        4);
        }
    return out;
}

} // namespace

Picture image(const std::vector<uint8_t>& data, int longest) {
    PictureSink sink;
    const Limits limits{largestSide, largestArea, longest};
    bool whole = false;
    try {
        whole = decode(data, limits, sink);
    } catch (const std::bad_alloc&) {
        // A picture too large for memory cannot be read either.
    }
    if (const auto& size = sink.refused) throw Failure(tooLargeSentence(size->first, size->second, "photo", limits));
    const Picture& p = sink.picture;
    if (!whole || p.width < 1 || p.rgba.size() != size_t(p.width) * size_t(p.height) * 4)
        throw Failure("This file is not a picture that can be read.");
    return upright(std::move(sink.picture), sink.header.orientation);
}

} // namespace TolvaCore::PhotoOutline
