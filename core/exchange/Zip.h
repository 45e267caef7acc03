#pragma once
// The zip container of 3MF packages: a writer of stored or deflated entries and a forgiving reader.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/exchange/MeshFileFailure.h"

namespace TolvaCore::Zip {

/// One named block of bytes in an archive.
struct Entry {
    std::string name; ///< UTF-8, written as it stands
    std::vector<uint8_t> data;
    friend bool operator==(const Entry&, const Entry&) = default;
};

/// Why an entry's bytes cannot be had.
enum class Flaw {
    none = 0,
    sizes = 1,    ///< its stated sizes do not fit its data (past the end of the archive, or unpacking to another size)
    stream = 2,   ///< its deflated data is broken or cut short
    method = 3,   ///< it is packed by a method other than stored (0) or deflated (8)
    tooLarge = 4, ///< it claims more than 1 GiB uncompressed, which its packed bytes could give
};

/// A record of an archive's central directory whose name lies inside the archive. A usable one
/// (no flaw) has its bytes inside the archive, is stored or deflated and claims at most 1 GiB.
struct Item {
    std::string name; ///< decoded as UTF-8, invalid sequences replaced by U+FFFD
    uint16_t method = 0;
    uint64_t dataStart = 0; ///< offset of the entry's stored bytes in the archive
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    Flaw flaw = Flaw::none;
    friend bool operator==(const Item&, const Item&) = default;
};

/// The archive of the entries in order, each stored or deflated, whichever is smaller; no ZIP64,
/// times, attributes or comments. Throws `MeshFile::Failure` (unwritable) when the entries exceed
/// what the format can hold: 65535 entries, names of 65535 bytes, 4 GiB of sizes and offsets.
std::vector<uint8_t> write(const std::vector<Entry>& entries);

/// Every usable entry of an archive by name (a later entry replaces an earlier one of the same
/// name). Entries that cannot be used are passed over; throws `MeshFile::Failure` when the
/// archive has no end record.
std::map<std::string, std::vector<uint8_t>> read(std::span<const uint8_t> archive);

/// The records of the central directory in order, flawed ones marked, without unpacking anything,
/// so callers can unpack only the entries they need with `extract`. Throws as `read`.
std::vector<Item> directory(std::span<const uint8_t> archive);

/// The bytes of one entry, or none (and why, into `flaw` when given) for a flawed record or a
/// deflated entry that does not inflate to exactly its stated size. Output grows with what the
/// stream really yields, never beyond the stated size.
std::optional<std::vector<uint8_t>> extract(std::span<const uint8_t> archive, const Item& item, Flaw* flaw = nullptr);

/// The CRC-32 of the zip format.
uint32_t crc32(std::span<const uint8_t> data);

/// The raw DEFLATE stream of the data, or none when it would not be strictly smaller than the
/// data (data of 64 bytes or fewer is never compressed).
std::optional<std::vector<uint8_t>> deflate(std::span<const uint8_t> data);

} // namespace TolvaCore::Zip
