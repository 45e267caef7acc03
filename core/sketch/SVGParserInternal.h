#pragma once
// The XML side of the SVG reader: elements to shapes with their transforms.
#include "core/sketch/Path2D.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace TolvaCore::SVG {

/// One shape read from the drawing, with the map from its own coordinates to millimetres
/// (y still pointing down).
struct Item {
    struct Circle {
        Vec2 center;
        double radius = 0;
    };
    /// Exactly one of the two is set.
    std::optional<Path2D> path;
    std::optional<Circle> circle;
    Affine2D transform;
};

struct ParseResult {
    std::vector<Item> items;
    /// False when the XML parser stopped on damage.
    bool wellFormed = true;
    /// The outermost viewport has a zero width or height, so nothing of it would show.
    bool zeroViewport = false;
    /// Reading stopped as the shapes held more lines and curves than it was allowed.
    bool tooMany = false;
};

/// Reads the drawing until its shapes hold more than `most` lines and curves (a circle counts as
/// one, a close as a line, a move not); shapes without any are left out. Throws
/// `TolvaKernel::Cancelled` when the thread's current cancellation is cancelled.
ParseResult parse(const std::uint8_t* data, std::size_t size, std::size_t most);

/// The lines and curves of a path: its elements but the moves.
std::size_t drawnElements(const Path2D& path);

/// The "transform" attribute as one map.
Affine2D transformList(std::string_view text);

/// Millimetres of the outermost element's "width" or "height", or absent.
std::optional<double> rootLength(std::string_view text);

} // namespace TolvaCore::SVG
