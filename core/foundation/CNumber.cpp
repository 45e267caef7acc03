#include "core/foundation/CNumber.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace TolvaCore {

namespace {

// strtod under the C locale, whatever the process's locale is; absent unless it takes the whole text.
std::optional<double> readWithCLibrary(std::string_view text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

bool isHexadecimal(std::string_view digits) {
    return digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
}

} // namespace

std::optional<double> readCNumber(std::string_view text) {
    // from_chars takes no leading plus.
    const std::string_view s =
        text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+' ? text.substr(1) : text;
    if (s.empty()) return std::nullopt;
    // from_chars reads no "0x" prefix; strtod does, and the text starts with a digit or sign here,
    // so it skips no white space either.
    if (isHexadecimal(s[0] == '-' ? s.substr(1) : s)) return readWithCLibrary(s);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size()) return std::nullopt;
    // from_chars leaves the value alone here; the C library gives the infinity or the underflow.
    if (ec == std::errc::result_out_of_range) return readWithCLibrary(s);
    if (ec != std::errc()) return std::nullopt;
    return value;
}

} // namespace TolvaCore
