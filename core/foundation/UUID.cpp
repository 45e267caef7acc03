/*
 * Makes, parses, prints and hashes 16-byte identifiers, and derives further ones from them.
 * Parsing takes hex digits of either case while printing writes upper case, so text read and
 * printed again comes out in one form.
 */
#include "core/foundation/UUID.h"

#include <random>

namespace TolvaCore {

namespace {

// Positions of the hyphens in the text form.
constexpr bool isHyphenAt(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

UUID UUID::random() {
    // One generator per thread, seeded from the system's entropy source.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    UUID id;
    for (size_t i = 0; i < 16; i += 8) {
        uint64_t word = engine();
        for (size_t k = 0; k < 8; ++k) id.bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    // 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes 0xBF; the other 122 bits stay random.
    id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0F) | 0x40); // version 4
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    UUID id;
    size_t byte = 0;
    for (size_t i = 0; i < 36;) {
        if (isHyphenAt(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // The digit groups have even lengths, so `i + 1` stays within the 36 characters and
        // exactly 16 bytes are filled.
        int high = hexValue(text[i]), low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isHyphenAt(i + 1)) return std::nullopt;
        id.bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
        i += 2;
    }
    return id;
}

std::string UUID::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// Flips bits in bytes 12, 14 and 15 only, leaving version and variant intact: k = 258 flips 1 into
// byte 14 and 2 into byte 15. Only the low 16 bits of k count, and the same k applied twice gives
// back the original.
UUID UUID::part(int k) const {
    if (k < 1) return *this;
    UUID id = *this;
    id.bytes[12] ^= 0xA5;
    id.bytes[14] ^= uint8_t(k >> 8);
    id.bytes[15] ^= uint8_t(k);
    return id;
}

} // namespace TolvaCore

size_t std::hash<TolvaCore::UUID>::operator()(const TolvaCore::UUID& id) const noexcept {
    // The bytes are random already; folding them is enough.
    uint64_t a = 0, b = 0;
    for (size_t k = 0; k < 8; ++k) {
        a |= uint64_t(id.bytes[k]) << (8 * k);
        b |= uint64_t(id.bytes[8 + k]) << (8 * k);
    }
    // Without the multiplication, two equal halves would always cancel to zero.
    return static_cast<size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
