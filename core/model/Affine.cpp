/*
 * Builds 3x4 transforms as flat lists of 12 numbers and applies them to points. The builders all
 * finish in `matrix`, which fixes the layout that `apply` indexes without checking the length.
 */
#include "core/model/Affine.h"

#include <cmath>
#include <numbers>

#include "core/model/DocumentError.h"

namespace TolvaCore {

using TolvaKernel::Mat3;
using TolvaKernel::Vec3;

namespace Affine {

std::vector<double> matrix(const Mat3& linear, const Vec3& translation) {
    std::vector<double> m;
    m.reserve(12);
    for (int i = 0; i < 3; ++i) {
        Vec3 row = linear.row(i);
        m.insert(m.end(), {row.x, row.y, row.z, translation[i]});
    }
    return m;
}

std::vector<double> translation(const Vec3& offset) { return matrix(Mat3::identity(), offset); }

std::vector<double> rotation(double degrees, const Vec3& axis, const Vec3& point) {
    double length = TolvaKernel::length(axis);
    // The negated comparison also refuses a NaN length.
    if (!(length > 0) || !std::isfinite(length)) throw DocumentError("The rotation axis has no direction.");
    Vec3 u = axis / length;
    // The half angle feeds a unit quaternion (x, y, z, w), which the rows below expand into a
    // rotation matrix.
    double h = degrees * std::numbers::pi / 180 / 2;
    double s = std::sin(h), x = u.x * s, y = u.y * s, z = u.z * s, w = std::cos(h);
    Mat3 r = Mat3::fromRows({1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)});
    // This translation keeps `point` fixed: 90 degrees about z through (1, 0, 0) turns the point
    // to (0, 1, 0), so (1, -1, 0) brings it back.
    return matrix(r, point - r * point);
}

Vec3 apply(const std::vector<double>& m, const Vec3& p) {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

} // namespace Affine

} // namespace TolvaCore
