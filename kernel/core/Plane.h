#pragma once
// A plane with its own 2D coordinates: sketch planes, work planes and planar faces.
#include "kernel/core/Vector.h"

#include <cstddef>
#include <functional>

namespace TolvaKernel {

/// A plane by a point, its normal and the direction of its 2D x axis; the 2D y axis is
/// normal × xDir. Compared component by component.
struct Plane {
    Vec3 origin;
    Vec3 normal{0, 0, 1};
    Vec3 xDir{1, 0, 0};
    friend bool operator==(const Plane&, const Plane&) = default;

    /// Keeps `origin`; `normal` and `xDir` are each made unit length (not made perpendicular).
    static Plane make(const Vec3& origin, const Vec3& normal, const Vec3& xDir);
    static const Plane& xy();
    /// Normal -Y, so that the plane's 2D y axis is +Z.
    static const Plane& xz();
    static const Plane& yz();

    Vec3 yDir() const { return cross(normal, xDir); }
    /// Plane coordinates of a 3D point (its normal component dropped).
    Vec2 local(const Vec3& p) const {
        const Vec3 d = p - origin;
        return {dot(d, xDir), dot(d, yDir())};
    }
    /// The 3D point at plane coordinates p.
    Vec3 point(Vec2 p) const { return origin + xDir * p.x + yDir() * p.y; }
    /// The plane moved by `distance` along its normal.
    Plane offset(double distance) const { return make(origin + normal * distance, normal, xDir); }
};

} // namespace TolvaKernel

template <>
struct std::hash<TolvaKernel::Plane> {
    std::size_t operator()(const TolvaKernel::Plane& p) const noexcept;
};
