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

    /// One glyph laid out at the size where a capital letter is 100 units tall.
    struct Glyph {
        std::vector<std::vector<TolvaKernel::Segment>> loops; ///< already at its place on the line
        double minX = 0;                                      ///< pen position where it starts
        double maxX = 0;                                      ///< that position plus its advance
    };

    friend bool operator==(const SketchText&, const SketchText&) = default;

    static SketchText make(std::string string, TolvaKernel::Vec2 origin, double height, double angle, std::string font);

    /// The closed glyph outlines in sketch coordinates.
    std::vector<std::vector<TolvaKernel::Segment>> contours() const;
    /// The inked width at `height`, from the start of the line; 0 without outlines.
    double width() const;
    /// The fonts offered in the font picker; any name is accepted.
    static const std::vector<std::string>& fonts();
    /// The glyphs of `string` in `font` at the normalised size, laid out once per process.
    static std::vector<Glyph> glyphs(const std::string& string, const std::string& font);
};

Json toJSON(const SketchText& text);
SketchText fromJSON(const Json& json, SketchText*);

} // namespace TolvaCore
