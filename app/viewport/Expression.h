#pragma once
// Reads a number typed into a value box: a decimal comma counts as a point, spaces of any kind
// are ignored, and + - * / with unary signs and parentheses are worked out.
#include <optional>
#include <string_view>

namespace Quarvel {

/// Brackets and signs nest at most this deep; deeper text is refused rather than overflowing
/// the stack.
inline constexpr int maxExpressionNesting = 256;

/// The value of `text` (UTF-8), or none when it is empty, not a whole expression, nested too
/// deep or not finite (division by zero).
std::optional<double> evaluateExpression(std::string_view text);

} // namespace Quarvel
