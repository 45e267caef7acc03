#pragma once
// The closed regions of a loose set of sketch curves (crossing, touching, overlapping, dangling).
#include "kernel/core/Shape.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace TolvaKernel {

namespace Arrangement {

/// One crossing of two straight pieces: parameters along each (0 at start, 1 at end) and the point.
struct Hit {
    double t = 0, u = 0;
    Vec2 point;
    friend bool operator==(const Hit&, const Hit&) = default;
};

/// The crossings (or collinear overlaps' end points) of pieces a→b and c→d within `tolerance`.
std::vector<Hit> hits(Vec2 a, Vec2 b, Vec2 c, Vec2 d, double tolerance);

/// Vertices welded within 1e-6, found through a hash of 1e-6 cells.
class Vertices {
public:
    /// The number of a vertex within 1e-6 of p (the first found), or of a new one at p.
    uint32_t vertexIndex(Vec2 p);
    const std::vector<Vec2>& points() const { return points_; }

private:
    struct CellHash {
        size_t operator()(const std::pair<int64_t, int64_t>& c) const {
            return std::hash<int64_t>()(c.first) * 0x9E3779B97F4A7C15ull ^ std::hash<int64_t>()(c.second);
        }
    };
    std::vector<Vec2> points_;
    std::unordered_map<std::pair<int64_t, int64_t>, std::vector<uint32_t>, CellHash> cells_;
};

/// Every bounded region of the curves' planar arrangement as a profile on `plane`: the region's
/// outline counter-clockwise first, then the outlines of separate shapes inside it as holes.
/// Curve numbers are positions in `curves`. Curves must have finite coordinates below 1e12.
std::vector<Profile> regions(const Plane& plane, const std::vector<Segment>& curves, double chord, double angle);

} // namespace Arrangement

namespace Kernel {
/// One flat one-face shape per region of the curves, in region order.
std::vector<ShapeRef> regions(const Plane& plane, const std::vector<Segment>& curves);
} // namespace Kernel

} // namespace TolvaKernel
