#pragma once
// The steps of a safe replacement, seen by the tests.
#include <filesystem>
#include <functional>

namespace TolvaCore::SafeFile {

/// Puts the entry `fresh` at `target` where the file system cannot swap two entries in one step
/// (network file systems): what stands at `target` is renamed aside, `fresh` put in its place and
/// the old entry removed. When another program puts an entry at `target` meanwhile, the one put
/// last stays and no entry set aside is left. Throws `Failure` naming `target`.
void placeByRenames(const std::filesystem::path& fresh, const std::filesystem::path& target);

/// Called, where set, before each step of a replacement that changes the file system: making,
/// writing, linking, copying or opening up an entry, a swap or rename, a removal. A test ends the
/// process or throws there, at each step in turn, to see what every step leaves on disk.
extern std::function<void()> beforeStep;

} // namespace TolvaCore::SafeFile
