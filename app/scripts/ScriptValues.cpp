/*
 * Converts between the values of a script and the text, slider positions and titles that stand for
 * them. A number field passes typed text to numberFromText and hands back a number only if it
 * differs from the committed value. The owner then reports the new value through valueChanged,
 * which decides whether the typed text may stay.
 */
#include "app/scripts/ScriptValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Quarvel {

namespace {

// Fractional slider values move in hundredths.
constexpr double sliderSteps = 100;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::optional<double> numberFromText(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    std::string plain(text);
    std::ranges::replace(plain, ',', '.');
    // from_chars takes no leading plus; the C conversion does.
    std::string_view digits = plain;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // Rejects a minus left behind by the plus just removed: "+-5" would otherwise read as -5.
    if (digits.empty() || digits.starts_with('-') != plain.starts_with('-')) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be used up, so "2.5 mm" fails at the space. The finite test is needed
    // because from_chars accepts "inf" and "nan".
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

NumberFieldText::NumberFieldText(double value) : text_(TolvaCore::ScriptParameters::format(value)), value_(value) {}

std::optional<double> NumberFieldText::edit(std::string text) {
    text_ = std::move(text);
    const auto number = numberFromText(text_);
    if (!number || *number == value_) return std::nullopt;
    return number;
}

void NumberFieldText::valueChanged(double value) {
    value_ = value;
    // While the user types "3,5", the text "3," already commits 3. When that value comes back the
    // text reads the same and stays; reformatting it would take the comma away.
    if (focused_ && numberFromText(text_) == value) return;
    text_ = TolvaCore::ScriptParameters::format(value);
}

void NumberFieldText::focusOut() {
    focused_ = false;
    text_ = TolvaCore::ScriptParameters::format(value_);
}

double sliderPosition(const TolvaCore::ScriptParameter& parameter) {
    if (!parameter.range) return parameter.value;
    // Only the position is held in range: 12 on a slider from 0 to 10 shows at 10, and the
    // parameter keeps 12.
    return std::clamp(parameter.value, parameter.range->lower, parameter.range->upper);
}

double sliderValue(const TolvaCore::ScriptParameter& parameter, double x) {
    if (parameter.isWhole()) return std::round(x);
    // 1.237 becomes 123.7, rounds to 124 and gives 1.24.
    return std::round(x * sliderSteps) / sliderSteps;
}

std::string choiceTitle(std::string_view choice) {
    if (choice.empty()) return {};
    const auto* s = reinterpret_cast<const uint8_t*>(choice.data());
    int64_t i = 0;
    UChar32 c;
    U8_NEXT(s, i, int64_t(choice.size()), c);
    if (c < 0) return std::string(choice);
    char upper[U8_MAX_LENGTH];
    int64_t length = 0;
    UBool failed = false;
    // The upper-case form may take a different number of bytes, so it is encoded separately and
    // joined to the rest. u_toupper maps one character to one, so "ß" stays as it is.
    U8_APPEND(upper, length, U8_MAX_LENGTH, u_toupper(c), failed);
    if (failed) return std::string(choice);
    return std::string(upper, size_t(length)) + std::string(choice.substr(size_t(i)));
}

} // namespace Quarvel
