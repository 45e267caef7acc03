#pragma once
// Value lines at the top of a script ("w = 80  # Width (30 to 200)"): found by their shape, shown as
// value fields, and rewritten in place so that everything else on the line stays as it was.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace TolvaCore {

/// One value line of a script, as a value field shows it.
struct ScriptParameter {
    /// What sort of value the line holds; a choice carries its allowed texts in the order written.
    struct Kind {
        struct Choice {
            std::vector<std::string> options;
            friend bool operator==(const Choice&, const Choice&) = default;
        };
        struct Number {
            friend bool operator==(const Number&, const Number&) = default;
        };
        struct Toggle {
            friend bool operator==(const Toggle&, const Toggle&) = default;
        };
        struct Text {
            friend bool operator==(const Text&, const Text&) = default;
        };
        std::variant<Choice, Number, Toggle, Text> value = Number{};
        friend bool operator==(const Kind&, const Kind&) = default;

        static Kind choice(std::vector<std::string> options) { return {Choice{std::move(options)}}; }
        static Kind number() { return {Number{}}; }
        static Kind toggle() { return {Toggle{}}; }
        static Kind text() { return {Text{}}; }
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        template <class T>
        const T& get() const {
            return std::get<T>(value);
        }
    };

    /// A closed range written in the comment of a number line.
    struct Range {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::string name;
    Kind kind;
    /// The number; 1 or 0 for a toggle; 0 for texts and choices.
    double value = 0;
    /// The text between the quotes of a text or choice line; empty otherwise.
    std::string text;
    /// The comment without its range or choice list; the name when that leaves nothing.
    std::string label;
    std::optional<Range> range;
    /// 1-based number of the script line.
    std::size_t line = 0;
    friend bool operator==(const ScriptParameter&, const ScriptParameter&) = default;

    const std::string& id() const { return name; }
    /// A whole value inside a range with whole bounds: its slider moves in whole steps.
    bool isWhole() const;
};

/// Pure text functions on value lines, safe to call from any thread. Lines end at a line feed or at a
/// carriage return and line feed; a rewrite keeps every line's ending.
namespace ScriptParameters {

/// The value lines outside blocks, in line order; the first line of a name wins.
std::vector<ScriptParameter> parse(std::string_view script);
/// The script with new values for its number and toggle lines (a toggle is false for 0); names that
/// are no such line, and values that are not finite, change nothing.
std::string apply(const std::map<std::string, double>& values, std::string_view script);
/// The script with new texts for its text and choice lines; a double quote in a new text becomes an
/// apostrophe and a line break a space, so that the line still reads back.
std::string applyTexts(const std::map<std::string, std::string>& texts, std::string_view script);
/// A number as scripts write it: rounded to 6 decimals, whole values without a point.
std::string format(double value);
/// The comment lines at the very top of the script, joined by spaces.
std::string description(std::string_view script);
/// The first sentence of the description, at most 40 characters; none for a printed timeline.
std::optional<std::string> title(std::string_view script);

} // namespace ScriptParameters

} // namespace TolvaCore
