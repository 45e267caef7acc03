#pragma once
// Affine matrices handed to the kernel: exactly 12 doubles, a 3x4 matrix row after row, the
// linear part in columns 1 to 3 and the translation in column 4.
#include <vector>

#include "kernel/core/Vector.h"

namespace TolvaCore::Affine {

/// Rows of `linear`, each followed by the matching component of `translation`.
std::vector<double> matrix(const TolvaKernel::Mat3& linear, const TolvaKernel::Vec3& translation);
/// The identity with a translation.
std::vector<double> translation(const TolvaKernel::Vec3& offset);
/// Rotation by `degrees` about the axis direction `axis` (any non-zero length) through `point`,
/// counter-clockwise seen from the axis's tip. Throws DocumentError when the axis has no length.
std::vector<double> rotation(double degrees, const TolvaKernel::Vec3& axis, const TolvaKernel::Vec3& point);
/// The point `p` under `m`.
TolvaKernel::Vec3 apply(const std::vector<double>& m, const TolvaKernel::Vec3& p);

} // namespace TolvaCore::Affine
