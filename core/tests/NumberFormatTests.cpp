/*
 * Runs formatNumber over a table of values, decimal limits and expected texts, naming the value
 * when a row fails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/foundation/NumberFormat.h"

using TolvaCore::formatNumber;

TEST(NumberFormat, DropsTrailingZerosAndRounds) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // -0.001 rounds to zero at 2 decimals and must lose its minus sign.
    for (const Case& c : {Case{6, 1, "6"}, Case{2.5, 1, "2.5"}, Case{2.54, 1, "2.5"}, Case{30, 2, "30"},
                          Case{9.728, 2, "9.73"}, Case{12345678, 2, "12345678"}, Case{-0.001, 2, "0"},
                          Case{-1.25, 3, "-1.25"}, Case{0.1, 0, "0"}, Case{INFINITY, 2, "inf"}})
        EXPECT_EQ(formatNumber(c.value, c.decimals), c.text) << c.value;
}
