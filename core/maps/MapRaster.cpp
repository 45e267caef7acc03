/*
 * Decodes the bytes of a map file into a raster of values stored row by row from the top. The
 * extension alone picks the decoder: elevation tiles and text grids are decoded here, and the rest
 * goes to the TIFF and picture readers. In the two formats decoded here, missing samples become
 * NaN. A tile takes its place on the ground from its file name, a text grid from its header; in
 * both cases the origin is the top-left corner. Text passes from bytes to lines, then words, then
 * numbers, and the lines and words are views into the caller's bytes.
 */
#include "core/maps/MapRaster.h"

#include "core/maps/MapRasterInternal.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>

namespace TolvaCore {
namespace {

using TolvaKernel::Vec2;

constexpr double ascNoDataTolerance = 1e-9;
// Bounds columns and rows separately, so each fits an int and their product, at most 1e12, fits a
// 64-bit size.
constexpr double ascLargestCount = 1000000;

MapRaster::Failure hgtSize() { return MapRaster::Failure("This .hgt file has an unexpected size."); }
MapRaster::Failure ascHeader() {
    return MapRaster::Failure("This .asc file has no ncols/nrows header, or fewer values than it says.");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The first match of ([NS])(\d{1,2})([EW])(\d{1,3}) in the upper-cased name: the tile's
/// south-west corner in whole degrees.
std::optional<Vec2> tileCorner(std::string_view name) {
    std::string up(name);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // Each N or S is tried as a start, so letters earlier in the name do no harm: in
    // "SCAN_N47E008" the S and the first N have no digits after them, and the second N matches.
    for (size_t i = 0; i < up.size(); ++i) {
        if (up[i] != 'N' && up[i] != 'S') continue;
        size_t j = i + 1, latDigits = 0;
        while (j < up.size() && latDigits < 2 && isDigit(up[j])) ++j, ++latDigits;
        if (latDigits == 0 || j >= up.size() || (up[j] != 'E' && up[j] != 'W')) continue;
        size_t k = j + 1, lonDigits = 0;
        while (k < up.size() && lonDigits < 3 && isDigit(up[k])) ++k, ++lonDigits;
        if (lonDigits == 0) continue;
        int lat = 0, lon = 0;
        std::from_chars(up.data() + i + 1, up.data() + j, lat);
        std::from_chars(up.data() + j + 1, up.data() + k, lon);
        // Longitude is x and latitude is y, with west and south negative: "S12W077" gives (-77,
        // -12).
        return Vec2{(up[j] == 'W' ? -1.0 : 1.0) * lon, (up[i] == 'S' ? -1.0 : 1.0) * lat};
    }
    return std::nullopt;
}

/// Length of a valid UTF-8 sequence at `i`, or 0.
size_t utf8Length(const std::vector<uint8_t>& d, size_t i) {
    const uint8_t c = d[i];
    if (c < 0x80) return 1;
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of the data counts as invalid.
    if (n == 0 || i + n > d.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((d[i + k] & 0xC0) != 0x80) return 0;
    const uint32_t second = d[i + 1];
    // The second byte rules out overlong forms (after E0 and F0), surrogates (after ED) and code
    // points above U+10FFFF (after F4).
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second >= 0x90))
        return 0;
    return n;
}

// Decides for the whole text: a single invalid sequence makes `asc` split it as Latin-1. Empty
// data is valid.
bool validUTF8(const std::vector<uint8_t>& d) {
    for (size_t i = 0; i < d.size();) {
        const size_t n = utf8Length(d, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

/// Lines of the text, split at every newline character (a CR LF pair counts once), empty
/// lines dropped. Latin-1 text knows NEL as the byte 0x85; UTF-8 text as C2 85, with U+2028/9.
std::vector<std::string_view> textLines(const std::vector<uint8_t>& d, bool utf8) {
    std::vector<std::string_view> lines;
    const char* text = reinterpret_cast<const char*>(d.data());
    size_t start = 0, i = 0;
    // Ends the line at `end` and moves both the line start and the reading position to `next`,
    // past the whole newline sequence.
    auto cut = [&](size_t end, size_t next) {
        if (end > start) lines.emplace_back(text + start, end - start);
        start = i = next;
    };
    while (i < d.size()) {
        const uint8_t c = d[i];
        if (c == '\n' || c == 0x0B || c == 0x0C)
            cut(i, i + 1);
        else if (c == '\r')
            cut(i, i + 1 < d.size() && d[i + 1] == '\n' ? i + 2 : i + 1);
        else if (!utf8 && c == 0x85)
            cut(i, i + 1);
        else if (utf8 && c == 0xC2 && i + 1 < d.size() && d[i + 1] == 0x85)
            cut(i, i + 2);
        else if (utf8 && c == 0xE2 && i + 2 < d.size() && d[i + 1] == 0x80 && (d[i + 2] == 0xA8 || d[i + 2] == 0xA9))
            cut(i, i + 3);
        else
            ++i;
    }
    // Takes the last line when no newline follows it; after a final newline there is nothing left
    // to add.
    cut(d.size(), d.size());
    return lines;
}

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of a line leave an empty stretch here, which is no word.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

std::optional<double> readMapNumber(std::string_view text) {
    // from_chars refuses a leading plus, so one is dropped; "+-5" keeps its plus and is refused.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "12m" is refused. On a range error `end` still lies past
    // the number, so such texts reach the next step.
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    // Out-of-range numbers read as infinity or zero rather than failing.
    if (error == std::errc::result_out_of_range) {
        const bool negative = text[0] == '-';
        // from_chars reports too large and too small with the same error, so the exponent's sign
        // decides: "1e-400" gives 0 and "1e400" infinity.
        const bool tiny =
            text.find_first_of("eE") != std::string_view::npos && text[text.find_first_of("eE") + 1] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

MapRaster::Failure notAMap() {
    return MapRaster::Failure("This file is not a map that can be read (PNG, JPEG, TIFF, GeoTIFF, HGT, ASC or SVG).");
}

// The origin is the top edge and rows go south: from 48, 1000 rows of 0.001 degrees have their
// middle at 47.5.
double MapRaster::Georef::midLatitude(int rows) const { return origin.y - rows * pixel.y / 2; }

Vec2 MapRaster::Georef::size(int columns, int rows) const {
    Vec2 s{std::fabs(pixel.x) * columns, std::fabs(pixel.y) * rows};
    if (geographic) {
        // A degree of longitude shrinks with the cosine of the latitude, to half at 60 degrees, so
        // the middle row stands for the whole raster. Without `geographic` the size stays in the
        // pixel's own unit.
        s.x *= metresPerDegree * std::cos(midLatitude(rows) * std::numbers::pi / 180);
        s.y *= metresPerDegree;
    }
    return s;
}

double MapRaster::operator()(int x, int y) const {
    // Checked only in builds with assertions; callers must keep x and y in range.
    assert(x >= 0 && x < width && y >= 0 && y < height);
    return values[size_t(x) + size_t(y) * size_t(width)];
}

MapRaster MapRaster::read(const std::vector<uint8_t>& data, std::string_view fileExtension, std::string_view name) {
    std::string ext(fileExtension);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // The extension is compared in lower case and without a dot.
    if (ext == "hgt") return hgt(data, name);
    if (ext == "asc") return asc(data);
    if (ext == "tif" || ext == "tiff") {
        try {
            return tiff(data);
        } catch (const Failure&) {
            // Not elevation data: a colour TIFF still opens as a picture.
        }
    }
    // Also takes unknown extensions. After a failed TIFF reading, a failure from here is the one
    // the caller sees.
    return image(data);
}

MapRaster MapRaster::hgt(const std::vector<uint8_t>& data, std::string_view name) {
    const size_t bytes = data.size();
    const auto side = static_cast<size_t>(std::llround(std::sqrt(double(bytes / 2))));
    // The file must be exactly a square of two-byte samples: 2884802 bytes give a side of 1201. An
    // odd size never matches, and a side below 2 would make the step below divide by zero.
    if (side < 2 || 2 * side * side != bytes) throw hgtSize();
    MapRaster r;
    r.width = r.height = int(side);
    r.values.resize(side * side);
    for (size_t i = 0; i < r.values.size(); ++i) {
        // Samples are big-endian and signed: FF FE reads as -2.
        const auto v = static_cast<int16_t>(uint16_t(data[2 * i] << 8 | data[2 * i + 1]));
        r.values[i] = v == -32768 ? std::numeric_limits<double>::quiet_NaN() : double(v);
    }
    // A name without a tile corner still gives a raster, only without a georeference.
    if (const auto corner = tileCorner(name)) {
        // The samples include both edges of the one-degree tile, so 1201 of them make 1200 steps.
        const double step = 1.0 / double(side - 1);
        // The name gives the south-west corner and the origin is the north-west one, one degree
        // up: "N47E008" starts at (8, 48).
        r.georef = Georef{{corner->x, corner->y + 1}, {step, step}, true};
    }
    r.isData = true;
    return r;
}

MapRaster MapRaster::asc(const std::vector<uint8_t>& data) {
    const auto lines = textLines(data, validUTF8(data));
    std::map<std::string, double> header;
    std::vector<double> numbers;
    // Only a guess at the count, at four bytes a number; the vector grows if there are more.
    numbers.reserve(data.size() / 4);
    for (const auto line : lines) {
        const auto words = tokens(line);
        if (words.empty()) continue;
        // A word and a number make a header entry wherever they stand, and a repeated key keeps
        // its last value. Two numbers on a line are data, as the first does not start with a
        // letter.
        if (words.size() == 2 && isLetter(words[0][0])) {
            if (const auto v = readMapNumber(words[1])) {
                std::string key(words[0]);
                for (char& c : key)
                    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
                header[key] = *v;
                continue;
            }
        }
        // Line breaks do not matter, only the order of the numbers; words that are not numbers are
        // skipped.
        for (const auto w : words)
            if (const auto v = readMapNumber(w)) numbers.push_back(*v);
    }
    auto count = [&](const char* key) -> size_t {
        const auto it = header.find(key);
        // A missing count, one of 1 or less, or one above the limit is refused; the negated tests
        // refuse NaN as well.
        if (it == header.end() || !(it->second > 1) || !(it->second <= ascLargestCount)) throw ascHeader();
        return size_t(std::llround(it->second));
    };
    const size_t columns = count("ncols"), rows = count("nrows");
    if (numbers.size() < columns * rows) throw ascHeader();
    // Values beyond the grid are dropped.
    numbers.resize(columns * rows);
    if (const auto it = header.find("nodata_value"); it != header.end())
        for (double& v : numbers)
            if (std::fabs(v - it->second) < ascNoDataTolerance) v = std::numeric_limits<double>::quiet_NaN();
    auto value = [&](const char* key, const char* fallback, double otherwise) {
        if (const auto it = header.find(key); it != header.end()) return it->second;
        if (const auto it = header.find(fallback); it != header.end()) return it->second;
        return otherwise;
    };
    // The key is its own fallback, so a missing cell size reads as 1.
    const double cell = value("cellsize", "cellsize", 1);
    const double x = value("xllcorner", "xllcenter", 0), y = value("yllcorner", "yllcenter", 0);
    MapRaster r;
    r.width = int(columns);
    r.height = int(rows);
    r.values = std::move(numbers);
    // The header gives the lower edge, so the origin is moved up by the grid's height: from 46,
    // 100 rows of 0.01 reach 47. Degrees are inferred from a cell below 1 and a corner within ±180
    // and ±90.
    r.georef =
        Georef{{x, y + cell * double(rows)}, {cell, cell}, cell < 1 && std::fabs(x) <= 180 && std::fabs(y) <= 90};
    r.isData = true;
    return r;
}

} // namespace TolvaCore
