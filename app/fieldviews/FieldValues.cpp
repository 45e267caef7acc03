/*
 * Both comparisons are written so that NaN fails them and falls through to the lower bound; the
 * kernel's boundedInt does the rounding of counts.
 */
#include "app/fieldviews/FieldValues.h"

#include "kernel/core/Basics.h"

namespace Quarvel {

double atLeast(double x, double lower) { return x > lower ? x : lower; }

double clamped(double x, double lower, double upper) { return x > upper ? upper : atLeast(x, lower); }

std::int64_t roundedCount(double x, std::int64_t lower, std::int64_t upper) {
    return TolvaKernel::boundedInt(x, lower, upper, TolvaKernel::RoundingRule::toNearestOrAwayFromZero);
}

} // namespace Quarvel
