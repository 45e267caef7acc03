// Single-band elevation TIFFs read by our own decoder: it keeps damaged files' readable samples
// (bytes past the end read as 0, short strips stay NaN) and reads only the first directory. Strips
// and tiles are decoded a row at a time, so a large grid is averaged down as it is read and never
// held at full size.
#include "core/foundation/PictureFile.h"
#include "core/maps/MapRaster.h"
#include "core/maps/MapRasterInternal.h"
#include "kernel/core/Parallel.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

namespace TolvaCore {
namespace {

constexpr double noDataTolerance = 1e-6;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double longitudeMargin = 180.5, latitudeMargin = 90.5;
// A damaged file may leave a grid up to this size partly empty; a larger one must be one its
// bytes can hold, so that a header alone cannot claim gigabytes.
constexpr uint64_t gridReadAnyway = uint64_t(1) << 20;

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

/// TIFF's LZW, decoded a piece at a time: each code's string is written straight out, or held
/// until asked for when it does not fit.
class LzwStream {
public:
    LzwStream(const uint8_t* in, size_t size) : in_(in), totalBits_(uint64_t(size) * 8) {
        for (int c = 0; c < 256; ++c) table_[size_t(c)] = {-1, uint8_t(c), uint8_t(c), 1};
    }

    size_t read(uint8_t* out, size_t n) {
        size_t got = 0;
        while (got < n) {
            if (heldAt_ < held_.size()) {
                const size_t k = std::min(n - got, held_.size() - heldAt_);
                std::memcpy(out + got, held_.data() + heldAt_, k);
                got += k, heldAt_ += k;
                continue;
            }
            const int code = nextString();
            if (code < 0) break;
            const size_t length = size_t(table_[size_t(code)].length);
            uint8_t* to = out + got;
            if (length > n - got) {
                held_.resize(length);
                heldAt_ = 0;
                to = held_.data();
            } else {
                got += length;
            }
            // Walk back from the last byte.
            size_t k = length;
            for (int c = code; c >= 0; c = table_[size_t(c)].prefix) to[--k] = table_[size_t(c)].last;
        }
        return got;
    }

private:
    static constexpr int clearCode = 256, endCode = 257, firstFree = 258, tableSize = 4096;
    struct Code {
        int prefix = -1;
        uint8_t last = 0, first = 0;
        int length = 0;
    };

    /// The code whose string comes next, the table grown by it; -1 when the data ends.
    int nextString() {
        while (!ended_ && bit_ + uint64_t(width_) <= totalBits_) {
            int code = 0;
            for (int k = 0; k < width_; ++k, ++bit_) code = code << 1 | ((in_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1);
            if (code == endCode) break;
            if (code == clearCode) {
                next_ = firstFree, width_ = 9, previous_ = -1;
                continue;
            }
            int out = code;
            if (previous_ < 0) {
                if (code >= next_) break;
            } else if (code < next_) {
                if (next_ < tableSize) {
                    table_[size_t(next_)] = {previous_, table_[size_t(code)].first, table_[size_t(previous_)].first,
                                             table_[size_t(previous_)].length + 1};
                    ++next_;
                }
            } else {
                // A code not yet in the table: the previous string and its own first byte.
                if (next_ >= tableSize) break;
                const Code& p = table_[size_t(previous_)];
                table_[size_t(next_)] = {previous_, p.first, p.first, p.length + 1};
                out = next_++;
            }
            previous_ = out;
            if (next_ + 1 >= (1 << width_) && width_ < 12) ++width_;
            return out;
        }
        ended_ = true;
        return -1;
    }

    const uint8_t* in_;
    uint64_t totalBits_, bit_ = 0;
    std::array<Code, tableSize> table_{};
    int next_ = firstFree, width_ = 9, previous_ = -1;
    bool ended_ = false;
    std::vector<uint8_t> held_;
    size_t heldAt_ = 0;
};

/// A zlib stream's raw DEFLATE body (header skipped, checksum ignored), decoded a piece at a time.
class InflateStream {
public:
    InflateStream(const uint8_t* in, size_t size) {
        if (size < 3 || inflateInit2(&z_, -MAX_WBITS) != Z_OK) {
            ended_ = true;
            return;
        }
        open_ = true;
        z_.next_in = const_cast<uint8_t*>(in + 2);
        z_.avail_in = uInt(std::min<size_t>(size - 2, std::numeric_limits<uInt>::max()));
    }
    ~InflateStream() {
        if (open_) inflateEnd(&z_);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    size_t read(uint8_t* out, size_t n) {
        size_t got = 0;
        while (!ended_ && got < n) {
            z_.next_out = out + got;
            z_.avail_out = uInt(std::min<size_t>(n - got, std::numeric_limits<uInt>::max()));
            const uInt before = z_.avail_out;
            const int status = inflate(&z_, Z_NO_FLUSH);
            got += before - z_.avail_out;
            damaged_ = status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT;
            // The end of the stream, damage, or no progress: the input ended.
            if ((status != Z_OK && status != Z_BUF_ERROR) || before == z_.avail_out) ended_ = true;
        }
        return got;
    }
    bool damaged() const { return damaged_; }

private:
    z_stream z_{};
    bool open_ = false, ended_ = false, damaged_ = false;
};

/// Stored bytes, handed out as they are.
class RawStream {
public:
    RawStream() = default;
    RawStream(const uint8_t* in, size_t size) : left_(in, size) {}
    size_t read(uint8_t* out, size_t n) {
        const size_t k = std::min(n, left_.size());
        std::memcpy(out, left_.data(), k);
        left_ = left_.subspan(k);
        return k;
    }

private:
    std::span<const uint8_t> left_;
};

/// The bytes of one strip or tile, decompressed a piece at a time.
class BlockStream {
public:
    BlockStream(const std::vector<uint8_t>& file, uint32_t offset, uint32_t count, uint32_t compression) {
        const size_t begin = std::min<size_t>(offset, file.size());
        const size_t end = std::min<size_t>(size_t(offset) + count, file.size());
        const uint8_t* in = file.data() + begin;
        if (compression == 5)
            stream_.emplace<LzwStream>(in, end - begin);
        else if (compression == 8 || compression == 32946)
            stream_.emplace<InflateStream>(in, end - begin);
        else
            stream_.emplace<RawStream>(in, end - begin);
    }

    /// Up to `n` bytes; fewer only where the data ends.
    size_t read(uint8_t* out, size_t n) {
        return std::visit([&](auto& s) { return s.read(out, n); }, stream_);
    }

private:
    std::variant<RawStream, LzwStream, InflateStream> stream_;
};

/// Everything a stream gives, at most `limit` bytes.
template <class Stream>
std::vector<uint8_t> readAll(Stream& stream, size_t limit, size_t start) {
    std::vector<uint8_t> out(std::min(limit, start));
    size_t written = 0;
    while (written < limit) {
        if (written == out.size()) out.resize(std::min(limit, std::max<size_t>(2 * out.size(), 1)));
        const size_t got = stream.read(out.data() + written, out.size() - written);
        written += got;
        if (got == 0) break;
    }
    out.resize(written);
    return out;
}

} // namespace

std::vector<uint8_t> tiffLzwDecode(const uint8_t* in, size_t size, size_t limit) {
    LzwStream stream(in, size);
    return readAll(stream, limit, size * 3);
}

std::vector<uint8_t> tiffDeflateDecode(const uint8_t* in, size_t size, size_t limit) {
    InflateStream stream(in, size);
    // The buffer grows only as output comes, so a short stream claiming a large strip costs little.
    auto out = readAll(stream, limit, std::max<size_t>(size * 4, 1 << 16));
    if (stream.damaged()) return {};
    return out;
}

namespace {

/// Horizontal differencing undone on the first `samples` of a row, as unsigned integers of the
/// sample's width.
void undoPredictor(uint8_t* row, size_t samples, int sampleSize, bool little) {
    const uint64_t mask = sampleSize == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * sampleSize)) - 1;
    auto at = [&](size_t s) {
        uint64_t v = 0;
        for (int k = 0; k < sampleSize; ++k)
            v |= uint64_t(row[s * size_t(sampleSize) + size_t(k)]) << (8 * (little ? k : sampleSize - 1 - k));
        return v;
    };
    uint64_t previous = samples > 0 ? at(0) : 0;
    for (size_t s = 1; s < samples; ++s) {
        const uint64_t v = (at(s) + previous) & mask;
        for (int k = 0; k < sampleSize; ++k)
            row[s * size_t(sampleSize) + size_t(k)] = uint8_t(little ? v >> (8 * k) : v >> (8 * (sampleSize - 1 - k)));
        previous = v;
    }
}

struct Layout {
    uint32_t width = 0, height = 0;
    int sampleSize = 1;
    uint32_t compression = 1, predictor = 1, format = 1;
    bool little = true;
    std::optional<double> noData;
};

template <int size>
double typedSample(const uint8_t* p, const Layout& l) {
    using Word = std::conditional_t<size == 1, uint8_t, std::conditional_t<size == 2, uint16_t, uint32_t>>;
    Word v;
    std::memcpy(&v, p, size);
    if constexpr (size > 1)
        if (l.little != (std::endian::native == std::endian::little))
            v = size == 2 ? Word(__builtin_bswap16(uint16_t(v))) : Word(__builtin_bswap32(uint32_t(v)));
    if (l.format == 2) return double(std::make_signed_t<Word>(v));
    if (size == 4 && l.format == 3) return double(std::bit_cast<float>(uint32_t(v)));
    return double(v);
}

/// The first `count` samples of a decoded row of which `have` bytes arrived; missing samples,
/// the no-data value and the voids of signed 16-bit data are NaN.
template <int size>
void rowSamples(const uint8_t* d, size_t have, size_t count, const Layout& l, double* out) {
    const size_t whole = std::min(count, have / size);
    for (size_t k = 0; k < whole; ++k) out[k] = typedSample<size>(d + k * size, l);
    std::fill(out + whole, out + count, nan);
    if (l.noData)
        for (size_t k = 0; k < whole; ++k)
            if (std::fabs(out[k] - *l.noData) < noDataTolerance) out[k] = nan;
    if (size == 2 && l.format == 2)
        for (size_t k = 0; k < whole; ++k)
            if (out[k] == -32768) out[k] = nan;
}

/// Decoded rows gathered into the raster: a sample to a pixel, or for an image longer than
/// `MapRaster::largest` on a side, the mean of the finite samples over each pixel of a grid that
/// long, so that no more than that grid is ever held.
class Gatherer {
public:
    explicit Gatherer(const Layout& l) : l_(l), width_(l.width), height_(l.height), row_(l.width) {
        const uint32_t side = std::max(l.width, l.height);
        if (side > uint32_t(MapRaster::largest)) {
            // The proportions kept as a picture's are.
            width_ = uint32_t(std::max<uint64_t>(1, uint64_t(l.width) * MapRaster::largest / side));
            height_ = uint32_t(std::max<uint64_t>(1, uint64_t(l.height) * MapRaster::largest / side));
            counts_.assign(size_t(width_) * height_, 0);
            column_.resize(l.width);
            for (uint32_t x = 0; x < l.width; ++x) column_[x] = uint32_t(uint64_t(x) * width_ / l.width);
        }
        values_.assign(size_t(width_) * height_, nan);
    }

    /// `count` samples from row `y`, column `x`, of which `have` bytes arrived.
    void add(uint32_t x, uint32_t y, const uint8_t* d, size_t have, size_t count) {
        if (l_.sampleSize == 1)
            rowSamples<1>(d, have, count, l_, row_.data());
        else if (l_.sampleSize == 2)
            rowSamples<2>(d, have, count, l_, row_.data());
        else
            rowSamples<4>(d, have, count, l_, row_.data());
        if (counts_.empty()) {
            std::copy_n(row_.begin(), count, values_.begin() + ptrdiff_t(size_t(y) * width_ + x));
            return;
        }
        const size_t at = size_t(uint64_t(y) * height_ / l_.height) * width_;
        for (size_t k = 0; k < count; ++k) {
            const double v = row_[k];
            if (!std::isfinite(v)) continue;
            const size_t cell = at + column_[x + k];
            values_[cell] = counts_[cell]++ > 0 ? values_[cell] + v : v;
        }
    }

    MapRaster take() {
        for (size_t k = 0; k < counts_.size(); ++k)
            if (counts_[k] > 1) values_[k] /= counts_[k];
        MapRaster r;
        r.width = int(width_);
        r.height = int(height_);
        r.values = std::move(values_);
        r.downsampled = !counts_.empty();
        return r;
    }

private:
    const Layout& l_;
    uint32_t width_, height_;
    std::vector<double> values_, row_;
    /// Samples summed into each pixel; empty when read at full size. The side limit keeps a pixel
    /// to a few hundred samples.
    std::vector<uint16_t> counts_;
    std::vector<uint32_t> column_;
};

/// The rows of one strip or tile, `samplesPerRow` each, of which the first `columns` samples go to
/// the raster from column `left`, rows `top`... below the image dropped.
void readBlock(const std::vector<uint8_t>& file, uint32_t offset, uint32_t count, uint32_t left, uint32_t top,
               uint32_t samplesPerRow, uint32_t rows, size_t columns, Gatherer& gatherer, const Layout& l) {
    BlockStream stream(file, offset, count, l.compression);
    std::vector<uint8_t> row(size_t(samplesPerRow) * size_t(l.sampleSize));
    for (uint32_t r = 0; r < rows && top + r < l.height; ++r) {
        // A grid of 17,000 float samples a side takes seconds: a reading cancelled stops here.
        TolvaKernel::checkCancelled();
        const size_t got = stream.read(row.data(), row.size());
        if (got == 0) return; // the rest stays without data
        // A row cut short keeps the heights of the whole samples that arrived, never their differences.
        if (l.predictor == 2) undoPredictor(row.data(), got / size_t(l.sampleSize), l.sampleSize, l.little);
        gatherer.add(left, top + r, row.data(), got, columns);
        if (got < row.size()) return;
    }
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
    const uint64_t expansion = l.compression == 1   ? 1
                               : l.compression == 5 ? PictureFile::lzwExpansion
                                                    : PictureFile::deflateExpansion;
    if (pixels > gridReadAnyway && pixels * uint64_t(l.sampleSize) > data.size() * expansion)
        throw tooShort(l.width, l.height);
    l.noData = noDataValue(dir);
    Gatherer gatherer(l);
    const auto tw = dir.single(tileWidth), th = dir.single(tileLength);
    if (tw && th) {
        if (*tw < 1 || *th < 1) throw notAMap();
        // A tile's rows are decoded one at a time, each held to the image's side limit.
        if (*tw > mapSideLimit || *th > mapSideLimit || uint64_t(*tw) * *th > mapPixelLimit)
            throw tooLarge(l.width, l.height);
        const uint32_t across = (l.width + *tw - 1) / *tw;
        const auto offsets = dir.numbers(tileOffsets), counts = dir.numbers(tileByteCounts);
        for (size_t j = 0; j < std::min(offsets.size(), counts.size()); ++j) {
            const uint64_t left = (j % across) * uint64_t(*tw), top = (j / across) * uint64_t(*th);
            if (top >= l.height) continue; // wholly below the image: nothing to place
            readBlock(data, offsets[j], counts[j], uint32_t(left), uint32_t(top), *tw, *th,
                      std::min<uint64_t>(*tw, l.width - left), gatherer, l);
        }
    } else {
        const uint32_t rowsPer = std::min(l.height, std::max<uint32_t>(dir.single(rowsPerStrip).value_or(l.height), 1));
        const auto offsets = dir.numbers(stripOffsets), counts = dir.numbers(stripByteCounts);
        for (size_t j = 0; j < std::min(offsets.size(), counts.size()); ++j) {
            const uint64_t top = j * uint64_t(rowsPer);
            if (top >= l.height) continue;
            readBlock(data, offsets[j], counts[j], 0, uint32_t(top), l.width, rowsPer, l.width, gatherer, l);
        }
    }

    MapRaster r = gatherer.take();
    r.georef = georeference(dir, l.width, l.height);
    // A pixel read smaller covers more ground.
    if (r.georef) r.georef->pixel = {r.georef->pixel.x * l.width / r.width, r.georef->pixel.y * l.height / r.height};
    r.isData = true;
    return r;
}

} // namespace TolvaCore
