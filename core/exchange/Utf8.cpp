#include "core/exchange/Utf8Internal.h"

#include <cstdint>

namespace TolvaCore::Utf8 {
namespace {

// Length of the well-formed sequence at the start of `s`, or 0 with `bad` set to the length of
// the ill-formed prefix (at least 1) that one replacement character stands for.
size_t sequenceLength(std::string_view s, size_t& bad) {
    const auto b = static_cast<uint8_t>(s[0]);
    if (b < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF)
        length = 2;
    else if (b == 0xE0)
        length = 3, low = 0xA0;
    else if (b == 0xED)
        length = 3, high = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF)
        length = 3;
    else if (b == 0xF0)
        length = 4, low = 0x90;
    else if (b >= 0xF1 && b <= 0xF3)
        length = 4;
    else if (b == 0xF4)
        length = 4, high = 0x8F;
    else {
        bad = 1;
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto c = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
        if (i >= s.size() || c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) {
            bad = i;
            return 0;
        }
    }
    return length;
}

} // namespace

bool isValid(std::string_view bytes) {
    size_t bad = 0;
    while (!bytes.empty()) {
        const size_t n = sequenceLength(bytes, bad);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string repaired(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t bad = 0;
    while (!bytes.empty()) {
        if (const size_t n = sequenceLength(bytes, bad)) {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        } else {
            out.append("\xEF\xBF\xBD");
            bytes.remove_prefix(bad);
        }
    }
    return out;
}

} // namespace TolvaCore::Utf8
