#include "app/viewport/Expression.h"

#include <charconv>
#include <cmath>
#include <string>

namespace Quarvel {

namespace {

// The spaces a user may type between digits: ASCII white space and the Unicode separators
// (no-break and narrow no-break spaces, thin and other typographic spaces, line separators).
bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes one UTF-8 sequence at `i`; none for a malformed one.
std::optional<char32_t> decode(std::string_view s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead >= 0xF8 || i + size_t(extra) > s.size()) return std::nullopt;
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const auto next = static_cast<unsigned char>(s[i++]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

// Recursive descent over ASCII text; every rule shares the read position.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<double> whole() {
        const std::optional<double> value = sum();
        if (!value || at_ != text_.size() || !std::isfinite(*value)) return std::nullopt;
        return value;
    }

private:
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    std::optional<double> sum() { return chain(&Parser::product, '+', '-'); }
    std::optional<double> product() { return chain(&Parser::factor, '*', '/'); }

    // Operands joined by either of two operators, worked out left to right.
    std::optional<double> chain(std::optional<double> (Parser::*operand)(), char first, char second) {
        std::optional<double> value = (this->*operand)();
        while (value && at_ < text_.size() && (text_[at_] == first || text_[at_] == second)) {
            const char op = text_[at_++];
            const std::optional<double> next = (this->*operand)();
            if (!next) return std::nullopt;
            *value = op == '+'   ? *value + *next
                     : op == '-' ? *value - *next
                     : op == '*' ? *value * *next
                                 : *value / *next;
        }
        return value;
    }

    std::optional<double> factor() {
        if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+' || text_[at_] == '(')) {
            if (depth_ == maxExpressionNesting) return std::nullopt;
            ++depth_;
            const char c = text_[at_++];
            std::optional<double> value = c == '(' ? sum() : factor();
            if (value && c == '-') value = -*value;
            if (c == '(' && !take(')')) value.reset();
            --depth_;
            return value;
        }
        return number();
    }

    std::optional<double> number() {
        const size_t start = at_;
        while (at_ < text_.size() && ((text_[at_] >= '0' && text_[at_] <= '9') || text_[at_] == '.')) ++at_;
        if (at_ == start) return std::nullopt;
        double value = 0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
        if (error != std::errc() || end != last) return std::nullopt;
        return value;
    }

    std::string_view text_;
    size_t at_ = 0;
    int depth_ = 0;
};

} // namespace

std::optional<double> evaluateExpression(std::string_view text) {
    // Anything left that is not ASCII (other scripts' digits, fractions such as ½, letters) can
    // neither convert as a number nor be an operator.
    std::string ascii;
    ascii.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const std::optional<char32_t> c = decode(text, i);
        if (!c) return std::nullopt;
        if (isSpace(*c)) continue;
        if (*c >= 0x80) return std::nullopt;
        ascii.push_back(*c == ',' ? '.' : char(*c));
    }
    if (ascii.empty()) return std::nullopt;
    return Parser(ascii).whole();
}

} // namespace Quarvel
