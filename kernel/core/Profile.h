#pragma once
// Flat regions as closed polygons that remember the curves they were sampled from.
#include "kernel/core/Affine.h"
#include "kernel/core/Basics.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Segment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace TolvaKernel {

/// The kind of source curve an edge was sampled from: an arc (its circle in plane coordinates),
/// a straight line, or anything else.
struct CurveTag {
    struct Arc {
        Vec2 center;
        double radius = 0;
        friend bool operator==(const Arc&, const Arc&) = default;
    };
    struct Line {
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Free {
        friend bool operator==(const Free&, const Free&) = default;
    };

    std::variant<Arc, Line, Free> value{Free{}};
    friend bool operator==(const CurveTag&, const CurveTag&) = default;

    static CurveTag arc(Vec2 center, double radius) { return {Arc{center, radius}}; }
    static CurveTag line() { return {Line{}}; }
    static CurveTag free() { return {Free{}}; }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }
};

/// What one loop edge came from: the number of its source curve (edges of one curve become one
/// face when extruded) and the curve's kind.
struct EdgeInfo {
    std::int64_t curve = 0;
    CurveTag tag;
    friend bool operator==(const EdgeInfo&, const EdgeInfo&) = default;
};

/// A closed polygon in plane coordinates (the first point is not repeated) with one `EdgeInfo` per
/// edge: info[i] describes the edge from point i to point i + 1, the last one wraps to point 0.
struct Loop {
    std::vector<Vec2> points;
    std::vector<EdgeInfo> info;
    friend bool operator==(const Loop&, const Loop&) = default;

    /// The loop sampled from a closed chain of segments; curve numbers start at `firstCurve`, one
    /// per segment. Points closer than 1e-12 are merged.
    static Loop fromChain(const std::vector<Segment>& chain, std::int64_t firstCurve, const Tolerance& tolerance);
    /// The loop run backwards; every edge keeps its own information.
    Loop reversed() const;
    /// Polygon area corrected by the circular segment of every arc edge (positive counter-clockwise).
    double signedArea() const;
};

/// A flat region: loops[0] is the outer boundary (counter-clockwise in plane coordinates), the
/// others are holes directly inside it (clockwise).
struct Profile {
    Plane plane;
    std::vector<Loop> loops;
    friend bool operator==(const Profile&, const Profile&) = default;

    /// The profile moved by an affine map; arcs stay arcs only under similarities, and a mirroring
    /// map reverses the loops so the outer one stays counter-clockwise.
    Profile transformed(const Affine& affine) const;
};

/// Points sampled along a segment, from its start up to but not including its end, and the tag
/// every edge sampled from it gets.
struct SegmentSamples {
    std::vector<Vec2> points;
    CurveTag tag;
};
SegmentSamples samplePoints(const Segment& segment, const Tolerance& tolerance);

/// Orders and directs segments (any order, any direction) into one closed chain whose ends meet
/// within `tolerance`; nothing when they do not close.
std::optional<std::vector<Segment>> chainLoop(const std::vector<Segment>& segments, double tolerance);

/// Shoelace area of a polygon; positive counter-clockwise, 0 for no points.
double signedArea(const std::vector<Vec2>& points);

/// Groups counter-clockwise loops into profiles by containment: loops at even depth are outer
/// boundaries, their direct children (reversed) their holes.
std::vector<Profile> nestLoops(const std::vector<Loop>& loops, const Plane& plane);

/// The profiles of loops of segments on a plane. Throws a `KernelError` of kind input:
/// "Profile has no loops", or "Loop N is not closed" for the first loop that does not close.
std::vector<Profile> profiles(const Plane& plane, const std::vector<std::vector<Segment>>& loops,
                              const Tolerance& tolerance);

} // namespace TolvaKernel

template <>
struct std::hash<TolvaKernel::EdgeInfo> {
    std::size_t operator()(const TolvaKernel::EdgeInfo& e) const noexcept;
};
