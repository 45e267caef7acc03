/*
 * Turns a number into a field's text and typed text back into a number, both with the minus, group
 * and decimal marks of a `NumberStyle`. Formatting rounds to three decimals, so reading the text
 * back can lose finer digits. Parsing rewrites the text in the plain form `std::from_chars` takes,
 * and gives none for what it can't read in full.
 */
#include "app/panels/FieldNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace Quarvel {

namespace {

constexpr int shownDecimals = 3;
constexpr size_t groupSize = 3;

bool allDigits(std::string_view s) {
    return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// The digits of a whole part, without its group marks; none when a mark is misplaced.
std::optional<std::string> ungrouped(std::string_view whole, std::string_view group) {
    // Unmarked digits pass at any length, even none at all; the caller deals with an empty whole
    // part.
    if (group.empty() || whole.find(group) == std::string_view::npos)
        return allDigits(whole) ? std::optional(std::string(whole)) : std::nullopt;
    std::string digits;
    bool first = true;
    for (;;) {
        const size_t mark = whole.find(group);
        const std::string_view part = whole.substr(0, mark);
        // With "," as the mark, "1,234" passes, while "12,34" and ",123" do not.
        const bool sized = first ? !part.empty() && part.size() <= groupSize : part.size() == groupSize;
        if (!sized || !allDigits(part)) return std::nullopt;
        digits += part;
        if (mark == std::string_view::npos) return digits;
        whole.remove_prefix(mark + group.size());
        first = false;
    }
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::string formatFieldNumber(double value, const NumberStyle& style) {
    // The largest double has 309 digits before the point, so sign, point and three decimals fit
    // easily.
    std::array<char, 400> buffer{};
    const auto format = std::isfinite(value) ? std::chars_format::fixed : std::chars_format::general;
    const auto end = std::isfinite(value)
                         ? std::to_chars(buffer.begin(), buffer.end(), value, format, shownDecimals).ptr
                         : std::to_chars(buffer.begin(), buffer.end(), value).ptr;
    std::string text(buffer.begin(), end);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // -0.0004 rounds to "-0.000", which is trimmed to "-0".
    if (text == "-0") text = "0";
    const bool negative = text.front() == '-';
    if (negative) text.erase(0, 1);
    const size_t point = std::min(text.find('.'), text.size());
    std::string shown;
    for (size_t i = 0; i < point; ++i) {
        // Counted from the point: "1234567" gets marks before its 2nd and 5th digits.
        if (i > 0 && (point - i) % groupSize == 0) shown += style.group;
        shown += text[i];
    }
    if (point < text.size()) shown += style.decimal + text.substr(point + 1);
    return negative ? style.minus + shown : shown;
}

std::optional<double> parseFieldNumber(std::string_view text, const NumberStyle& style) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string number;
    if (startsWith(text, style.minus) || startsWith(text, "-")) {
        // The style's minus may take several bytes, so its whole length is removed.
        text.remove_prefix(startsWith(text, style.minus) ? style.minus.size() : 1);
        number = "-";
    } else if (startsWith(text, "+")) {
        text.remove_prefix(1);
    }
    const size_t point = style.decimal.empty() ? std::string_view::npos : text.find(style.decimal);
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + style.decimal.size());
    const auto digits = ungrouped(whole, style.group);
    // One side of the point may be empty, not both: ".5" becomes "0.5" and "5." becomes "5", but
    // "." is refused.
    if (!digits || !allDigits(fraction) || (digits->empty() && fraction.empty())) return std::nullopt;
    number += (digits->empty() ? "0" : *digits) + "." + std::string(fraction);
    if (fraction.empty()) number.pop_back();
    double value = 0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || stop != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace Quarvel
