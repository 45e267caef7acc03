#pragma once
// Text set in a named font as sketch geometry.
#include "core/foundation/Json.h"
#include "kernel/core/Segment.h"
#include "kernel/core/Vector.h"

#include <optional>
#include <string>
#include <vector>

namespace TolvaCore {

/// A string whose capital letters are `height` tall, placed at `origin` and turned by `angle`
/// degrees, or set along `path` when that has at least two points.
struct SketchText {
    std::string string;
    TolvaKernel::Vec2 origin;
    double height = 0;
    double angle = 0;
    std::string font;
    std::optional<std::vector<TolvaKernel::Vec2>> path;
    /// Centred on `origin` instead of starting there.
    std::optional<bool> centred;

    friend bool operator==(const SketchText&, const SketchText&) = default;

    static SketchText make(std::string string, TolvaKernel::Vec2 origin, double height, double angle,
                           std::string font);

    /// The closed glyph outlines in sketch coordinates.
    std::vector<std::vector<TolvaKernel::Segment>> contours() const;
};

Json toJSON(const SketchText& text);
SketchText fromJSON(const Json& json, SketchText*);

} // namespace TolvaCore
