#pragma once
// Reading user text by user-perceived characters and classifying them by their Unicode properties.
#include <string>
#include <string_view>
#include <vector>

#include <unicode/umachine.h>

namespace TolvaCore::Unicode {

/// One user-perceived character: its UTF-8 text and its first code point, which decides its class.
struct Grapheme {
    std::string text;
    UChar32 first = 0;
};

/// `text` split into user-perceived characters (CR LF is one of them).
std::vector<Grapheme> graphemes(std::string_view text);

/// Full Unicode lower-casing, the same whatever the user's language ("İ" becomes "i̇", "Σ" "σ").
std::string lowercased(std::string_view text);

bool isWhite(UChar32 c);
bool isNumeric(UChar32 c);
bool isLetter(UChar32 c);

} // namespace TolvaCore::Unicode
