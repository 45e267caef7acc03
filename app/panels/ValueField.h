#pragma once
// The text of one number field of the command panel: filled from the model value, kept while
// the user types, and read back as a number when committed.
#include <optional>
#include <string>
#include <string_view>

namespace Quarvel {

class ValueField {
public:
    /// A finite number in the C format after trimming spaces and tabs, a decimal comma read as a
    /// point ("2,5", " 7", "1e2"); none for anything else ("", "1.2.3", "1.234,5", "inf").
    static std::optional<double> parse(std::string_view text);

    /// The model value changed: shown unless the user is typing in the field.
    void show(double value);
    /// The user typed: the field now holds `text`.
    void edit(std::string text);
    void focusIn() { focused_ = true; }
    /// Leaves the field: commits what was typed and shows the model value again.
    std::optional<double> focusOut();
    /// Return, or leaving the field: the number to set when the user typed one since the field
    /// was filled. Text that is no number is put back to the value shown; untouched text sets
    /// nothing, so a rounded display never overwrites the model.
    std::optional<double> commit();

    const std::string& text() const { return text_; }
    bool focused() const { return focused_; }

private:
    std::string text_;
    double value_ = 0;
    bool typed_ = false;
    bool focused_ = false;
};

} // namespace Quarvel
