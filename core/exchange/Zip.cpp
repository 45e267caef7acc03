/*
 * Packs named byte blocks into a zip archive in memory and takes such archives apart again.
 * Writing grows two buffers side by side, the entries and the central directory that points back
 * at them, and joins them at the end. Reading starts from the end record, walks the directory into
 * items with their flaws marked, and unpacks an item only when asked; the read-everything call
 * simply chains these two steps. A missing end record throws, while damage to a single entry costs
 * only that entry. The only state kept between calls is a constant checksum table.
 */
#include "core/exchange/Zip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string_view>

#include "core/exchange/Utf8Internal.h"

namespace TolvaCore::Zip {
namespace {

// Signatures are compared and written as little-endian numbers, so this one stands in the archive
// as the bytes 50 4B 03 04.
constexpr uint32_t localSignature = 0x04034b50;
constexpr uint32_t centralSignature = 0x02014b50;
constexpr uint32_t endSignature = 0x06054b50;
constexpr size_t endRecordSize = 22;
constexpr size_t longestComment = 65535;
constexpr uint32_t largestEntry = 0x40000000; // 1 GiB; larger entries are passed over
constexpr uint64_t formatLimit = 0xFFFFFFFF;
constexpr size_t neverDeflated = 64;
// Deflate gives at most this many bytes for each byte it reads (a 258-byte match in two bits).
constexpr uint64_t deflateMostRatio = 1032;

// Writes the low 16 bits, low byte first. Higher bits are dropped silently, so callers check their
// ranges beforehand.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Little-endian fields; bytes past the end of the archive read as 0.
uint32_t get16(std::span<const uint8_t> d, uint64_t at) {
    // Offsets come from the archive itself and may point anywhere. Since missing bytes read as 0,
    // a signature looked for past the end cannot match, which also ends the walk in `directory`.
    const auto byte = [&](uint64_t i) -> uint32_t { return i < d.size() ? d[i] : 0; };
    return byte(at) | byte(at + 1) << 8;
}
uint32_t get32(std::span<const uint8_t> d, uint64_t at) { return get16(d, at) | get16(d, at + 2) << 16; }

struct Record {
    uint16_t method;
    uint32_t crc, compressedSize, size;
    uint16_t nameLength;
};

// The fields shared by the local and the central header, from "version needed" on.
void putRecord(std::vector<uint8_t>& out, const Record& r) {
    // These fields take 26 bytes. With its signature a local header is 30 bytes long before the
    // name, and a central one 46 with the fields `write` adds around them; `directory` relies on
    // both numbers.
    put16(out, 20); // version needed to extract
    put16(out, 0);  // flags
    put16(out, r.method);
    put16(out, 0); // time
    put16(out, 0); // date
    put32(out, r.crc);
    put32(out, r.compressedSize);
    put32(out, r.size);
    put16(out, r.nameLength);
    put16(out, 0); // extra field length
}

[[noreturn]] void unwritable(const char* reason) {
    throw MeshFile::Failure::unwritable(std::string("The file cannot be written: ") + reason);
}

const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Divides by the reflected CRC-32 polynomial, one bit per step. For i = 128 seven
            // shifts bring c to 1, and the eighth step leaves 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

uint32_t crc32(std::span<const uint8_t> data) {
    const auto& table = crcTable();
    // Starting from all ones makes leading zero bytes count. Empty data gives 0.
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::optional<std::vector<uint8_t>> deflate(std::span<const uint8_t> data) {
    // The lower limit also keeps `data.size() - 1` above zero, and the upper one lets the sizes
    // fit zlib's 32-bit counters.
    if (data.size() <= neverDeflated || data.size() > formatLimit) return std::nullopt;
    z_stream zs{};
    // Negative window bits ask for a raw stream without zlib's header and trailer, which is the
    // form zip entries hold; `extract` passes the same -15.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    // Room for one byte less than the data: a stream that does not fit does not pay. The buffer
    // is left uninitialised; only what the compressor writes is kept.
    const std::unique_ptr<uint8_t[]> out(new uint8_t[data.size() - 1]);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    zs.next_out = out.get();
    zs.avail_out = uInt(data.size() - 1);
    // One call is enough because all input and all room are given up front. Running out of room
    // leaves a status other than Z_STREAM_END: 1000 bytes get room for 999, so a stream of 1000 is
    // given up and the entry is stored.
    const int status = ::deflate(&zs, Z_FINISH);
    const size_t written = data.size() - 1 - zs.avail_out;
    deflateEnd(&zs);
    if (status != Z_STREAM_END || written == 0) return std::nullopt;
    return std::vector<uint8_t>(out.get(), out.get() + written);
}

std::vector<uint8_t> write(const std::vector<Entry>& entries) {
    if (entries.size() > 0xFFFF) unwritable("a zip archive holds at most 65535 entries.");
    std::vector<uint8_t> body, directory;
    for (const Entry& e : entries) {
        if (e.name.size() > 0xFFFF) unwritable("a name in a zip archive is at most 65535 bytes long.");
        // The body is measured before its size is narrowed to the 32-bit offset of this entry's
        // local header.
        if (e.data.size() > formatLimit || body.size() > formatLimit)
            unwritable("a zip archive without extensions holds at most 4 GiB.");
        const auto offset = uint32_t(body.size());
        const auto packed = deflate(e.data);
        const std::span<const uint8_t> stored = packed ? std::span<const uint8_t>(*packed) : e.data;
        // The checksum and the last size describe the unpacked data, whichever form is stored.
        const Record r{uint16_t(packed ? 8 : 0), crc32(e.data), uint32_t(stored.size()), uint32_t(e.data.size()),
                       uint16_t(e.name.size())};

        put32(body, localSignature);
        putRecord(body, r);
        body.insert(body.end(), e.name.begin(), e.name.end());
        body.insert(body.end(), stored.begin(), stored.end());

        put32(directory, centralSignature);
        put16(directory, 20); // version made by
        putRecord(directory, r);
        put16(directory, 0); // comment length
        put16(directory, 0); // disk number
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory.insert(directory.end(), e.name.begin(), e.name.end());
    }
    // The check inside the loop ran before the last entry was appended, so the final sizes are
    // tested once more.
    if (body.size() > formatLimit || directory.size() > formatLimit)
        unwritable("a zip archive without extensions holds at most 4 GiB.");
    // Taken before the directory is appended, while the body's size is still the place where the
    // directory will start.
    const auto directoryOffset = uint32_t(body.size());
    body.insert(body.end(), directory.begin(), directory.end());
    put32(body, endSignature);
    put16(body, 0); // this disk
    put16(body, 0); // directory disk
    // The count is written twice: entries on this disk and entries in total.
    put16(body, uint32_t(entries.size()));
    put16(body, uint32_t(entries.size()));
    put32(body, uint32_t(directory.size()));
    put32(body, directoryOffset);
    put16(body, 0); // comment length
    return body;
}

std::vector<Item> directory(std::span<const uint8_t> archive) {
    const uint64_t size = archive.size();
    if (size < endRecordSize) throw MeshFile::Failure::unreadable("This file is not a 3MF (zip) package.");
    std::optional<uint64_t> end;
    const uint64_t lowest = size > endRecordSize + longestComment ? size - endRecordSize - longestComment : 0;
    // Searches backwards, since a comment of up to 65535 bytes may follow the end record. The
    // condition compares before it decrements, so the body sees `size - 22` down to `lowest`
    // without wrapping: an empty archive of 22 bytes is tested at offset 0.
    for (uint64_t at = size - endRecordSize + 1; at-- > lowest;) {
        if (get32(archive, at) == endSignature) {
            end = at;
            break;
        }
    }
    if (!end) throw MeshFile::Failure::unreadable("This file is not a 3MF (zip) package.");

    const uint32_t count = get16(archive, *end + 10);
    uint64_t at = get32(archive, *end + 16);
    std::vector<Item> items;
    for (uint32_t k = 0; k < count; ++k) {
        // The stated count is only an upper bound; the walk ends at the first place without a
        // record, keeping the items found so far.
        if (get32(archive, at) != centralSignature) break;
        const uint32_t method = get16(archive, at + 10);
        const uint32_t compressedSize = get32(archive, at + 20);
        const uint32_t uncompressedSize = get32(archive, at + 24);
        const uint32_t nameLength = get16(archive, at + 28);
        const uint64_t local = get32(archive, at + 42);
        // Must come before the name is viewed below, which reads these bytes directly and not
        // through the bounded getters.
        if (at + 46 + nameLength > size) break;
        const uint64_t next = at + 46 + nameLength + get16(archive, at + 30) + get16(archive, at + 32);

        // The lengths are taken from the local header because its extra field may differ from the
        // central one. If `local` lies past the end they read as 0, and `start` still lands
        // outside the archive.
        const uint64_t start = local + 30 + get16(archive, local + 26) + get16(archive, local + 28);
        // A claim the packed bytes cannot give is a damaged size, not a large entry.
        const uint64_t mostUnpacked = method == 0 ? compressedSize : deflateMostRatio * (uint64_t(compressedSize) + 1);
        // The first test that applies wins. A claim of 2 GiB from 1000 deflated bytes exceeds 1032
        // * 1001 = 1033032 and is a size flaw; from 3000000 bytes it would be possible, so it is
        // too large.
        const Flaw flaw = method != 0 && method != 8         ? Flaw::method
                          : start + compressedSize > size    ? Flaw::sizes
                          : uncompressedSize <= largestEntry ? Flaw::none
                          : uncompressedSize > mostUnpacked  ? Flaw::sizes
                                                             : Flaw::tooLarge;
        const std::string_view name(reinterpret_cast<const char*>(archive.data() + at + 46), nameLength);
        items.push_back({Utf8::repaired(name), uint16_t(method), start, compressedSize, uncompressedSize, flaw});
        at = next;
    }
    return items;
}

std::optional<std::vector<uint8_t>> extract(std::span<const uint8_t> archive, const Item& item, Flaw* flaw) {
    const auto failed = [&](Flaw why) -> std::optional<std::vector<uint8_t>> {
        if (flaw) *flaw = why;
        return std::nullopt;
    };
    if (item.flaw != Flaw::none) return failed(item.flaw);
    // Checked again because the item may not belong to this archive. Subtracting after the first
    // comparison avoids a sum that could wrap.
    if (item.dataStart > archive.size() || archive.size() - item.dataStart < item.compressedSize)
        return failed(Flaw::sizes);
    const auto packed = archive.subspan(item.dataStart, item.compressedSize);
    if (item.method == 0) return std::vector<uint8_t>(packed.begin(), packed.end());

    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return failed(Flaw::stream);
    zs.next_in = const_cast<Bytef*>(packed.data());
    zs.avail_in = uInt(packed.size());
    // One byte of room beyond the stated size tells a stream that yields too much. The buffer
    // starts from what the compressed bytes can plausibly give and grows only as output comes.
    const uint64_t cap = uint64_t(item.uncompressedSize) + 1;
    // 100000 packed bytes claiming 1000000 start with 400000, then grow to 800000 and 1000001. The
    // cap is at least 1, so the buffer is not empty even for a stated size of 0.
    std::vector<uint8_t> out(std::min<uint64_t>(cap, std::max<uint64_t>(uint64_t(packed.size()) * 4, 1 << 16)));
    size_t produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == out.size()) {
            // Output has filled the spare byte too, so the stream yields more than stated. The
            // status is still Z_OK here, and `produced == cap` reports it below.
            if (out.size() == cap) break;
            out.resize(std::min<uint64_t>(cap, uint64_t(out.size()) * 2));
        }
        zs.next_out = out.data() + produced;
        zs.avail_out = uInt(std::min<size_t>(out.size() - produced, UINT_MAX));
        const uInt room = zs.avail_out;
        // When the input runs out early, a call without progress returns Z_BUF_ERROR and ends the
        // loop. Falling short of the stated size then counts as a broken stream.
        status = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
    }
    inflateEnd(&zs);
    if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT) return failed(Flaw::stream);
    // A stream that ended, or yielded more than stated, is whole: its stated size is what is wrong.
    if (produced != item.uncompressedSize)
        return failed(status == Z_STREAM_END || produced == cap ? Flaw::sizes : Flaw::stream);
    out.resize(produced);
    return out;
}

std::map<std::string, std::vector<uint8_t>> read(std::span<const uint8_t> archive) {
    std::map<std::string, std::vector<uint8_t>> result;
    for (const Item& item : directory(archive)) {
        // The map is touched only after a successful extraction, so an unusable later entry leaves
        // an earlier one of the same name in place.
        if (auto data = extract(archive, item)) result[item.name] = std::move(*data);
    }
    return result;
}

} // namespace TolvaCore::Zip
