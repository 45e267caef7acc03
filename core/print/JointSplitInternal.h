#pragma once
// The steps of a joint split: lock corners, cut edges, material sections and lock placement.
// Positions along an edge are arc lengths from its start; everything is in the sketch plane's
// 2D coordinates.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/print/JointSplit.h"

namespace TolvaCore::JointSplit {

using TolvaKernel::Segment;
using TolvaKernel::Vec2;

// Lock shapes.

/// The rounding of corner `p` between the sides towards `a` and `b`: the arc (none for a radius,
/// or an angle, too small to round), where it leaves each side, and its setback from the corner.
struct Rounded {
    std::vector<Segment> arcs;
    Vec2 start, end;
    double setback = 0;
};
Rounded roundCorner(Vec2 p, Vec2 a, Vec2 b, double radius);

/// The points, each kept only when farther than `tolerance` from the last one kept.
std::vector<Vec2> withoutRepeats(const std::vector<Vec2>& points, double tolerance);
/// The segments as one point list, 96 steps per full turn, without repeats.
std::vector<Vec2> sampledOutline(const std::vector<Segment>& segments);

// Cut edges.

/// A point list with its running arc lengths (`lengths[0]` = 0, the last is the length).
struct Polyline {
    std::vector<Vec2> points;
    std::vector<double> lengths;

    static Polyline make(std::vector<Vec2> points);
    double length() const { return lengths.back(); }
    /// The segment holding arc length s (clamped to the polyline) and the fraction along it.
    std::pair<std::size_t, double> locate(double s) const;
    Vec2 point(double s) const;
    /// Unit direction of the segment at s; (1, 0) on a point or a zero-length segment.
    Vec2 direction(double s) const;
    /// The points from arc length a to b.
    std::vector<Vec2> piece(double a, double b) const;
    /// Total turning between a and b, radians.
    double turning(double a, double b) const;
};

/// The distance from p to the segment from a to b.
double segmentDistance(Vec2 p, Vec2 a, Vec2 b);

/// A line for every pair of consecutive points that are apart.
std::vector<Segment> lineSegments(const std::vector<Vec2>& points);

/// Where the ray from p along d leaves the box grown by 1 on every side; p when it never does.
Vec2 extendToBox(Vec2 p, Vec2 d, Vec2 min, Vec2 max);

/// A sketch curve's points and the 1-based number of its entity, for messages.
struct Curve {
    std::vector<Vec2> points;
    int number = 0;
};
/// A 2D box.
struct Rect {
    Vec2 min, max;
};
/// The curves cleaned, their open ends run out past the body (within `outer`) and divided where
/// they cross. Throws BuildFailure for an end inside `inner` when ends may not be extended.
std::vector<Polyline> prepareEdges(std::vector<Curve> curves, bool extendOpenEnds, const Rect& inner,
                                   const Rect& outer);

// Material sections.

/// A slice of the body parallel to the plane, as triangles in plane coordinates, three points each.
struct Slice {
    std::vector<Vec2> triangles;
    double fraction = 0, area = 0, perimeter = 0;
};
/// The slice 0.01 thick at `fraction` of the way from `low` to `high` along the normal, through
/// the body's rectangle grown by 1; empty where the body is not or cannot be meshed.
Slice crossSection(const TolvaKernel::Plane& plane, const TolvaKernel::Shape& body, double fraction, double low,
                   double high, const Rect& rect);

/// Up to three representative slices and their boxes; a point is in the material when a section
/// contains it.
struct Sections {
    std::vector<std::vector<Vec2>> triangles;
    std::vector<Rect> boxes;
    bool contains(std::size_t section, Vec2 p) const;
    bool inside(Vec2 p) const;
};
Sections materialSections(const TolvaKernel::Shape& body, const TolvaKernel::Plane& plane, const Rect& rect, double low,
                          double high);
std::vector<Rect> sectionBoxes(const std::vector<std::vector<Vec2>>& triangles);

// Lock placement.

/// Where a lock sits: its edge, the arc length of its centre, and which side owns the tab.
struct Spot {
    int edge = 0;
    double s = 0;
    bool tabLeft = true;
};
/// The spots of every edge in (edge, position) order, and the number of hand changes that found
/// nothing to change.
struct Spots {
    std::vector<Spot> spots;
    int unmatched = 0;
};
Spots placeSpots(const JointSplitSettings& settings, const std::vector<Polyline>& edges, const Sections& sections);

/// A lock built in place: its shape in plane coordinates, where its base leaves and rejoins the
/// edge, its frame, and why it is refused.
struct Placed {
    Spot spot;
    std::vector<Segment> segments;
    std::vector<Vec2> points;
    double from = 0, to = 0;
    Vec2 origin, x, y;
    std::optional<std::string> problem;
};
/// Absent when the lock kind has no shape.
std::optional<Placed> placeLock(int edge, bool tabLeft, const Polyline& polyline, const JointSplitSettings& settings,
                                double s);
/// Whether the lock keeps `minWall` of material around it in every section it stands in.
bool fitsMaterial(const Placed& lock, const JointSplitSettings& settings, const Sections& sections);
/// Whether two locks come closer than `minWall` (crossing outlines count only with a wall).
bool tooClose(const Placed& a, const Placed& b, double minWall);

/// Every lock tried, refused ones with their problem, and the warnings about them.
struct LockList {
    std::vector<Placed> locks;
    std::vector<std::string> warnings;
};
LockList lockList(const JointSplitSettings& settings, const std::vector<Polyline>& edges, const Sections& sections);

} // namespace TolvaCore::JointSplit
