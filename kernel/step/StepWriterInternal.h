#pragma once
// The instance list that one file's writing fills, and the writers of its shared instances and
// of one solid.
#include "kernel/core/Basics.h"
#include "kernel/step/StepWriter.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace TolvaKernel::StepWriter {

/// Hashes a vector consistently with ==, so 0 and -0 share an instance. The coordinates' bits are
/// mixed by multiplication: a file has hundreds of thousands of points and directions, and a byte
/// hash per coordinate was a tenth of a facet file's writing.
struct VectorHash {
    std::size_t operator()(const Vec3& v) const noexcept {
        const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d); };
        std::uint64_t h = bits(v.x) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ (h >> 32) ^ bits(v.y)) * 0xC2B2AE3D27D4EB4FULL;
        h = (h ^ (h >> 32) ^ bits(v.z)) * 0x165667B19E3779F9ULL;
        return std::size_t(h ^ (h >> 29));
    }
};

/// Everything one file has written so far: the instances, one line each ("#n = TEXT;"), numbered
/// from 1 in the order written, and the reference of each position and unit direction, so that
/// each is written once per file. The lines are joined as they are written and handed to the sink
/// a piece at a time, or kept whole where there is none.
struct Output {
    std::string records;
    std::size_t count = 0;
    std::unordered_map<Vec3, std::string, VectorHash> pointIDs;
    std::unordered_map<Vec3, std::string, VectorHash> directionIDs;
    const std::function<void(std::string_view)>* sink = nullptr;
};

/// The distance within which a reader takes two points for one: the distance accuracy the file's
/// context declares (its UNCERTAINTY_MEASURE_WITH_UNIT), in millimetres.
inline constexpr double distanceAccuracy = 1e-6;

/// Appends an instance whose text is the parts run together and returns its reference ("#n").
std::string record(Output& out, std::initializer_list<std::string_view> parts);
/// A real formatted as `number` formats it, without allocating.
struct NumberText {
    char text[32];
    std::size_t size = 0;
    operator std::string_view() const { return {text, size}; }
};
NumberText formatNumber(double value);

/// The CARTESIAN_POINT at p, written on first request.
std::string point(Output& out, const Vec3& p);
/// The DIRECTION of v normalised, written on first request.
std::string direction(Output& out, const Vec3& v);
/// An AXIS2_PLACEMENT_3D from its origin, axis and reference direction.
std::string placement(Output& out, const Vec3& origin, const Vec3& axis, const Vec3& refDirection);

/// Writes one closed solid (an outer shell and the voids inside it) as planar faces and straight
/// edges and returns its MANIFOLD_SOLID_BREP or BREP_WITH_VOIDS. Throws a `KernelError` of kind
/// input for bodies that are not closed solids.
std::string solid(Output& out, const Body& body);

/// Throws a `KernelError` of kind input when a point of the body's triangles is not a finite
/// number: it would make every volume NaN and the file unreadable.
void requireFinitePoints(const Body& body);

/// References (or any texts) joined with commas.
std::string joined(const std::vector<std::string>& parts);

} // namespace TolvaKernel::StepWriter
