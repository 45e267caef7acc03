#pragma once
// The STEP importer's entry: the closed solids of a file in millimetres, placed by its assembly
// structure, named by its products and coloured by its presentation styles.
#include "kernel/core/Basics.h"
#include "kernel/core/Body.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace TolvaKernel::StepReader {

/// One imported solid; the colour is as the file gives it (not clamped), or none.
struct Solid {
    Body body;
    std::string name;
    std::optional<Vec3f> color;
};

/// The solids of a file, in the order its product structure lists them. Fails with a
/// `KernelError` whose sentence says why the file cannot be read; there are no partial results.
std::vector<Solid> read(std::span<const std::uint8_t> bytes, const Tolerance& tolerance);

} // namespace TolvaKernel::StepReader
