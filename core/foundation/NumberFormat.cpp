/*
 * Turns doubles and byte counts into display text; sizes pick a decimal unit, then go through the
 * number formatter.
 */
#include "core/foundation/NumberFormat.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace TolvaCore {

std::string formatNumber(double value, int maxDecimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The largest double has 309 digits before the mark, so with 17 decimals the text still fits
    // the buffer.
    maxDecimals = std::clamp(maxDecimals, 0, 17);
    char buffer[400];
    // printf writes the decimal mark of LC_NUMERIC, which the application sets from the user.
    std::snprintf(buffer, sizeof buffer, "%.*f", maxDecimals, value);
    std::string text = buffer;
    const char* mark = std::localeconv()->decimal_point;
    // Without a mark nothing is trimmed, so "100" keeps its zeros.
    if (const auto dot = text.find(mark); dot != std::string::npos) {
        size_t end = text.find_last_not_of('0');
        // "3.00" trims back to the mark, which goes too, whatever its byte length: "3".
        if (end == dot + std::strlen(mark) - 1) end = dot - 1;
        text.erase(end + 1);
    }
    // -0.04 at one decimal arrives here as "-0".
    if (text == "-0") text = "0";
    return text;
}

std::string formatSize(std::uintmax_t bytes) {
    constexpr double kilo = 1e3, mega = 1e6, giga = 1e9;
    const double size = double(bytes);
    if (size >= giga) return formatNumber(size / giga, 1) + " GB";
    if (size >= mega) return formatNumber(size / mega, 0) + " MB";
    return formatNumber(std::max(1.0, size / kilo), 0) + " KB";
}

} // namespace TolvaCore
