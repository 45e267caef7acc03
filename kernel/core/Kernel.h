#pragma once
// The kernel's frame operations: version, tolerance, affine transforms of shapes and STEP export.
#include "kernel/core/Basics.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace TolvaKernel::Kernel {

/// The name and version of our geometry engine and of the polygon library it is built on.
const std::string& version();
/// The constant discretisation tolerance of curved geometry (chord 0.01, angle 0.2).
const Tolerance& tolerance();

/// The shape under a row-major 3 × 4 affine matrix of exactly 12 numbers (another count is a
/// `KernelError` of kind input). Curved faces keep their surfaces only under similarities;
/// reflections reverse the winding.
ShapeRef transform(const Shape& shape, std::span<const double> matrix);
/// The shape moved by v.
ShapeRef translate(const Shape& shape, const Vec3& v);

/// One body to export: its product name and its colour (red, green, blue from 0 to 1), if any.
struct ExportItem {
    ShapeRef shape;
    std::string name;
    std::optional<Vec3f> color;
};
/// Writes the items, in order, as one STEP file that replaces `path` whole. The writer's
/// `KernelError`s pass unchanged (nothing is written then); a failed write is kind io.
void exportSTEP(const std::vector<ExportItem>& items, const std::filesystem::path& path);

/// One solid read from a STEP file: a new shape, the product name the file gives it and its
/// colour as the file gives it, or none.
struct ImportedSolid {
    ShapeRef shape;
    std::string name;
    std::optional<Vec3f> color;
};
/// The closed solids of a STEP file, discretised with `tolerance()`; fails with the reader's
/// `KernelError` when the file cannot be read or holds no closed solid.
std::vector<ImportedSolid> importSTEP(std::span<const std::uint8_t> bytes);

} // namespace TolvaKernel::Kernel
