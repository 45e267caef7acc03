#pragma once
// Box, cylinder, sphere and torus placed by a frame plane. Face order is part of the contract:
// box faces -x, +x, -y, +y, bottom, top of the frame; cylinder side, bottom, top; sphere and
// torus one face each.
#include "kernel/core/Shape.h"

namespace TolvaKernel {

/// A box with one corner at the frame's origin, extending `size` along xDir, yDir and normal.
Body boxBody(const Vec3& size, const Plane& frame);
/// A sphere about the frame's origin, poles along its normal.
Body sphereBody(double radius, const Plane& frame, const Tolerance& tolerance);
/// A torus about the frame's normal through its origin.
Body torusBody(double major, double minor, const Plane& frame, const Tolerance& tolerance);

namespace Kernel {
ShapeRef box(const Vec3& size, const Plane& frame);
/// A circle of `radius` on the frame extruded by `height` along its normal.
ShapeRef cylinder(double radius, double height, const Plane& frame);
ShapeRef sphere(double radius, const Plane& frame);
ShapeRef torus(double major, double minor, const Plane& frame);
} // namespace Kernel

} // namespace TolvaKernel
