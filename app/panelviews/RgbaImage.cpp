#include "app/panelviews/RgbaImage.h"

#include <QColorSpace>
#include <cstring>
#include <limits>

namespace Quarvel {

namespace {

constexpr size_t bytesPerPixel = 4;

} // namespace

std::optional<QImage> makeImage(const std::vector<uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const size_t row = size_t(width) * bytesPerPixel;
    // A row must fit the image's own row length, and the whole buffer a size_t.
    if (row > size_t(std::numeric_limits<int>::max()) || size_t(height) > std::numeric_limits<size_t>::max() / row)
        return std::nullopt;
    if (rgba.size() < row * size_t(height)) return std::nullopt;
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull()) return std::nullopt;
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), rgba.data() + row * size_t(y), row);
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

} // namespace Quarvel
