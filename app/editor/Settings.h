#pragma once
// The user's stored preferences as typed values under string keys. The application keeps them
// in its toolkit's settings store; tests keep them in memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Quarvel {

class Settings {
public:
    using Value = std::variant<bool, int64_t, double, std::string>;

    virtual ~Settings() = default;

    virtual std::optional<Value> value(std::string_view key) const = 0;
    virtual void set(std::string_view key, Value value) = 0;

    /// The value under `key` when it is a number (an integer or a double).
    std::optional<double> number(std::string_view key) const;
    /// The value under `key` when it is a string.
    std::optional<std::string> string(std::string_view key) const;
};

} // namespace Quarvel
