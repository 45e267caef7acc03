#pragma once
// The kernel's frame operations: version, tolerance and affine transforms of shapes.
#include "kernel/core/Basics.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"

#include <span>
#include <string>

namespace TolvaKernel::Kernel {

/// The geometry wrapper's name and version and the libraries it is built on.
const std::string& version();
/// The constant discretisation tolerance of curved geometry (chord 0.01, angle 0.2).
const Tolerance& tolerance();

/// The shape under a row-major 3 × 4 affine matrix of exactly 12 numbers (another count is a
/// `KernelError` of kind input). Curved faces keep their surfaces only under similarities;
/// reflections reverse the winding.
ShapeRef transform(const Shape& shape, std::span<const double> matrix);
/// The shape moved by v.
ShapeRef translate(const Shape& shape, const Vec3& v);

} // namespace TolvaKernel::Kernel
