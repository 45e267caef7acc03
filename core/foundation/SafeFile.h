#pragma once
// Reading and replacing files and folders so that a failed write never leaves a half-written
// entry in place of a good one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace TolvaCore::SafeFile {

/// The bytes of a regular file (a symbolic link is not followed), or none when it is no regular
/// file or cannot be read.
std::optional<std::vector<uint8_t>> read(const std::filesystem::path& path);

/// Whether `path` is a regular file or a folder itself, not a link to one.
bool isPlainFile(const std::filesystem::path& path);
bool isPlainFolder(const std::filesystem::path& path);

/// Writes `bytes` to a new or truncated file; false when the write did not complete.
[[nodiscard]] bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

/// Builds the new entry with `fill` at a fresh path beside `path`, then puts it in place: what
/// stood at `path` (file or folder) is moved aside first and removed only once the new entry
/// stands. A folder is thus replaced whole, never merged into. When `fill` or a move fails, the
/// half-built entry is removed, the old one is back, and the exception goes on to the caller.
void replace(const std::filesystem::path& path, const std::function<void(const std::filesystem::path&)>& fill);

} // namespace TolvaCore::SafeFile
