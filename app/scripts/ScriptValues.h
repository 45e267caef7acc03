#pragma once
// The value fields of a script's values: how a number field reads its text and keeps what the user
// types while the script is rewritten around it, how a slider maps to a value, and how choices
// are titled. The form commits through its owner's handlers on every accepted keystroke.
#include <optional>
#include <string>
#include <string_view>

#include "core/script/ScriptParameters.h"

namespace Quarvel {

/// A finite number after trimming white space and line breaks, with a decimal comma read as a
/// point ("1,5", " 2.5 ", "1e2"); none for anything else ("2.5 mm", "inf", "").
std::optional<double> numberFromText(std::string_view text);

/// The text of one number field.
class NumberFieldText {
public:
    /// The field is shown with the committed value.
    explicit NumberFieldText(double value);
    /// The user typed: the number to commit when the text reads as one other than the value.
    std::optional<double> edit(std::string text);
    /// The owner's value changed: a focused field keeps text that reads as exactly the new value
    /// ("2.50" for 2.5); otherwise it shows the value's stored form.
    void valueChanged(double value);
    void focusIn() { focused_ = true; }
    /// Leaving the field puts back the committed value's stored form.
    void focusOut();

    const std::string& text() const { return text_; }
    double value() const { return value_; }

private:
    std::string text_;
    double value_ = 0;
    bool focused_ = false;
};

/// Where a value shows on its slider: held within the range.
double sliderPosition(const TolvaCore::ScriptParameter& parameter);
/// The value a slider at x commits: whole for whole parameters, else to 2 decimals, halves away
/// from zero.
double sliderValue(const TolvaCore::ScriptParameter& parameter, double x);
/// A choice as listed: its first character in upper case ("left" → "Left").
std::string choiceTitle(std::string_view choice);

} // namespace Quarvel
