/*
 * Turns an orbiting viewpoint into matrices, and view points back into rays. The eye follows from
 * target, rotation and distance, the view matrix from the eye, and the clip planes of the
 * projection from the distance. Projecting a point applies projection times view and a ray applies
 * the inverse of that product, so both must keep the same depth range and direction of y. The
 * matrices are rebuilt on each call, so a changed camera field takes effect at once.
 */
#include "app/camera/Camera.h"
#include "app/camera/ViewProjector.h"

#include <cmath>

namespace Quarvel {

namespace {

// Fit never frames less than a sphere of this radius, so a point or a tiny part is not filled
// edge to edge with the eye inside it.
constexpr double minFitRadius = 5;
// Framing leaves this much room around the box.
constexpr double fitMargin = 1.1;
// Beyond this |z|, facing a direction takes world y as up, since world z no longer spans a plane with it.
constexpr double nearlyVertical = 0.999;

double length4(double x, double y, double z, double w) { return std::sqrt(x * x + y * y + z * z + w * w); }

double sinc(double x) { return x == 0 ? 1 : std::sin(x) / x; }

} // namespace

Quat Quat::fromAxisAngle(const Vec3& axis, double angle) {
    // A quaternion acts on a vector from both sides, hence the half angle: a quarter turn about z
    // gives z = w = 0.707. An axis that is not unit length would change the angle.
    const double s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

Quat Quat::fromMatrix(const Mat3& m) {
    auto at = [&](int row, int column) { return m.col[column][row]; };
    const double trace = at(0, 0) + at(1, 1) + at(2, 2);
    Quat q;
    // Each branch divides by four times a component that is large in its case, so s stays clear of
    // zero. A half turn about x has trace -1, where the first formula would divide by zero; the
    // second gives s = 4 and (1, 0, 0, 0).
    if (trace >= 0) {
        const double s = std::sqrt(trace + 1) * 2;
        q = {(at(2, 1) - at(1, 2)) / s, (at(0, 2) - at(2, 0)) / s, (at(1, 0) - at(0, 1)) / s, s / 4};
    } else if (at(0, 0) >= at(1, 1) && at(0, 0) >= at(2, 2)) {
        const double s = std::sqrt(1 + at(0, 0) - at(1, 1) - at(2, 2)) * 2;
        q = {s / 4, (at(0, 1) + at(1, 0)) / s, (at(0, 2) + at(2, 0)) / s, (at(2, 1) - at(1, 2)) / s};
    } else if (at(1, 1) >= at(2, 2)) {
        const double s = std::sqrt(1 + at(1, 1) - at(0, 0) - at(2, 2)) * 2;
        q = {(at(0, 1) + at(1, 0)) / s, s / 4, (at(1, 2) + at(2, 1)) / s, (at(0, 2) - at(2, 0)) / s};
    } else {
        const double s = std::sqrt(1 + at(2, 2) - at(0, 0) - at(1, 1)) * 2;
        q = {(at(0, 2) + at(2, 0)) / s, (at(1, 2) + at(2, 1)) / s, s / 4, (at(1, 0) - at(0, 1)) / s};
    }
    return q.normalized();
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(const Vec3& v) const { return matrix() * v; }

Mat3 Quat::matrix() const {
    const double n = dot(*this);
    // Dividing by the squared length lets unnormalised input still give a pure rotation; a zero
    // quaternion gives s = 0 and so the identity matrix.
    const double s = n == 0 ? 0 : 2 / n;
    const double xx = x * x * s, yy = y * y * s, zz = z * z * s;
    const double xy = x * y * s, xz = x * z * s, yz = y * z * s;
    const double wx = w * x * s, wy = w * y * s, wz = w * z * s;
    return Mat3::fromRows({1 - yy - zz, xy - wz, xz + wy}, {xy + wz, 1 - xx - zz, yz - wx},
                          {xz - wy, yz + wx, 1 - xx - yy});
}

Quat Quat::inverse() const {
    const double n = dot(*this);
    return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::normalized() const {
    const double n = length4(x, y, z, w);
    if (n == 0 || !std::isfinite(n)) return identity();
    return {x / n, y / n, z / n, w / n};
}

Quat slerp(const Quat& q0, const Quat& q1, double t) {
    // The angle between the two, taken from the lengths of difference and sum, stays accurate for
    // nearly equal rotations, where an arccosine would lose digits.
    const double theta = 2 * std::atan2(length4(q0.x - q1.x, q0.y - q1.y, q0.z - q1.z, q0.w - q1.w),
                                        length4(q0.x + q1.x, q0.y + q1.y, q0.z + q1.z, q0.w + q1.w));
    // This is sin((1 - t) * theta) / sin(theta), written with sinc so that theta = 0 gives the
    // weights 1 - t and t instead of 0 / 0.
    const double w0 = (1 - t) * sinc((1 - t) * theta) / sinc(theta);
    const double w1 = t * sinc(t * theta) / sinc(theta);
    return Quat{w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w}
        .normalized();
}

Mat4 Mat4::operator*(const Mat4& m) const {
    Mat4 r;
    for (int j = 0; j < 4; ++j) r.col[j] = *this * m.col[j];
    return r;
}

std::array<double, 4> Mat4::operator*(const std::array<double, 4>& v) const {
    std::array<double, 4> r{};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) r[i] += col[j][i] * v[j];
    return r;
}

Mat4 Mat4::inverse() const {
    // Gauss-Jordan elimination with partial pivoting on [A | I].
    std::array<std::array<double, 8>, 4> a{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) a[i][j] = col[j][i];
        a[i][4 + i] = 1;
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        const double p = a[c][c];
        for (double& e : a[c]) e /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.col[j][i] = a[i][4 + j];
    return r;
}

const Quat& Camera::defaultRotation() {
    // The tilt about x acts first, then the turn about z: local +Z goes to (0, -0.84, 0.54) and
    // then to about (0.60, -0.60, 0.54).
    static const Quat rotation = Quat::fromAxisAngle({0, 0, 1}, M_PI / 4) * Quat::fromAxisAngle({1, 0, 0}, 1.0);
    return rotation;
}

Quat Camera::rotationLookingFrom(const Vec3& direction) {
    const Vec3 d = TolvaKernel::normalize(direction);
    Vec3 up{0, 0, 1};
    // Flipping y with the sign of d.z keeps the view's right at world +X from straight above and
    // from straight below alike.
    if (std::fabs(d.z) > nearlyVertical) up = d.z > 0 ? Vec3{0, 1, 0} : Vec3{0, -1, 0};
    const Vec3 x = TolvaKernel::normalize(cross(up, d));
    const Vec3 y = cross(d, x);
    return Quat::fromMatrix(Mat3{{x, y, d}});
}

Vec3 Camera::eye() const { return target + rotation.rotate({0, 0, distance}); }

Mat4 Camera::viewMatrix() const {
    const Mat3 r = rotation.inverse().matrix();
    const Vec3 t = -(r * eye());
    Mat4 m;
    for (int j = 0; j < 3; ++j) m.col[j] = {r.col[j].x, r.col[j].y, r.col[j].z, 0};
    m.col[3] = {t.x, t.y, t.z, 1};
    return m;
}

Mat4 Camera::projection(double aspect) const {
    const double near = std::max(distance / 1000, 0.01);
    const double far = distance * 100 + 1000;
    Mat4 m;
    if (orthographic) {
        // Half the height a perspective view shows at the target's distance, so switching the
        // projection keeps the target at the same size.
        const double h = distance * std::tan(fieldOfView / 2);
        m.col = {{{1 / (aspect * h), 0, 0, 0},
                  {0, 1 / h, 0, 0},
                  {0, 0, -1 / (far - near), 0},
                  {0, 0, -near / (far - near), 1}}};
    } else {
        const double f = 1 / std::tan(fieldOfView / 2);
        m.col = {{{f / aspect, 0, 0, 0},
                  {0, f, 0, 0},
                  {0, 0, far / (near - far), -1},
                  {0, 0, near * far / (near - far), 0}}};
    }
    return m;
}

void Camera::pan(double dx, double dy, double viewHeight) {
    // World length of one view point at the target's depth: at distance 160 and the default angle,
    // 600 points cover about 101 units, so s is about 0.168.
    const double s = 2 * distance * std::tan(fieldOfView / 2) / std::max(viewHeight, 1.0);
    const Vec3 right = rotation.rotate({1, 0, 0});
    const Vec3 up = rotation.rotate({0, 1, 0});
    target += (-right * dx + up * dy) * s;
}

void Camera::fit(const Vec3& min, const Vec3& max) {
    target = (min + max) / 2;
    double r = TolvaKernel::length(max - min) / 2;
    if (r <= minFitRadius) r = minFitRadius;
    // The sine makes the edge of the view touch the sphere around the box; a tangent would cut
    // into it in perspective. A radius of 5 at the default angle gives 5 / 0.301 * 1.1, about
    // 18.3.
    distance = r / std::sin(fieldOfView / 2) * fitMargin;
}

namespace {

// A view of less than one point counts as one, so no division by zero reaches a ray or a point.
ViewSize usable(ViewSize size) { return {std::max(size.width, 1.0), std::max(size.height, 1.0)}; }

} // namespace

Ray Camera::ray(Vec2 at, ViewSize size) const {
    size = usable(size);
    const Mat4 inverse = (projection(size.width / size.height) * viewMatrix()).inverse();
    const double x = 2 * at.x / size.width - 1;
    // View y runs down and clip y runs up, so the top left point (0, 0) becomes (-1, 1).
    const double y = 1 - 2 * at.y / size.height;
    auto unproject = [&](double depth) {
        const auto p = inverse * std::array<double, 4>{x, y, depth, 1};
        return Vec3{p[0] / p[3], p[1] / p[3], p[2] / p[3]};
    };
    const Vec3 near = unproject(0), far = unproject(1);
    return {near, TolvaKernel::normalize(far - near)};
}

std::optional<Vec2> Camera::project(const Vec3& point, ViewSize size) const {
    return ViewProjector(*this, size)(point);
}

Camera Camera::interpolated(const Camera& to, double t) const {
    if (t >= 1) return to;
    Quat end = to.rotation;
    // A quaternion and its negative are the same rotation; a negative dot product means the other
    // sign is nearer, so flipping it makes slerp take the shorter arc.
    if (rotation.dot(end) < 0) end = {-end.x, -end.y, -end.z, -end.w};
    Camera c;
    c.target = target + (to.target - target) * t;
    // Even steps in scale; written as a factor so that t = 0 gives this distance to the bit.
    c.distance = distance * std::exp(t * (std::log(to.distance) - std::log(distance)));
    c.rotation = slerp(rotation, end, t);
    c.orthographic = orthographic && to.orthographic;
    c.fieldOfView = fieldOfView;
    return c;
}

} // namespace Quarvel
