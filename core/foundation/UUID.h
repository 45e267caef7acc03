#pragma once
// Identifiers of steps, bodies, sketch entities and other stored records.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace TolvaCore {

/// A 128-bit identifier. Its text form is 36 characters: upper-case hexadecimal digits in groups
/// of 8, 4, 4, 4 and 12 separated by hyphens. A default-made UUID is all zeros (the nil UUID).
struct UUID {
    std::array<uint8_t, 16> bytes{};

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;

    /// A new random (version 4) UUID.
    static UUID random();
    /// Parses the 36-character text form; lower-case digits are accepted. Anything else gives absent.
    static std::optional<UUID> fromString(std::string_view text);
    /// The upper-case text form.
    std::string string() const;
    /// The id of part `k` (from 1) of the record with this id: bytes 12, 14 and 15 flipped, so that
    /// parts 1 to 65535 get distinct ids that stay the same from one rebuild to the next; below 1, this id.
    UUID part(int k) const;
};

} // namespace TolvaCore

template <>
struct std::hash<TolvaCore::UUID> {
    size_t operator()(const TolvaCore::UUID& id) const noexcept;
};
