/*
 * Keeps a number field's text apart from the model value behind it, so typing survives model
 * updates. `show` stores the value even while the field has focus, and leaving the field goes back
 * to it. `edit` sets `typed_` and a commit clears it, so Return followed by leaving the field
 * yields the number once.
 */
#include "app/panels/ValueField.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/commands/NumberText.h"

namespace Quarvel {

std::optional<double> ValueField::parse(std::string_view text) {
    std::string s(text);
    std::ranges::replace(s, ',', '.');
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto first = std::ranges::find_if_not(s, blank);
    // For blank text this is the start of the string while `first` is its end, hence the `>=`
    // below.
    const auto last = std::find_if_not(s.rbegin(), s.rend(), blank).base();
    if (first >= last) return std::nullopt;
    const char* begin = &*first;
    const char* end = begin + (last - first);
    // from_chars takes no leading plus; the C format does.
    if (*begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The whole trimmed text must be used up: "1.2.3" stops at the second point and gives none.
    // from_chars also reads "inf" and "nan", hence the finite test.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

void ValueField::show(double value) {
    value_ = value;
    if (focused_) return;
    text_ = formatNumber(value);
    typed_ = false;
}

void ValueField::edit(std::string text) {
    text_ = std::move(text);
    typed_ = true;
}

std::optional<double> ValueField::focusOut() {
    focused_ = false;
    const auto number = commit();
    // The field shows the model again; a committed number comes back through `show`.
    text_ = formatNumber(value_);
    return number;
}

std::optional<double> ValueField::commit() {
    if (!typed_) return std::nullopt;
    typed_ = false;
    if (const auto number = parse(text_)) return number;
    text_ = formatNumber(value_);
    return std::nullopt;
}

} // namespace Quarvel
