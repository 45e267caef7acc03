#pragma once
// The one formatter for numbers shown to the user.
#include <cstdint>
#include <string>

namespace TolvaCore {

/// The number with at most `maxDecimals` decimals, trailing zeros dropped, no grouping, and
/// the decimal mark of the process's numeric locale ("2.5" or "2,5"). Non-finite values are
/// written "inf", "-inf" and "nan".
std::string formatNumber(double value, int maxDecimals);

/// A size of data in the units a file manager shows: "2.5 GB", "256 MB", "12 KB" (at least 1 KB).
std::string formatSize(std::uintmax_t bytes);

} // namespace TolvaCore
