#pragma once
// Helical bodies: springs and the tool bodies of screw threads, swept round an axis in equal
// steps while rising by the pitch each turn.
#include "kernel/core/Shape.h"

#include <vector>

namespace TolvaKernel {

/// The profiles turned by `angle` radians about the axis while rising `pitch` per turn; mesh side
/// faces (one per profile curve) and planar caps.
Body helixSweep(const std::vector<Profile>& profiles, const Vec3& axisOrigin, const Vec3& axisDirection, double pitch,
                double angle, const Tolerance& tolerance);

/// The tool body of a screw thread on the frame's axis (origin on the axis, normal along it):
/// a trapezoid groove (triangle when `flat` is 0) cut `depth` inwards from `radius` (outwards when
/// negative), flanks leaning `flank` radians, spanning one pitch before and after `length`.
Body threadGrooveBody(const Plane& frame, double radius, double pitch, double length, double depth, double flank,
                      double flat, const Tolerance& tolerance);

namespace Kernel {
/// A spring of helix radius `radius` and round section `section` about the frame's normal,
/// starting at the frame's x direction; a negative pitch winds the other way.
ShapeRef coil(double radius, double pitch, double turns, double section, const Plane& frame);
/// The thread tool body of `threadGrooveBody`.
ShapeRef threadGroove(const Plane& frame, double radius, double pitch, double length, double depth, double flank,
                      double flat);
} // namespace Kernel

} // namespace TolvaKernel
