#pragma once
// The one formatter for numbers shown to the user.
#include <string>

namespace TolvaCore {

/// The number with at most `maxDecimals` decimals, trailing zeros dropped, no grouping, and
/// the decimal mark of the process's numeric locale ("2.5" or "2,5"). Non-finite values are
/// written "inf", "-inf" and "nan".
std::string formatNumber(double value, int maxDecimals);

} // namespace TolvaCore
