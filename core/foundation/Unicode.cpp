/*
 * The text functions pass UTF-8 through ICU's UTF-16 strings and back with the root locale set,
 * while the predicates look up the Unicode properties of one code point.
 */
#include "core/foundation/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace TolvaCore::Unicode {

std::vector<Grapheme> graphemes(std::string_view text) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::vector<Grapheme> out;
    if (U_FAILURE(status)) throw std::runtime_error("The text could not be taken apart into characters.");
    it->setText(u);
    // Offsets count UTF-16 units, and each end becomes the next start. For empty text the first
    // next() already gives DONE, so the result is empty.
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE;
         start = end, end = it->next()) {
        Grapheme g;
        u.tempSubStringBetween(start, end).toUTF8String(g.text);
        // char32At joins a surrogate pair into one code point.
        g.first = u.char32At(start);
        out.push_back(std::move(g));
    }
    return out;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::string out;
    u.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

bool isWhite(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }
// Wider than the decimal digits: ½ and ² have a numeric type too.
bool isNumeric(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }
bool isLetter(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }

} // namespace TolvaCore::Unicode
