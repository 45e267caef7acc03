#include "core/foundation/CNumber.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace TolvaCore {

std::optional<double> readCNumber(std::string_view text) {
    // from_chars takes no leading plus.
    const std::string_view s =
        text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+' ? text.substr(1) : text;
    if (s.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; the C library gives the infinity or the underflow.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        const std::string copy(s);
        return strtod_l(copy.c_str(), nullptr, cLocale);
    }
    if (ec != std::errc()) return std::nullopt;
    return value;
}

} // namespace TolvaCore
