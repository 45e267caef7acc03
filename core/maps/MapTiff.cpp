// Single-band elevation TIFFs read by our own decoder: it keeps damaged files' readable samples
// (bytes past the end read as 0, short strips stay NaN) and reads only the first directory.
#include "core/maps/MapRaster.h"
#include "core/maps/MapRasterInternal.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace TolvaCore {
namespace {

constexpr double noDataTolerance = 1e-6;
constexpr double longitudeMargin = 180.5, latitudeMargin = 90.5;
// A damaged file may leave a grid up to this size partly empty; a larger one must be one its
// bytes can hold, so that a header alone cannot claim gigabytes.
constexpr uint64_t gridReadAnyway = uint64_t(1) << 20;
// The most one byte of a strip decodes to: deflate about 1032 bytes, a 12-bit LZW code at most
// the 4096 bytes of the longest string its table holds.
constexpr uint64_t deflateExpansion = 1032, lzwExpansion = 4096 * 8 / 12;

enum Tag : uint16_t {
    imageWidth = 256,
    imageLength = 257,
    bitsPerSample = 258,
    compressionTag = 259,
    stripOffsets = 273,
    samplesPerPixel = 277,
    rowsPerStrip = 278,
    stripByteCounts = 279,
    predictorTag = 317,
    tileWidth = 322,
    tileLength = 323,
    tileOffsets = 324,
    tileByteCounts = 325,
    sampleFormat = 339,
    modelPixelScale = 33550,
    modelTiepoint = 33922,
    geoKeyDirectory = 34735,
    gdalNoData = 42113,
};

MapRaster::Failure notSingleBand() {
    return MapRaster::Failure(
        "This TIFF is not single-band elevation data that can be read (try a PNG or an .asc export).");
}
MapRaster::Failure tooShort(uint64_t width, uint64_t height) {
    return MapRaster::Failure("This TIFF claims " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                              " pixels, more than its data can hold.");
}
MapRaster::Failure tooLarge(uint64_t width, uint64_t height) {
    return MapRaster::Failure("This TIFF is " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                              " pixels, too large to read. Crop it first.");
}

uint64_t typeSize(uint16_t type) {
    static constexpr uint8_t sizes[16] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0};
    return type < 16 ? sizes[type] : 8;
}

/// The file's bytes in its byte order; anything past the end reads as 0.
struct Bytes {
    const std::vector<uint8_t>& data;
    bool little = true;

    uint64_t unsignedAt(uint64_t pos, int width) const {
        uint64_t v = 0;
        for (int k = 0; k < width; ++k) {
            const uint64_t b = pos + k < data.size() ? data[pos + k] : 0;
            v |= little ? b << (8 * k) : b << (8 * (width - 1 - k));
        }
        return v;
    }
    uint32_t u16(uint64_t pos) const { return uint32_t(unsignedAt(pos, 2)); }
    uint32_t u32(uint64_t pos) const { return uint32_t(unsignedAt(pos, 4)); }
    double f64(uint64_t pos) const { return std::bit_cast<double>(unsignedAt(pos, 8)); }
};

struct Entry {
    uint16_t type = 0;
    uint64_t count = 0, position = 0;
};

struct Directory {
    Bytes bytes;
    std::map<uint16_t, Entry> entries;

    /// The tag's numbers; absent (empty) when they do not all lie inside the file.
    std::vector<uint32_t> numbers(uint16_t tag) const {
        const auto it = entries.find(tag);
        if (it == entries.end()) return {};
        const uint64_t each = it->second.type == 3 ? 2 : 4;
        if (it->second.count > bytes.data.size() / each ||
            it->second.position + it->second.count * each > bytes.data.size())
            return {};
        std::vector<uint32_t> out(it->second.count);
        for (uint64_t k = 0; k < it->second.count; ++k)
            out[k] = each == 2 ? bytes.u16(it->second.position + 2 * k) : bytes.u32(it->second.position + 4 * k);
        return out;
    }
    std::optional<uint32_t> single(uint16_t tag) const {
        const auto n = numbers(tag);
        return n.empty() ? std::nullopt : std::optional(n.front());
    }
    std::vector<double> doubles(uint16_t tag) const {
        const auto it = entries.find(tag);
        if (it == entries.end()) return {};
        std::vector<double> out;
        for (uint64_t k = 0; k < it->second.count && it->second.position + 8 * k < bytes.data.size(); ++k)
            out.push_back(bytes.f64(it->second.position + 8 * k));
        return out;
    }
};

} // namespace

std::vector<uint8_t> tiffLzwDecode(const uint8_t* in, size_t size, size_t limit) {
    constexpr int clearCode = 256, endCode = 257, firstFree = 258, tableSize = 4096;
    struct Code {
        int prefix = -1;
        uint8_t last = 0, first = 0;
        int length = 0;
    };
    std::vector<Code> table(tableSize);
    for (int c = 0; c < 256; ++c) table[c] = {-1, uint8_t(c), uint8_t(c), 1};
    std::vector<uint8_t> out;
    out.reserve(std::min(limit, size * 3));
    int next = firstFree, width = 9, previous = -1;
    const uint64_t totalBits = uint64_t(size) * 8;
    uint64_t bit = 0;
    auto emit = [&](int code) {
        const size_t start = out.size();
        const size_t n = std::min<size_t>(table[code].length, limit - start);
        out.resize(start + n);
        // Walk back from the last byte; bytes past the limit are skipped.
        for (int c = code, k = table[code].length - 1; c >= 0; c = table[c].prefix, --k)
            if (size_t(k) < n) out[start + k] = table[c].last;
    };
    while (out.size() < limit && bit + width <= totalBits) {
        int code = 0;
        for (int k = 0; k < width; ++k, ++bit) code = code << 1 | ((in[bit >> 3] >> (7 - (bit & 7))) & 1);
        if (code == endCode) break;
        if (code == clearCode) {
            next = firstFree, width = 9, previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code >= next) break;
            emit(code);
            previous = code;
        } else if (code < next) {
            emit(code);
            if (next < tableSize) {
                table[next] = {previous, table[code].first, table[previous].first, table[previous].length + 1};
                ++next;
            }
            previous = code;
        } else {
            // A code not yet in the table: the previous string and its own first byte.
            if (next >= tableSize) break;
            table[next] = {previous, table[previous].first, table[previous].first, table[previous].length + 1};
            emit(next);
            previous = next++;
        }
        if (next + 1 >= (1 << width) && width < 12) ++width;
    }
    return out;
}

std::vector<uint8_t> tiffDeflateDecode(const uint8_t* in, size_t size, size_t limit) {
    if (size < 3) return {};
    // The buffer grows only as output comes, so a short stream claiming a large strip costs little.
    std::vector<uint8_t> out(std::min(limit, std::max<size_t>(size * 4, 1 << 16)));
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
    z.next_in = const_cast<uint8_t*>(in + 2);
    z.avail_in = uInt(std::min<size_t>(size - 2, std::numeric_limits<uInt>::max()));
    size_t written = 0;
    int status = Z_OK;
    while (written < limit) {
        if (written == out.size()) out.resize(std::min(limit, 2 * out.size()));
        z.next_out = out.data() + written;
        z.avail_out = uInt(std::min<size_t>(out.size() - written, std::numeric_limits<uInt>::max()));
        const uInt before = z.avail_out;
        status = inflate(&z, Z_FINISH);
        written += before - z.avail_out;
        if (status != Z_BUF_ERROR && status != Z_OK) break;
        if (before == z.avail_out) break; // no progress: input ended
    }
    inflateEnd(&z);
    if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT) return {};
    out.resize(written);
    return out;
}

namespace {

/// Horizontal differencing undone on whole rows, as unsigned integers of the sample's width.
void undoPredictor(std::vector<uint8_t>& d, size_t samplesPerRow, int sampleSize, bool little) {
    const size_t rowBytes = samplesPerRow * size_t(sampleSize);
    if (rowBytes == 0) return;
    const uint64_t mask = sampleSize == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * sampleSize)) - 1;
    for (size_t row = 0; row + rowBytes <= d.size(); row += rowBytes) {
        const Bytes b{d, little};
        uint64_t previous = b.unsignedAt(row, sampleSize);
        for (size_t s = 1; s < samplesPerRow; ++s) {
            const size_t at = row + s * size_t(sampleSize);
            const uint64_t v = (b.unsignedAt(at, sampleSize) + previous) & mask;
            for (int k = 0; k < sampleSize; ++k)
                d[at + k] = uint8_t(little ? v >> (8 * k) : v >> (8 * (sampleSize - 1 - k)));
            previous = v;
        }
    }
}

struct Layout {
    uint32_t width = 0, height = 0;
    int sampleSize = 1;
    uint32_t compression = 1, predictor = 1, format = 1;
    bool little = true;
};

template <int size>
uint64_t rawSample(const uint8_t* p, bool little) {
    uint64_t v = 0;
    for (int k = 0; k < size; ++k) v |= uint64_t(p[k]) << (8 * (little ? k : size - 1 - k));
    return v;
}

template <int size>
double typedSample(const uint8_t* p, const Layout& l) {
    const uint64_t v = rawSample<size>(p, l.little);
    if (l.format == 2) {
        if constexpr (size == 1)
            return double(int8_t(v));
        else if constexpr (size == 2)
            return double(int16_t(v));
        else
            return double(int32_t(v));
    }
    if (size == 4 && l.format == 3) return double(std::bit_cast<float>(uint32_t(v)));
    return double(v);
}

/// Samples `from`... of the decoded data into `out` (`count` of them, every `stride` entries);
/// samples whose bytes are missing are NaN.
template <int size>
void placeSamples(const std::vector<uint8_t>& d, size_t from, size_t count, const Layout& l, double* out) {
    const size_t have = d.size() / size;
    for (size_t k = 0; k < count; ++k)
        out[k] = from + k < have ? typedSample<size>(d.data() + (from + k) * size, l)
                                 : std::numeric_limits<double>::quiet_NaN();
}

void placeRun(const std::vector<uint8_t>& d, size_t from, size_t count, const Layout& l, double* out) {
    if (l.sampleSize == 1)
        placeSamples<1>(d, from, count, l, out);
    else if (l.sampleSize == 2)
        placeSamples<2>(d, from, count, l, out);
    else
        placeSamples<4>(d, from, count, l, out);
}

/// A strip's or tile's samples, decoded into at most `samples` samples.
std::vector<uint8_t> block(const std::vector<uint8_t>& file, uint32_t offset, uint32_t count, size_t samples,
                           size_t samplesPerRow, const Layout& l) {
    const size_t begin = std::min<size_t>(offset, file.size());
    const size_t end = std::min<size_t>(size_t(offset) + count, file.size());
    const uint8_t* in = file.data() + begin;
    const size_t size = end - begin, limit = samples * size_t(l.sampleSize);
    std::vector<uint8_t> d;
    if (l.compression == 5)
        d = tiffLzwDecode(in, size, limit);
    else if (l.compression == 8 || l.compression == 32946)
        d = tiffDeflateDecode(in, size, limit);
    else
        d.assign(in, in + std::min(size, limit));
    if (l.predictor == 2) undoPredictor(d, samplesPerRow, l.sampleSize, l.little);
    return d;
}

std::optional<double> noDataValue(const Directory& dir) {
    const auto it = dir.entries.find(gdalNoData);
    if (it == dir.entries.end()) return std::nullopt;
    const auto& file = dir.bytes.data;
    const size_t begin = std::min<uint64_t>(it->second.position, file.size());
    const size_t end = std::min<uint64_t>(it->second.position + it->second.count, file.size());
    std::string_view text(reinterpret_cast<const char*>(file.data()) + begin, end - begin);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // Repaired invalid bytes never read as a number, so they need no repairing here.
    return readMapNumber(text);
}

std::optional<MapRaster::Georef> georeference(const Directory& dir, uint32_t width, uint32_t height) {
    const auto scale = dir.doubles(modelPixelScale), tie = dir.doubles(modelTiepoint);
    if (scale.size() < 2 || tie.size() < 6) return std::nullopt;
    MapRaster::Georef g;
    g.origin = {tie[3] - scale[0] * tie[0], tie[4] + scale[1] * tie[1]};
    g.pixel = {scale[0], scale[1]};
    std::optional<bool> modelType;
    if (const auto keys = dir.numbers(geoKeyDirectory); keys.size() >= 4)
        for (size_t k = 0; k < keys[3] && 4 + 4 * k + 3 < keys.size(); ++k)
            if (keys[4 + 4 * k] == 1024) modelType = keys[4 + 4 * k + 3] == 2;
    g.geographic = modelType.value_or(
        std::fabs(g.origin.x) <= longitudeMargin && std::fabs(g.origin.x + scale[0] * width) <= longitudeMargin &&
        std::fabs(g.origin.y) <= latitudeMargin && std::fabs(g.origin.y - scale[1] * height) <= latitudeMargin);
    return g;
}

} // namespace

MapRaster MapRaster::tiff(const std::vector<uint8_t>& data) {
    if (data.size() <= 8 || (data[0] != 'I' && data[0] != 'M')) throw notAMap();
    Directory dir{Bytes{data, data[0] == 'I'}, {}};
    const Bytes& b = dir.bytes;
    if (b.u16(2) != 42) throw notAMap();
    const uint64_t at = b.u32(4);
    const uint32_t entryCount = b.u16(at);
    for (uint32_t k = 0; k < entryCount; ++k) {
        const uint64_t e = at + 2 + 12 * uint64_t(k);
        Entry entry{uint16_t(b.u16(e + 2)), b.u32(e + 4), 0};
        entry.position = entry.count * typeSize(entry.type) > 4 ? b.u32(e + 8) : e + 8;
        dir.entries[uint16_t(b.u16(e))] = entry;
    }

    Layout l;
    l.little = b.little;
    const auto w = dir.single(imageWidth), h = dir.single(imageLength);
    if (!w || !h || *w < 1 || *h < 1) throw notAMap();
    l.width = *w, l.height = *h;
    if (l.width > mapSideLimit || l.height > mapSideLimit || uint64_t(l.width) * l.height > mapPixelLimit)
        throw tooLarge(l.width, l.height);
    uint32_t bits = dir.single(bitsPerSample).value_or(1);
    if (const auto spp = dir.single(samplesPerPixel); spp && *spp != 1) bits = 0;
    l.compression = dir.single(compressionTag).value_or(1);
    l.predictor = dir.single(predictorTag).value_or(1);
    l.format = dir.single(sampleFormat).value_or(1);
    if ((bits != 8 && bits != 16 && bits != 32) || l.predictor > 2 ||
        (l.compression != 1 && l.compression != 5 && l.compression != 8 && l.compression != 32946))
        throw notSingleBand();
    l.sampleSize = int(bits / 8);

    const size_t pixels = size_t(l.width) * l.height;
    const uint64_t expansion = l.compression == 1 ? 1 : l.compression == 5 ? lzwExpansion : deflateExpansion;
    if (pixels > gridReadAnyway && pixels * uint64_t(l.sampleSize) > data.size() * expansion)
        throw tooShort(l.width, l.height);
    std::vector<double> values(pixels, std::numeric_limits<double>::quiet_NaN());
    const auto tw = dir.single(tileWidth), th = dir.single(tileLength);
    if (tw && th) {
        if (*tw < 1 || *th < 1) throw notAMap();
        // A tile is decoded whole, so its size is held to the image's limits.
        if (*tw > mapSideLimit || *th > mapSideLimit || uint64_t(*tw) * *th > mapPixelLimit)
            throw tooLarge(l.width, l.height);
        const uint32_t across = (l.width + *tw - 1) / *tw;
        const auto offsets = dir.numbers(tileOffsets), counts = dir.numbers(tileByteCounts);
        for (size_t j = 0; j < std::min(offsets.size(), counts.size()); ++j) {
            const uint64_t left = (j % across) * uint64_t(*tw), top = (j / across) * uint64_t(*th);
            if (top >= l.height) continue; // wholly below the image: nothing to place
            const auto d = block(data, offsets[j], counts[j], size_t(*tw) * *th, *tw, l);
            const uint64_t columns = std::min<uint64_t>(*tw, l.width - left);
            for (uint64_t r = 0; r < *th && top + r < l.height; ++r)
                placeRun(d, r * *tw, columns, l, values.data() + (top + r) * l.width + left);
        }
    } else {
        const uint32_t rowsPer = std::min(l.height, std::max<uint32_t>(dir.single(rowsPerStrip).value_or(l.height), 1));
        const auto offsets = dir.numbers(stripOffsets), counts = dir.numbers(stripByteCounts);
        const size_t stripSamples = size_t(rowsPer) * l.width;
        for (size_t j = 0; j < std::min(offsets.size(), counts.size()); ++j) {
            const uint64_t first = j * stripSamples;
            if (first >= pixels) continue;
            const auto d =
                block(data, offsets[j], counts[j], std::min<uint64_t>(stripSamples, pixels - first), l.width, l);
            placeRun(d, 0, std::min<uint64_t>(stripSamples, pixels - first), l, values.data() + first);
        }
    }

    if (const auto nodata = noDataValue(dir))
        for (double& v : values)
            if (std::fabs(v - *nodata) < noDataTolerance) v = std::numeric_limits<double>::quiet_NaN();
    if (l.sampleSize == 2 && l.format == 2)
        for (double& v : values)
            if (v == -32768) v = std::numeric_limits<double>::quiet_NaN();

    MapRaster r;
    r.width = int(l.width);
    r.height = int(l.height);
    r.values = std::move(values);
    r.georef = georeference(dir, l.width, l.height);
    r.isData = true;
    return r;
}

} // namespace TolvaCore
