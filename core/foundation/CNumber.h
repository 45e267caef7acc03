#pragma once
// Reading a number from outside text in the C locale, whatever the user's locale is.
#include <optional>
#include <string_view>

namespace TolvaCore {

/// The double that the whole of `text` spells (an optional sign, digits, point, exponent, a
/// hexadecimal "0x1.8p3", "inf", "nan"; no white space), read as the C library does in the C locale: a value too large becomes an
/// infinity and one too small underflows. Absent when the text is not exactly one number.
std::optional<double> readCNumber(std::string_view text);

} // namespace TolvaCore
