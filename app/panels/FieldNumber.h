#pragma once
// How the inspector's number fields show and read numbers: in the user's number style, with the
// digit grouping of their locale and at most three decimals.
#include <optional>
#include <string>
#include <string_view>

namespace Quarvel {

/// The marks of the user's locale; the window takes them from the toolkit, tests set them.
struct NumberStyle {
    std::string decimal = ".";
    std::string group = ",";
    std::string minus = "-";
    friend bool operator==(const NumberStyle&, const NumberStyle&) = default;
};

/// The value rounded to three decimals for display only, trailing zeros dropped, the whole part
/// grouped by threes: 1234.5 reads "1,234.5", 1.23456 "1.235", 2 "2".
std::string formatFieldNumber(double value, const NumberStyle& style);
/// A finite number written in the style: surrounding spaces, a leading sign, one decimal mark and
/// group marks between groups of three digits of the whole part only. Anything else is none, so
/// "1,5" in English is refused rather than read as 15.
std::optional<double> parseFieldNumber(std::string_view text, const NumberStyle& style);

} // namespace Quarvel
