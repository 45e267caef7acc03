// The inspector's number text: grouped display rounded to three decimals, and reading back only
// numbers written in the user's style.
#include <gtest/gtest.h>

#include <limits>

#include "app/panels/FieldNumber.h"

namespace Quarvel {
namespace {

// The members are, in order, the decimal mark, the group mark and the minus sign.
const NumberStyle english{".", ",", "-"};
const NumberStyle german{",", ".", "-"};
// Narrow no-break space between groups and a real minus sign.
const NumberStyle swedish{",", "\u202f", "\u2212"};

// Rounding comes before grouping and before the sign is chosen: 999.9999 rounds to 1000 and so
// gains a group mark, and -0.0001 rounds to zero and loses its minus. Trailing zeros are not
// shown.
TEST(FieldNumber, ShowsGroupedAndRoundedForDisplayOnly) {
    struct Case {
        double value;
        const NumberStyle& style;
        std::string shown;
    };
    const Case cases[] = {
        {1234.5, english, "1,234.5"},
        {1.23456, english, "1.235"},
        {2, english, "2"},
        {2.5, german, "2,5"},
        {1234567.891, german, "1.234.567,891"},
        {-1234.5, english, "-1,234.5"},
        {-0.0001, english, "0"},
        {999.9999, english, "1,000"},
        {123, english, "123"},
        {-2.5, swedish, "\u22122,5"},
        {1234, swedish, "1\u202f234"},
        {0.1, english, "0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFieldNumber(c.value, c.style), c.shown) << c.value;
}

// Plain hyphens are read in the Swedish style too, beside its own minus sign. Spaces around the
// number are ignored, and a digit may be missing on one side of the decimal mark but not on both.
// Exponents and the words inf and nan are refused, as are 400 nines, which exceed the range of a
// double.
TEST(FieldNumber, ReadsNumbersInTheUsersStyleOnly) {
    struct Case {
        std::string text;
        const NumberStyle& style;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1.23456", english, 1.23456},
        {" 1,234.5 ", english, 1234.5},
        {"2,5", german, 2.5},
        {"1.234,5", german, 1234.5},
        {"-3", english, -3},
        {"+3", english, 3},
        {".5", english, 0.5},
        {"2.", english, 2},
        {"\u22122,5", swedish, -2.5},
        {"-2,5", swedish, -2.5},
        {"1\u202f234", swedish, 1234},
        // A group mark in the wrong place is a typing mistake, not a number.
        {"1,5", english, std::nullopt},
        {"12,34", english, std::nullopt},
        {",123", english, std::nullopt},
        {"1.5", german, std::nullopt},
        {"1.2,3", english, std::nullopt},
        {"1.2.3", english, std::nullopt},
        {"", english, std::nullopt},
        {"-", english, std::nullopt},
        {".", english, std::nullopt},
        {"abc", english, std::nullopt},
        {"inf", english, std::nullopt},
        {"nan", english, std::nullopt},
        {"1e3", english, std::nullopt},
        {"+-1", english, std::nullopt},
        {std::string(400, '9'), english, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseFieldNumber(c.text, c.style), c.value) << c.text;
}

// The values have at most three decimals, so rounding for display loses nothing and the comparison
// can be exact. A value such as 1.23456 would read back as 1.235.
TEST(FieldNumber, WhatIsShownReadsBackAsTheRoundedValue) {
    for (const NumberStyle* style : {&english, &german, &swedish})
        for (const double value : {0.0, -1234567.125, 0.001, 1e9, -0.5})
            EXPECT_EQ(parseFieldNumber(formatFieldNumber(value, *style), *style), value) << value;
}

} // namespace
} // namespace Quarvel
