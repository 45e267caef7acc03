#pragma once
// Flat regions at a distance from a chain of 2D curves: a closed chain grown or shrunk, or a band
// along both sides of any chain. Lines stay lines and arcs arcs; junctions are closed with round
// arcs or lines through the corner and self-overlaps removed by a positive-winding union.
#include "kernel/core/Shape.h"

#include <optional>
#include <vector>

namespace TolvaKernel {

/// Segments joined end to end, and whether the chain closes.
struct SegmentChain {
    std::vector<Segment> segments;
    bool closed = false;
};

/// Orders and directs the segments into one chain (each start within `tolerance` of the previous
/// end); nothing when they do not form one chain.
std::optional<SegmentChain> chainSegments(const std::vector<Segment>& segments, double tolerance);

/// Unit tangent at the start, or at the end when `atEnd`.
Vec2 tangent(const Segment& segment, bool atEnd);

/// The chain run backwards, every segment reversed.
std::vector<Segment> reversedChain(const std::vector<Segment>& chain);

/// The segment moved `distance` to its left (against its direction of travel); Béziers and
/// ellipses become offset polylines; a circle shrunk to nothing gives no segment.
std::vector<Segment> offsetSegment(const Segment& segment, double distance);

/// The chain offset segment by segment, with its junctions filled by arcs round the corner where
/// the offsets part and by lines through the corner where they cross.
std::vector<Segment> offsetChain(const std::vector<Segment>& chain, bool closed, double distance);

/// The profiles at `distance` from the segments (see `Kernel::offset`).
std::vector<Profile> offsetCurves(const Plane& plane, const std::vector<Segment>& segments, double distance, bool band,
                                  const Tolerance& tolerance);

namespace Kernel {
/// A body of plane faces: the closed chain grown (positive distance) or shrunk, or with `band`
/// the band of half-width |distance| along the chain.
ShapeRef offset(const Plane& plane, const std::vector<Segment>& segments, double distance, bool band);
} // namespace Kernel

} // namespace TolvaKernel
