#pragma once
// The viewpoint of a project window: a camera orbiting a target point, with the matrices the
// renderer draws with, rays for picking, projection of model points into the view, and the
// moves the editor animates between.
#include <array>
#include <optional>

#include "kernel/core/Vector.h"

namespace Quarvel {

using TolvaKernel::Mat3;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

/// A rotation as a unit quaternion (x, y, z imaginary, w real).
struct Quat {
    double x = 0, y = 0, z = 0, w = 1;
    friend bool operator==(const Quat&, const Quat&) = default;

    static Quat identity() { return {}; }
    /// The rotation by `angle` radians about a unit axis.
    static Quat fromAxisAngle(const Vec3& axis, double angle);
    /// The rotation of a matrix whose columns are orthonormal, normalised; the identity when the
    /// conversion gives a zero quaternion.
    static Quat fromMatrix(const Mat3& m);

    Quat operator*(const Quat& o) const;
    /// The rotation applied to a vector.
    Vec3 rotate(const Vec3& v) const;
    /// The rotation matrix; a quaternion that is not unit length is treated as its direction.
    Mat3 matrix() const;
    /// The inverse rotation: the conjugate over the squared length.
    Quat inverse() const;
    /// Scaled to unit length; the identity when the length is zero.
    Quat normalized() const;
    double dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};

/// Spherical interpolation from q0 (t = 0) to q1 (t = 1), normalised.
Quat slerp(const Quat& q0, const Quat& q1, double t);

/// A 4x4 matrix stored by columns, as in `m.col[j][i]` = row i, column j.
struct Mat4 {
    std::array<std::array<double, 4>, 4> col{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    friend bool operator==(const Mat4&, const Mat4&) = default;

    Mat4 operator*(const Mat4& m) const;
    std::array<double, 4> operator*(const std::array<double, 4>& v) const;
    /// The inverse; not finite when the matrix is singular.
    Mat4 inverse() const;
};

/// A size of the view in points.
struct ViewSize {
    double width = 800, height = 600;
    friend bool operator==(const ViewSize&, const ViewSize&) = default;
};

/// A ray from an origin along a unit direction.
struct Ray {
    Vec3 origin;
    Vec3 direction;
};

/// The view's camera. The camera frame has +X right, +Y up and +Z from the target towards the
/// eye; world +Z is up. View points are in points from the top left, y downwards.
struct Camera {
    Vec3 target;
    double distance = 160;
    Quat rotation = defaultRotation();
    bool orthographic = false;
    /// Vertical angle of view, radians.
    double fieldOfView = defaultFieldOfView;

    static constexpr double defaultFieldOfView = 0.6108652381980153;
    /// A view from the front right, 1 radian down from straight above.
    static const Quat& defaultRotation();
    /// The rotation whose local +Z is the direction d: the eye sits on the d side of the target.
    static Quat rotationLookingFrom(const Vec3& d);

    friend bool operator==(const Camera&, const Camera&) = default;

    Vec3 eye() const;
    /// World to camera.
    Mat4 viewMatrix() const;
    /// Depth maps to 0 at the near plane and 1 at the far plane.
    Mat4 projection(double aspect) const;
    /// Moves the target by a movement of the view in points, so the scene follows the pointer.
    void pan(double dx, double dy, double viewHeight);
    /// Frames the box with corners min and max; rotation, projection and field of view stay.
    void fit(const Vec3& min, const Vec3& max);
    /// The ray through a view point, starting on the near plane.
    Ray ray(Vec2 at, ViewSize size) const;
    /// The view point of a model point; absent when the point is not in front of the camera.
    std::optional<Vec2> project(const Vec3& point, ViewSize size) const;
    /// The camera between this one (t = 0) and `to` (t >= 1 gives `to` exactly): target linear,
    /// distance linear in its logarithm, rotation along the shorter arc, orthographic only when
    /// both are, the field of view this camera's.
    Camera interpolated(const Camera& to, double t) const;
};

} // namespace Quarvel
