#pragma once
// The wall of a flow-lines body: lines drawn on a surface of revolution, widened, traced on the
// unrolled surface and laid onto it twice (outer and inner face), joined along their outline into
// one closed mesh cut flat at the bottom and the top. The axis is z, the bottom at z = 0.
#include "core/model/BuildFailure.h"
#include "kernel/core/Vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TolvaCore::FlowLineMesh {

/// The mesher refuses its input with one sentence, as every builder does.
using Failure = BuildFailure;

struct Input {
    /// The profile's radius at a height; NaN or an infinity where it has no value.
    std::function<double(double)> radius;
    double height = 0;
    /// Polylines of (angle in radians, height) points.
    std::vector<std::vector<TolvaKernel::Vec2>> lines;
    double lineWidth = 0;
    /// The wall's faces as signed distances from the profile surface along its outward normal.
    double inner = 0;
    double outer = 0;
    /// Lengths along the profile of the closed bands at the bottom and top; 0 or less for none.
    double rimBottom = 0;
    double rimTop = 0;
    /// The wished grid step.
    double cell = 0;
    std::int64_t maxGridPoints = 0;
    bool simplify = true;
};

struct Result {
    std::vector<TolvaKernel::Vec3> vertices;
    /// Three per triangle, facing outward.
    std::vector<std::uint32_t> triangles;
    /// Sentences for the user that do not stop the build.
    std::vector<std::string> notes;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
};

/// Throws `Failure` for input it cannot make a wall of.
Result build(const Input& input);

} // namespace TolvaCore::FlowLineMesh
