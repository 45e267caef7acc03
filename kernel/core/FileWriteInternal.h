#pragma once
// Whole-file writes that never leave a half-written file behind.
#include <filesystem>
#include <string>
#include <string_view>

namespace TolvaKernel {

/// The system's description of an errno value.
std::string systemReason(int error);

/// Writes the bytes to a new file in the target's folder and renames it over the target. On any
/// failure the new file is removed and a `KernelError` of kind io says `failure` followed by the
/// system's description.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, const std::string& failure);

} // namespace TolvaKernel
