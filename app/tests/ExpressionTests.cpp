// Reading typed values: decimal commas, spaces of every kind, arithmetic and its failures.
#include <gtest/gtest.h>

#include <string>

#include "app/viewport/Expression.h"

namespace Quarvel {
namespace {

TEST(Expression, ValuesAndRefusals) {
    const std::optional<double> none;
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"12", 12},
        {"1,5", 1.5},
        {"1.000,5", none}, // two points
        {"1 000", 1000},
        {"1\u202F000,5", 1000.5}, // narrow no-break space
        {"\u00A02\u20093\t", 23}, // no-break and thin spaces, a tab
        {"(2+3)*4", 20},
        {"(2+3", none},
        {"2+3)", none},
        {"", none},
        {"   ", none},
        {"1/0", none},
        {"0/0", none},
        {"1e3", none},
        {"2^3", none},
        {"\u00BD", none}, // ½ is numeric but no decimal number
        {"\u0663", none}, // an Arabic-Indic three
        {"+5", 5},
        {"-.5", -0.5},
        {"5.", 5},
        {".", none},
        {"2*-3", -6},
        {"--2", 2},
        {"-(1+2)*2", -6},
        {"8/4/2", 1},
        {"10-2-3", 5},
        {"12+", none},
        {"()", none},
        {"\xFF", none}, // not UTF-8
        {"1\xE2\x80", none},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(evaluateExpression(text), expected) << text;
}

TEST(Expression, NestingIsCappedInsteadOfOverflowingTheStack) {
    const auto nested = [](size_t depth, char open) {
        std::string text(depth, open);
        text += "1";
        if (open == '(') text += std::string(depth, ')');
        return text;
    };
    EXPECT_EQ(evaluateExpression(nested(maxExpressionNesting, '(')), 1);
    EXPECT_EQ(evaluateExpression(nested(maxExpressionNesting, '-')), 1);
    EXPECT_EQ(evaluateExpression(nested(maxExpressionNesting + 1, '(')), std::nullopt);
    EXPECT_EQ(evaluateExpression(nested(maxExpressionNesting + 1, '+')), std::nullopt);
    EXPECT_EQ(evaluateExpression(std::string(100000, '(')), std::nullopt);
    EXPECT_EQ(evaluateExpression(nested(100000, '-')), std::nullopt);
}

} // namespace
} // namespace Quarvel
