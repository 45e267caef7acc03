#include "core/foundation/Json.h"
#include "core/foundation/JsonDismantling.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>

#include "core/foundation/NumberFormat.h"

namespace TolvaCore {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

// ---------------------------------------------------------------------------------------------
// Errors

JsonError::JsonError(std::string reason) : std::runtime_error(reason), reason_(std::move(reason)) { update(); }

JsonError JsonError::atKey(std::string_view key, std::string reason) {
    JsonError error(std::move(reason));
    error.enterKey(key);
    return error;
}

void JsonError::enterKey(std::string_view key) { prepend(std::string(key)); }

void JsonError::enterIndex(size_t index) { prepend("[" + std::to_string(index) + "]"); }

void JsonError::prepend(const std::string& step) {
    bool joined = path_.empty() || path_.front() == '[';
    path_ = step + (joined ? "" : ".") + path_;
    update();
}

void JsonError::update() { message_ = path_.empty() ? reason_ : reason_ + " (at " + path_ + ")"; }

// ---------------------------------------------------------------------------------------------
// Text

namespace {

constexpr size_t maxDepth = 512;
// The most memory a value parsed from a file may take: a project of the largest file a project
// may have, made of the shortest values, would take several times this.
constexpr uint64_t largestValue = 1'000'000'000;

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not well formed (overlong
// forms, surrogates and code points above U+10FFFF are refused).
size_t utf8SequenceLength(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t lowestSecond = 0x80, highestSecond = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lowestSecond = 0xA0;
        if (lead == 0xED) highestSecond = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lowestSecond = 0x90;
        if (lead == 0xF4) highestSecond = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < lowestSecond || byte(i + 1) > highestSecond) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

bool isValidUTF8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// What parsing a text builds, told from the text alone: the deepest nesting of arrays and objects,
// and a bound of the memory the value takes. The parser, the value's copies and the printer all
// recurse by depth; and a short text can stand for a value many times its size (each "{}," of
// three bytes is a map of its own), so both are bounded before parsing.
struct TextShape {
    size_t depth = 0;
    uint64_t memory = 0;
};

TextShape shapeOf(std::string_view text) {
    // Bytes per part of a value, each with room to spare: a value, with its share of an array grown
    // by doubling; a map and a vector of their own; a member's node beside its key, counted as a
    // string; a string's block.
    constexpr uint64_t valueCost = 32, objectCost = 64, arrayCost = 48, memberCost = 64, stringCost = 48;
    TextShape shape;
    size_t depth = 0;
    bool inString = false, inScalar = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            ++shape.memory;
            continue;
        }
        const bool separates = c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}' || c == ' ' ||
                               c == '\n' || c == '\r' || c == '\t' || c == '"';
        if (!separates) {
            // A number, true, false or null starts.
            if (!inScalar) shape.memory += valueCost;
            inScalar = true;
            continue;
        }
        inScalar = false;
        if (c == '"') {
            inString = true;
            shape.memory += valueCost + stringCost;
        } else if (c == '[' || c == '{') {
            shape.depth = std::max(shape.depth, ++depth);
            shape.memory += valueCost + (c == '[' ? arrayCost : objectCost);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ':') {
            shape.memory += memberCost;
        }
    }
    return shape;
}

// nlohmann reads numbers with strtod, which follows the thread's LC_NUMERIC and takes only the
// first byte of a multi-byte decimal mark; the calling thread parses in the C locale meanwhile.
// (Writing needs no such care: nlohmann prints doubles with its own locale-free conversion.)
class CNumbers {
public:
    CNumbers() : previous_(uselocale(cLocale())) {}
    ~CNumbers() { uselocale(previous_); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    static locale_t cLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c;
    }
    locale_t previous_;
};

} // namespace

Json parseJSON(std::string_view text) {
    if (!isValidUTF8(text)) throw JsonError("The file is not valid UTF-8 text.");
    const TextShape shape = shapeOf(text);
    if (shape.depth > maxDepth) throw JsonError("The file is nested too deeply to read.");
    if (shape.memory > largestValue)
        throw JsonError("The file holds too many values to read: they would take " + formatSize(shape.memory) +
                        " of memory, more than the " + formatSize(largestValue) + " a file may take.");
    const CNumbers cNumbers;
    // Built into a value of our own, so that whatever stops the parser (memory running out among
    // them) leaves a value taken apart here, never by nlohmann's destructor.
    Json value;
    try {
        nlohmann::detail::json_sax_dom_parser<Json> builder(value, true);
        Json::sax_parse(text, &builder);
        return value;
    } catch (const Json::parse_error& error) {
        dismantleJSON(value);
        throw JsonError("The file is not valid JSON (error near byte " + std::to_string(error.byte) + ").");
    } catch (const Json::exception&) {
        dismantleJSON(value);
        throw JsonError("The file is not valid JSON.");
    } catch (...) {
        dismantleJSON(value);
        throw;
    }
}

void dismantleJSON(Json& json) noexcept {
    // Depth first, so that every array or object cleared holds nothing but scalars and empty ones,
    // which go without the list. The depth is bounded by the parsing.
    if (json.is_array()) {
        auto& items = json.get_ref<Json::array_t&>();
        for (Json& item : items) dismantleJSON(item);
        items.clear();
    } else if (json.is_object()) {
        auto& members = json.get_ref<Json::object_t&>();
        for (auto& member : members) dismantleJSON(member.second);
        members.clear();
    }
}

std::string dumpJSON(const Json& json) {
    try {
        return json.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception&) {
        throw JsonError("A text to be saved is not valid UTF-8.");
    }
}

// ---------------------------------------------------------------------------------------------
// Base64

namespace {
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

std::string base64Encode(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        size_t count = std::min<size_t>(3, bytes.size() - i);
        if (count > 1) group |= uint32_t(bytes[i + 1]) << 8;
        if (count > 2) group |= bytes[i + 2];
        for (size_t k = 0; k < 4; ++k) text += k <= count ? base64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        size_t padding = 0;
        if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            int value = k < 4 - padding ? base64Value(text[i + k]) : 0;
            if (value < 0) return std::nullopt;
            group = group << 6 | uint32_t(value);
        }
        // Bits below the last whole byte must be zero, or two texts would give the same bytes.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
        bytes.push_back(uint8_t(group >> 16));
        if (padding < 2) bytes.push_back(uint8_t(group >> 8));
        if (padding < 1) bytes.push_back(uint8_t(group));
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Scalars

Json toJSON(bool value) { return value; }
Json toJSON(int value) { return value; }
Json toJSON(int64_t value) { return value; }
Json toJSON(const std::string& value) { return value; }
Json toJSON(const char* value) { return std::string(value); }
Json toJSON(const UUID& value) { return value.string(); }
Json toJSON(const std::vector<uint8_t>& bytes) { return base64Encode(bytes); }

Json toJSON(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

Json toJSON(float value) {
    if (!std::isfinite(value)) return toJSON(double(value));
    // The shortest text that reads back to this float, so 0.36f is written 0.36.
    char buffer[32];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double shortest = 0;
    std::from_chars(buffer, end, shortest);
    return shortest;
}

Json toJSON(Vec2 value) { return Json::array({toJSON(value.x), toJSON(value.y)}); }
Json toJSON(const Vec3& value) { return Json::array({toJSON(value.x), toJSON(value.y), toJSON(value.z)}); }
Json toJSON(const Vec3f& value) { return Json::array({toJSON(value.x), toJSON(value.y), toJSON(value.z)}); }

bool fromJSON(const Json& json, bool*) {
    if (!json.is_boolean()) throw JsonError("Expected true or false.");
    return json.get<bool>();
}

int64_t fromJSON(const Json& json, int64_t*) {
    if (json.is_number_integer()) {
        if (json.is_number_unsigned() && json.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            throw JsonError("A whole number is too large.");
        return json.get<int64_t>();
    }
    if (json.is_number_float()) {
        // A whole number written with a fraction part, such as 2.0, still reads.
        double value = json.get<double>();
        if (value == std::trunc(value) && value >= -9.2e18 && value <= 9.2e18) return int64_t(value);
    }
    throw JsonError("Expected a whole number.");
}

int fromJSON(const Json& json, int*) {
    int64_t value = decode<int64_t>(json);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw JsonError("A whole number is too large.");
    return int(value);
}

double fromJSON(const Json& json, double*) {
    if (json.is_number()) return json.get<double>();
    if (json.is_string()) {
        const auto& text = json.get_ref<const std::string&>();
        if (text == "inf") return std::numeric_limits<double>::infinity();
        if (text == "-inf") return -std::numeric_limits<double>::infinity();
        if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    }
    throw JsonError("Expected a number.");
}

float fromJSON(const Json& json, float*) { return static_cast<float>(decode<double>(json)); }

std::string fromJSON(const Json& json, std::string*) {
    if (!json.is_string()) throw JsonError("Expected a text.");
    return json.get<std::string>();
}

UUID fromJSON(const Json& json, UUID*) {
    if (json.is_string())
        if (auto id = UUID::fromString(json.get_ref<const std::string&>())) return *id;
    throw JsonError("Expected an identifier (UUID).");
}

std::vector<uint8_t> fromJSON(const Json& json, std::vector<uint8_t>*) {
    if (json.is_string())
        if (auto bytes = base64Decode(json.get_ref<const std::string&>())) return std::move(*bytes);
    throw JsonError("Expected base64 data.");
}

namespace {
template <size_t N>
std::array<double, N> numbers(const Json& json) {
    if (!json.is_array() || json.size() != N)
        throw JsonError("Expected an array of " + std::to_string(N) + " numbers.");
    std::array<double, N> values;
    for (size_t i = 0; i < N; ++i) {
        try {
            values[i] = decode<double>(json[i]);
        } catch (JsonError& error) {
            error.enterIndex(i);
            throw;
        }
    }
    return values;
}
} // namespace

Vec2 fromJSON(const Json& json, Vec2*) {
    auto v = numbers<2>(json);
    return {v[0], v[1]};
}

Vec3 fromJSON(const Json& json, Vec3*) {
    auto v = numbers<3>(json);
    return {v[0], v[1], v[2]};
}

Vec3f fromJSON(const Json& json, Vec3f*) {
    auto v = numbers<3>(json);
    return {float(v[0]), float(v[1]), float(v[2])};
}

// ---------------------------------------------------------------------------------------------
// Structure

void expectObject(const Json& json) {
    if (!json.is_object()) throw JsonError("Expected an object.");
}

void expectArray(const Json& json) {
    if (!json.is_array()) throw JsonError("Expected an array.");
}

void throwUnknownWord(const Json& json) {
    if (json.is_string()) throw JsonError("“" + json.get<std::string>() + "” is not a known value.");
    throw JsonError("Expected a text.");
}

Json caseObject(std::string_view name, Json payload) {
    Json object = Json::object();
    object[std::string(name)] = std::move(payload);
    return object;
}

std::string caseKey(const Json& json, std::span<const std::string_view> cases) {
    expectObject(json);
    std::string found;
    size_t count = 0;
    for (std::string_view name : cases)
        if (json.contains(name)) {
            found = name;
            ++count;
        }
    if (count != 1) throw JsonError("Invalid number of keys found, expected one.");
    return found;
}

} // namespace TolvaCore
