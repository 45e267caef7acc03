#pragma once
// Flat faces made from profiles, and profiles read back from a shape's faces.
#include "kernel/core/Shape.h"

#include <cstdint>
#include <vector>

namespace TolvaKernel {

/// The filled triangles of a profile: the points of all loops in loop order (outer first) and
/// three indices per triangle, turning the same way as the outer loop.
struct ProfileFill {
    std::vector<Vec2> points;
    std::vector<uint32_t> triangles;
};

/// Fills a profile with triangles; fails with a `kernel` error when the loops cannot be filled.
ProfileFill fillProfile(const Profile& profile);

/// One plane face per profile, in order, each keeping its profile.
Body faceBody(const std::vector<Profile>& profiles);

/// One profile per face of the shape: the face's own, or the outline of a flat face.
/// Fails when the shape has no faces or a curved face carries no profile.
std::vector<Profile> profiles(const Shape& shape);

namespace Kernel {
/// A shape of plane faces, one per closed region the loops of segments make on the plane,
/// nested as holes where one lies inside another.
ShapeRef face(const Plane& plane, const std::vector<std::vector<Segment>>& loops);
} // namespace Kernel

} // namespace TolvaKernel
