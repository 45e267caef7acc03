#pragma once
// Affine maps of 3D space, as used by move, scale, mirror and pattern features.
#include "kernel/core/Vector.h"

#include <span>

namespace TolvaKernel {

/// p ↦ linear·p + offset; directions map by `linear` alone.
struct Affine {
    Mat3 linear;
    Vec3 offset;
    friend bool operator==(const Affine&, const Affine&) = default;

    /// From a row-major 3 × 4 matrix of exactly 12 numbers (linear part in the first three columns,
    /// offset in the fourth); any other count is a `KernelError` of kind input.
    static Affine fromMatrix(std::span<const double> m);
    static const Affine& identity();

    Vec3 apply(const Vec3& p) const { return linear * p + offset; }
    Vec3 applyDirection(const Vec3& v) const { return linear * v; }
    /// Whether `linear` is a rotation or reflection times one uniform scale.
    bool isSimilarity() const;
    /// The uniform scale of a similarity: the cube root of |det linear|.
    double scale() const;
};

} // namespace TolvaKernel
