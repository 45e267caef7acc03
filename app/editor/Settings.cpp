/*
 * Narrows what `value` returns to one type; an absent key and a value of another type both give
 * nullopt, so callers can't tell them apart.
 */
#include "app/editor/Settings.h"

namespace Quarvel {

std::optional<double> Settings::number(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    if (const auto* d = std::get_if<double>(&*stored)) return *d;
    // Integers beyond 2^53 may round here.
    if (const auto* i = std::get_if<int64_t>(&*stored)) return double(*i);
    return std::nullopt;
}

std::optional<std::string> Settings::string(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&*stored)) return *s;
    return std::nullopt;
}

} // namespace Quarvel
