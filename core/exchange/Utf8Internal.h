#pragma once
// UTF-8 checks shared by the zip reader (entry names) and the STL reader (text files).
#include <string>
#include <string_view>

namespace TolvaCore::Utf8 {

/// Whether the bytes are well-formed UTF-8.
bool isValid(std::string_view bytes);

/// The bytes with each maximal ill-formed subsequence replaced by U+FFFD.
std::string repaired(std::string_view bytes);

} // namespace TolvaCore::Utf8
