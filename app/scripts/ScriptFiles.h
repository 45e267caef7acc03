#pragma once
// Script files: the user's own Part Library parts, one ".qvscript" file each in the user's data
// folder, and reading any script file as text.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/script/PartLibrary.h"

namespace Quarvel {

/// Why a user part could not be saved: one sentence.
struct ScriptFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// "$XDG_DATA_HOME/Quarvel/Library", or under "~/.local/share" when that is not set.
std::filesystem::path userPartFolder();

/// The parts of the folder's ".qvscript" files (the extension compared exactly), ordered by name as a file
/// browser orders names: letter case aside, runs of digits by their value. Files that are no
/// regular file, larger than `maxUserPartBytes` or not UTF-8 are left out; a folder that cannot
/// be read gives none.
std::vector<TolvaCore::LibraryPart> userParts(const std::filesystem::path& folder);
/// Saves the script as a new file named by its title ("My part" without one; separators and
/// control characters become "-"), numbered " 2", " 3"… past names that are taken, and gives
/// the name. Never overwrites, and a failed write leaves no file. Throws `ScriptFileError`.
std::string saveUserPart(const std::filesystem::path& folder, std::string_view source);
/// Deletes a user part's file; anything that is not a plain file name under "mine/" is left
/// alone, and failures are ignored.
void removeUserPart(const std::filesystem::path& folder, const TolvaCore::LibraryPart& part);

/// The largest part file listed.
inline constexpr std::uintmax_t maxUserPartBytes = 8u << 20;
inline constexpr std::string_view scriptExtension = ".qvscript";

/// Script bytes as text: invalid UTF-8 reads as U+FFFD, so reading never fails.
std::string scriptText(std::string_view bytes);
/// Whether the bytes are UTF-8 throughout.
bool isUTF8(std::string_view bytes);

} // namespace Quarvel
