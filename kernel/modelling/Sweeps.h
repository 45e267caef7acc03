#pragma once
// Paths as wire shapes, and the solids that profiles sweep along them. The frame is carried by
// the smallest rotation from each tangent to the next, so profiles turn with the path without
// twisting about it; a closed path shares out the twist left when the frame comes round.
#include "kernel/core/Shape.h"

#include <vector>

namespace TolvaKernel {

/// The segments chained end to end as wire edges (sample points up to each end point, in 3D),
/// tagged line, arc (axis along the normal for counter-clockwise arcs) or free.
std::vector<Wire::Edge> chainPath(const Plane& plane, const std::vector<Segment>& segments, const Tolerance& tolerance);

/// The solid the profiles sweep along the wire edges; the profiles should lie across the path's
/// start. Side faces are one per profile curve and wire edge, with exact surfaces where a line
/// or arc sweeps along a line or arc; open paths get a cap at each end.
Body sweepProfiles(const std::vector<Profile>& profiles, const std::vector<Wire::Edge>& edges);

/// A round rod (inner radius 0) or tube swept along the wire edges from a disc across the start.
Body pipeBody(const std::vector<Wire::Edge>& edges, double radius, double innerRadius, const Tolerance& tolerance);

/// Gives a plane face whose plane has drifted from its first triangle that triangle's plane,
/// then refits the faces.
void seatPlanarFaces(Body& body);

namespace Kernel {
/// A path shape: no triangles, one wire of the chained segments.
ShapeRef wire(const Plane& plane, const std::vector<Segment>& segments);
/// The profiles of `profile` swept along the first wire of `path`.
ShapeRef sweep(const Shape& profile, const Shape& path);
/// A rod or tube along the first wire of `path`.
ShapeRef pipe(const Shape& path, double radius, double innerRadius);
} // namespace Kernel

} // namespace TolvaKernel
