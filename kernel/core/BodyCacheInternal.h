#pragma once
// The body cache's byte format, apart from the file handling.
#include "kernel/core/Body.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TolvaKernel {

std::vector<std::uint8_t> encodeBodyCache(const Body& body);
/// Decodes a whole cache; throws the reader's `KernelError`s (kind io).
Body decodeBodyCache(const std::uint8_t* data, std::size_t size);

} // namespace TolvaKernel
