#pragma once
// The kernel's own exact binary file of one body.
#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"

#include <filesystem>

namespace TolvaKernel::Kernel {

/// Writes the shape's body, doubles bit for bit, to a temporary file that then replaces `path`.
/// Fails with kind io: "The body cache could not be written: " and the system's reason.
void writeCache(const Shape& shape, const std::filesystem::path& path);

/// Reads a body cache into a new shape. Fails with kind io: "The body cache could not be read: "
/// and the system's reason, "This body cache was written by another kernel", "The body cache is
/// cut short" or "The body cache is damaged" (any inconsistent content).
ShapeRef readCache(const std::filesystem::path& path);

} // namespace TolvaKernel::Kernel
