#pragma once
// How the field views bring a typed number into a field's range: lengths are clamped, counts are
// rounded half away from zero and then bounded. A value at or below the lower bound gives that
// bound, and so does a value that is not a number.
#include <cstdint>

namespace Quarvel {

/// `x`, or `lower` when `x` is at or below it.
double atLeast(double x, double lower);
/// `x` held within lower...upper.
double clamped(double x, double lower, double upper);
/// `x` rounded half away from zero and bounded to lower...upper.
std::int64_t roundedCount(double x, std::int64_t lower, std::int64_t upper);

} // namespace Quarvel
