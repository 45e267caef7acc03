#pragma once
// Helpers shared by the map file readers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace TolvaCore {

/// Metres in a degree of latitude, and of longitude at the equator.
constexpr double metresPerDegree = 111320;

/// The whole text as a C-locale number (an optional leading "+", "inf" and "nan" included).
std::optional<double> readMapNumber(std::string_view text);

/// Pictures larger than this on a side, or in all, are refused before anything is decoded.
constexpr long long mapSideLimit = 100000;
constexpr long long mapPixelLimit = 300000000;

/// TIFF's LZW: MSB-first codes of 9 to 12 bits with the early width change. At most `limit`
/// bytes, so strips that share one long stream cost no more than their own size.
std::vector<uint8_t> tiffLzwDecode(const uint8_t* in, size_t size, size_t limit);
/// A zlib stream's raw DEFLATE body (header skipped, checksum ignored), at most `limit` bytes;
/// none when the data is damaged.
std::vector<uint8_t> tiffDeflateDecode(const uint8_t* in, size_t size, size_t limit);

} // namespace TolvaCore
