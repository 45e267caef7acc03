/*
 * Pins how script values pass between text fields, sliders and stored numbers. numberFromText
 * decides what counts as a number, NumberFieldText keeps the typed text apart from the stored
 * value while focused, and the slider functions keep positions and values within a parameter's
 * range.
 */
#include <gtest/gtest.h>

#include "app/scripts/ScriptValues.h"

namespace Quarvel {
namespace {

using TolvaCore::ScriptParameter;

TEST(ScriptValueFields, NumbersReadWithAPointOrAComma) {
    // White space around a number is dropped and a comma reads as the decimal point. Units, hex, a
    // doubled sign and numbers too large for a double, such as 1e999, give nothing.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"1,5", 1.5},
        {" 2.5 ", 2.5},
        {"\n-3\t", -3},
        {"1e2", 100},
        {"+4", 4},
        {"2.5 mm", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"1e999", std::nullopt},
        {"1.2.3", std::nullopt},
        {"+-1", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(numberFromText(text), number) << text;
}

TEST(ScriptValueFields, AFocusedFieldKeepsWhatIsTypedWhileItReadsAsTheValue) {
    NumberFieldText field(2.5);
    EXPECT_EQ(field.text(), "2.5");
    field.focusIn();
    // edit returns the number to commit, or nothing when the text is unreadable or equals the
    // current value.
    EXPECT_EQ(field.edit("2.50"), std::nullopt) << "the same number commits nothing";
    field.valueChanged(2.5);
    EXPECT_EQ(field.text(), "2.50");
    EXPECT_EQ(field.edit("1"), 1.0);
    EXPECT_EQ(field.edit("12"), 12.0);
    field.valueChanged(12);
    EXPECT_EQ(field.edit("12a"), std::nullopt);
    EXPECT_EQ(field.text(), "12a");
    // Losing focus drops the unreadable 12a and shows the last value, 12.
    field.focusOut();
    EXPECT_EQ(field.text(), "12");

    // The stored value differs from the typed one: the field shows the stored one.
    field.focusIn();
    EXPECT_EQ(field.edit("0.1234567"), 0.1234567);
    field.valueChanged(0.123457);
    EXPECT_EQ(field.text(), "0.123457");
}

TEST(ScriptValueFields, SlidersHoldTheValueInRangeAndRoundTheirSteps) {
    ScriptParameter whole;
    whole.value = 40;
    whole.range = ScriptParameter::Range{10, 80};
    // With a whole value and whole bounds the result rounds to an integer, and a half goes up.
    EXPECT_EQ(sliderValue(whole, 40.6), 41);
    EXPECT_EQ(sliderValue(whole, 40.5), 41);
    whole.value = 95;
    EXPECT_EQ(sliderPosition(whole), 80);

    ScriptParameter fine;
    fine.value = 1;
    fine.range = ScriptParameter::Range{0.5, 2};
    // The fractional range rounds to hundredths instead.
    EXPECT_DOUBLE_EQ(sliderValue(fine, 1.234), 1.23);
    fine.value = 0.1;
    EXPECT_EQ(sliderPosition(fine), 0.5);
}

TEST(ScriptValueFields, ChoicesShowACapitalFirstLetter) {
    EXPECT_EQ(choiceTitle("left"), "Left");
    // This letter takes two bytes in UTF-8, so changing one byte as for ASCII would not do.
    EXPECT_EQ(choiceTitle("\u00E4rm"), "\u00C4rm");
    EXPECT_EQ(choiceTitle(""), "");
}

} // namespace
} // namespace Quarvel
