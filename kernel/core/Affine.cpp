/*
 * Builds affine maps from 12 numbers and tells whether one keeps shapes similar, by holding its
 * columns against the scale taken from its determinant.
 */
#include "kernel/core/Affine.h"

#include "kernel/core/KernelError.h"

#include <cmath>

namespace TolvaKernel {

Affine Affine::fromMatrix(std::span<const double> m) {
    if (m.size() != 12) throw KernelError(KernelError::Kind::input, "A transform needs exactly 12 numbers.");
    return {Mat3::fromRows({m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}), {m[3], m[7], m[11]}};
}

const Affine& Affine::identity() {
    static const Affine a{};
    return a;
}

double Affine::scale() const { return std::cbrt(std::fabs(linear.determinant())); }

bool Affine::isSimilarity() const {
    const double s = scale();
    const double s2 = s * s;
    // Squared lengths are compared, so the tolerance grows with s²: scale 10 allows 1e-7, while
    // scales below 1 keep 1e-9.
    const double tol = s2 >= 1 ? 1e-9 * s2 : 1e-9;
    const auto& c = linear.col;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(dot(c[i], c[i]) - s2) < tol)) return false;
    return std::fabs(dot(c[0], c[1])) < tol && std::fabs(dot(c[0], c[2])) < tol && std::fabs(dot(c[1], c[2])) < tol;
}

} // namespace TolvaKernel
