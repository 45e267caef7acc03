#pragma once
// SVG files read into sketch entities.
#include "core/sketch/SketchEntity.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace TolvaCore {

/// The outlines of an SVG drawing's paths and basic shapes as sketch lines, Beziers and circles
/// in millimetres, y pointing up. Text, images, styles, fills and strokes are not read. Lives
/// only between reading a file and placing its entities into a sketch.
struct SVGDrawing {
    /// Why a file could not be read; `what()` is the sentence for the user.
    class Failure : public std::runtime_error {
    public:
        enum class Kind { unreadable, empty, tooMany };
        explicit Failure(Kind kind);
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    std::vector<SketchEntity> entities;
    std::optional<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>> bounds;
    /// Set when the file broke off after some shapes: the shapes before the damage are kept and
    /// this sentence tells the user that the rest is missing.
    std::optional<std::string> warning;

    /// A drawing holds at most this many lines and curves (a circle is one, a path's close a
    /// line; moves are not counted, and a path keeps at most one more move than it has lines and
    /// curves), so that what a few megabytes of path text ask for stays within memory and seconds.
    static constexpr std::size_t mostElements = 1'000'000;

    /// Reads the file's bytes; throws `Failure`, and `TolvaKernel::Cancelled` once the thread's
    /// current cancellation is cancelled.
    static SVGDrawing fromData(const std::vector<std::uint8_t>& data);

    /// The bounding box of the entities' 72-step polylines; absent when there are no points.
    static std::optional<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>>
    extent(const std::vector<SketchEntity>& entities);

    /// max - min of `bounds`, or (0, 0).
    TolvaKernel::Vec2 size() const;

    /// The entities scaled to `width` and centred on `center`, with new ids.
    std::vector<SketchEntity> placed(double width, TolvaKernel::Vec2 center) const;
};

} // namespace TolvaCore
