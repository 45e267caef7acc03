// The 2D geo_ functions: triangulation of polygons with holes, and path union, clipping and
// offsetting through the polygon clipper at a fixed scale of 2^20 units per millimetre.
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/Triangulator.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace TolvaKernel::geo {
namespace {

constexpr double kScale = 1048576.0; // 2^20: clipper units per millimetre
// The clipper refuses coordinates beyond 2^62 units; keep a margin for its own sums.
constexpr double kLimit = 4.0e18 / kScale;

/// One input path set in the flat form: path i is points offsets[i] ..< offsets[i + 1].
struct FlatPaths {
    // Borrowed views of the caller's arrays. xy holds two doubles per point; offsets holds count +
    // 1 entries, as the end of path i is the start of path i + 1.
    const double* xy;
    const uint32_t* offsets;
    uint32_t count;

    /// Refuses missing arrays, offsets that run backwards and points that are not numbers.
    void check() const {
        // Without paths offsets may be null, so nothing may be read before this return.
        if (count == 0) return;
        if (!offsets) throw GeoFailure("The path data is missing");
        for (uint32_t i = 0; i < count; ++i)
            if (offsets[i + 1] < offsets[i]) throw GeoFailure("The path offsets run backwards");
        // Once the offsets are known not to run backwards, the last one bounds every path. Offsets
        // {2, 5} cover points 2 to 4, so values 4 to 9 of xy are tested and the ones before are
        // left alone.
        const uint32_t points = offsets[count];
        // A null xy passes when every path is empty, because no point is then read.
        if (points > offsets[0] && !xy) throw GeoFailure("The path data is missing");
        for (size_t k = size_t(offsets[0]) * 2; k < size_t(points) * 2; ++k)
            if (!std::isfinite(xy[k])) throw GeoFailure("A path has a point that is not a number");
    }
};

// Converts path by path, keeping order and empty paths. The check comes first because the reserve
// below subtracts unsigned offsets, which would wrap to a huge size if they ran backwards.
ClipperLib::Paths toPaths(const FlatPaths& in) {
    in.check();
    ClipperLib::Paths paths(in.count);
    for (uint32_t i = 0; i < in.count; ++i) {
        paths[i].reserve(in.offsets[i + 1] - in.offsets[i]);
        for (uint32_t k = in.offsets[i]; k < in.offsets[i + 1]; ++k) {
            const double x = in.xy[2 * size_t(k)], y = in.xy[2 * size_t(k) + 1];
            // Tested before the conversion: llround gives no defined value once the scaled
            // coordinate leaves the integer range.
            if (std::abs(x) > kLimit || std::abs(y) > kLimit) throw GeoFailure("A point lies too far from the origin");
            paths[i].emplace_back(ClipperLib::cInt(std::llround(x * kScale)),
                                  ClipperLib::cInt(std::llround(y * kScale)));
        }
    }
    return paths;
}

// Back to millimetres. release() takes the block out of the temporary owner, whose destructor
// would otherwise free what the caller receives.
GeoPaths* toGeoPaths(const ClipperLib::Paths& paths) {
    return pathsOf(paths,
                   [](const ClipperLib::IntPoint& p) {
                       return Vec2{double(p.X) / kScale, double(p.Y) / kScale};
                   })
        .release();
}

// Reports by throwing, so it is called inside guarded, ahead of the work whose result would have
// nowhere to go.
void requireOutput(const void* out) {
    if (!out) throw GeoFailure("The geometry kernel failed");
}

ClipperLib::PolyFillType fillType(int rule) {
    switch (rule) {
    case 0: return ClipperLib::pftEvenOdd;
    case 1: return ClipperLib::pftNonZero;
    case 2: return ClipperLib::pftPositive;
    default: return ClipperLib::pftNegative;
    }
}

} // namespace
} // namespace TolvaKernel::geo

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

extern "C" {

int geo_triangulate(const double* xy, const uint32_t* offsets, uint32_t polygonCount, uint32_t** triangles,
                    uint32_t* triangleCount, char* err, double epsilon) {
    return guarded(err, [&] {
        requireOutput(triangles);
        requireOutput(triangleCount);
        const FlatPaths in{xy, offsets, polygonCount};
        // This function works on the raw doubles and bypasses toPaths, so it has to run the check
        // itself; neither kScale nor kLimit applies here.
        in.check();
        std::vector<Vec2> points;
        std::vector<std::vector<uint32_t>> loops(polygonCount);
        if (polygonCount > 0) {
            // Sized from point 0 even if offsets[0] is larger, so that an index here equals the
            // index in the caller's list. No loop refers to the skipped leading entries.
            points.resize(offsets[polygonCount]);
            for (uint32_t k = offsets[0]; k < offsets[polygonCount]; ++k)
                points[k] = {xy[2 * size_t(k)], xy[2 * size_t(k) + 1]};
            // Loops hold flat indices, not positions within the loop: offsets {0, 4, 7} make the
            // second loop 4, 5, 6.
            for (uint32_t i = 0; i < polygonCount; ++i)
                for (uint32_t k = offsets[i]; k < offsets[i + 1]; ++k) loops[i].push_back(k);
        }
        const auto result = triangulatePolygons(points, loops, epsilon);
        // Keeps three indices per triangle countable in a uint32_t.
        if (result.size() > std::numeric_limits<uint32_t>::max() / 3) throw GeoFailure(GeoStatus::resultTooLarge);
        // An empty result still gets room for one triangle, since malloc(0) may return null and
        // would be mistaken for exhausted memory. Nothing after the null test throws, so the raw
        // pointer cannot leak.
        auto* list = static_cast<uint32_t*>(std::malloc(std::max<size_t>(result.size(), 1) * 3 * sizeof(uint32_t)));
        if (!list) throw std::bad_alloc();
        for (size_t t = 0; t < result.size(); ++t)
            for (int c = 0; c < 3; ++c) list[3 * t + c] = result[t][c];
        *triangles = list;
        *triangleCount = uint32_t(result.size());
    });
}

int geo_union(const double* xy, const uint32_t* offsets, uint32_t pathCount, int fillRule, GeoPaths** out, char* err) {
    return guarded(err, [&] {
        requireOutput(out);
        ClipperLib::Clipper clipper;
        // No usable path (none, or all too short or flat) is an empty union, not a failure.
        const bool any = clipper.AddPaths(toPaths({xy, offsets, pathCount}), ClipperLib::ptSubject, true);
        // Stays empty when Execute is skipped, which yields a path set with no paths.
        ClipperLib::Paths solution;
        const auto fill = fillType(fillRule);
        if (any && !clipper.Execute(ClipperLib::ctUnion, solution, fill, fill))
            throw GeoFailure("The paths could not be joined");
        *out = toGeoPaths(solution);
    });
}

int geo_clip(const double* subjectXY, const uint32_t* subjectOffsets, uint32_t subjectCount, const double* clipXY,
             const uint32_t* clipOffsets, uint32_t clipCount, int op, GeoPaths** out, char* err) {
    return guarded(err, [&] {
        requireOutput(out);
        ClipperLib::Clipper clipper;
        bool any = clipper.AddPaths(toPaths({subjectXY, subjectOffsets, subjectCount}), ClipperLib::ptSubject, true);
        // AddPaths must stand left of the ||: with any first, a usable subject would short-circuit
        // the call and the clip paths would never be added.
        if (clipCount != 0)
            any = clipper.AddPaths(toPaths({clipXY, clipOffsets, clipCount}), ClipperLib::ptClip, true) || any;
        const auto type = op == 0   ? ClipperLib::ctUnion
                          : op == 1 ? ClipperLib::ctDifference
                                    : ClipperLib::ctIntersection;
        ClipperLib::Paths solution;
        if (any && !clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            throw GeoFailure("The paths could not be combined");
        *out = toGeoPaths(solution);
    });
}

int geo_offset(const double* xy, const uint32_t* offsets, uint32_t pathCount, int joinType, int endType, GeoPaths** out,
               char* err, double delta, double arcTolerance) {
    return guarded(err, [&] {
        requireOutput(out);
        // The finite test is needed on its own, as a NaN compares false against kLimit and would
        // slip through.
        if (!std::isfinite(delta) || std::abs(delta) > kLimit) throw GeoFailure("The offset distance is not usable");
        const auto join = joinType == 1   ? ClipperLib::jtMiter
                          : joinType == 2 ? ClipperLib::jtSquare
                                          : ClipperLib::jtRound;
        const auto end = endType == 1   ? ClipperLib::etOpenRound
                         : endType == 2 ? ClipperLib::etOpenButt
                         : endType == 3 ? ClipperLib::etClosedLine
                                        : ClipperLib::etClosedPolygon;
        // Lengths go to the clipper in its units, so 0.01 mm becomes 10485.76. A tolerance that is
        // not finite becomes 0, which makes the clipper use its own default.
        const double tolerance = std::isfinite(arcTolerance) ? arcTolerance * kScale : 0;
        // The miter limit 2.0 is a multiple of delta, not a length, and is therefore not scaled.
        ClipperLib::ClipperOffset offsetter(2.0, tolerance);
        offsetter.AddPaths(toPaths({xy, offsets, pathCount}), join, end);
        ClipperLib::Paths solution;
        // This Execute returns nothing, unlike the one of Clipper, so there is no result to test.
        // A positive delta grows closed polygons, a negative one shrinks them.
        offsetter.Execute(solution, delta * kScale);
        *out = toGeoPaths(solution);
    });
}

} // extern "C"
