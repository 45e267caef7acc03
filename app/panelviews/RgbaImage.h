#pragma once
// Pixels a model computed (a map's preview) made into an image the panels can draw.
#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>

namespace Quarvel {

/// An sRGB image of `width` × `height` pixels from RGBA bytes, four a pixel, rows from the top,
/// alpha not premultiplied; each row 4 × width bytes. None for a size that is not positive or
/// does not fit memory, or when the bytes are fewer than the pixels need.
std::optional<QImage> makeImage(const std::vector<uint8_t>& rgba, int width, int height);

} // namespace Quarvel
