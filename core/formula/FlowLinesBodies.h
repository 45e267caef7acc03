#pragma once
// Flow-lines bodies: the record's profile and path formulas made into a line pattern, meshed as a
// lattice wall and stood on the step's plane.
#include "core/formula/FlowLines.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TolvaCore::FlowLinesBodies {

/// The most grid points the mesher may use.
inline constexpr std::int64_t maxGridPoints = 1500000;

/// The profile's radius at a height, or nothing when the profile does not parse or has no finite
/// value there (0 and negative radii are answered as they are).
std::optional<double> radius(const FlowLines& lines, double height);

/// Each line as (angle in radians, height) points, `samples` per line from bottom to top; the
/// mirrored lines, if any, come after the others. Throws `BuildFailure`.
std::vector<std::vector<TolvaKernel::Vec2>> lines(const FlowLines& lines, int samples);

struct Mesh {
    /// In the body's own frame: axis on z, bottom at z = 0.
    std::vector<TolvaKernel::Vec3> vertices;
    std::vector<std::uint32_t> triangles;
    std::vector<std::string> notes;
};
/// The closed wall. Throws `BuildFailure`.
Mesh mesh(const FlowLines& lines);

struct Body {
    TolvaKernel::ShapeRef shape;
    /// Sentences for the user that do not stop the build.
    std::vector<std::string> notes;
};
/// The wall standing on `plane` with its axis at the record's position. Throws `BuildFailure`;
/// kernel errors pass through.
Body build(const FlowLines& lines, const TolvaKernel::Plane& plane);

} // namespace TolvaCore::FlowLinesBodies
