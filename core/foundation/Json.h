#pragma once
// The JSON coding layer: the one set of rules by which every stored record is written and read.
//
// Convention, followed by every record of the code base:
//
//   Json toJSON(const T& value);              // write
//   T fromJSON(const Json& json, T* /*tag*/);  // read; the null tag pointer picks the overload
//
// declared in the record's own header and namespace, next to the record. Inside them:
//
//   write:  Json j = Json::object();
//           j["distance"] = toJSON(r.distance);
//           putOptional(j, "target", r.target);          // written only when present
//   read:   expectObject(json);                           // optional: field() checks it too
//           r.distance = field<double>(json, "distance"); // required
//           r.target = optionalField<UUID>(json, "target");  // missing or null: absent
//           r.count = fieldOr<int>(json, "count", 2);     // missing or null: the default
//
// Enumerations without payload are stored as words (`toWord` / `fromWord` over a table of
// (case, word) pairs); enumerations with payloads as one-key objects (`caseObject` to write,
// `caseKey` + `inKey` to read). Lists are `std::vector`, maps keyed by UUID `std::map<UUID, T>`
// (a flat array of key, value, key, value...), byte data `std::vector<uint8_t>` (base64).
//
// Reading is all or nothing and fails with `JsonError`. Each helper that steps into a key or an
// index adds it to the error's path while the error unwinds, so the message names the place:
// "A required key is missing. (at features[2].operation.extrude.distance)". Never call
// nlohmann's throwing accessors (`at`, `get`) on file input directly: go through these helpers.
//
// Objects keep their keys sorted (nlohmann's default object is an ordered map), `dumpJSON` pretty
// prints, and numbers that are not finite are the strings "inf", "-inf" and "nan".
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <type_traits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/foundation/UUID.h"
#include "kernel/core/Vector.h"

namespace TolvaCore {

using Json = nlohmann::json;

/// A failure to read or write stored JSON: a sentence, plus the path of keys and indices where it
/// happened. `what()` gives both.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(std::string reason);
    /// A failure found in the value of `key` of the object being read.
    static JsonError atKey(std::string_view key, std::string reason);
    const char* what() const noexcept override { return message_.c_str(); }
    /// The sentence without the path.
    const std::string& reason() const { return reason_; }
    /// Where the failure happened, as "features[2].operation.extrude"; empty at the top level.
    const std::string& path() const { return path_; }
    /// Records that the failure happened inside the given key or index of an enclosing value.
    void enterKey(std::string_view key);
    void enterIndex(size_t index);

private:
    void prepend(const std::string& step);
    void update();
    std::string reason_, path_, message_;
};

/// Parses stored JSON text. Text that is not UTF-8, not JSON, nested deeper than 512 levels or
/// whose value would take over 1 GB fails with a JsonError sentence (see JsonDismantling.h).
Json parseJSON(std::string_view text);
/// Pretty-printed JSON text with sorted keys; fails with a JsonError when a text is not UTF-8.
std::string dumpJSON(const Json& json);

/// Standard base64 with padding; reading refuses anything else (other characters, missing or
/// misplaced padding, bits left over).
std::string base64Encode(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

// Scalars and small values.
Json toJSON(bool value);
Json toJSON(int value);
Json toJSON(int64_t value);
Json toJSON(double value);
Json toJSON(float value);
Json toJSON(const std::string& value);
Json toJSON(const char* value);
Json toJSON(const UUID& value);
Json toJSON(TolvaKernel::Vec2 value);
Json toJSON(const TolvaKernel::Vec3& value);
Json toJSON(const TolvaKernel::Vec3f& value);
Json toJSON(const std::vector<uint8_t>& bytes);

bool fromJSON(const Json& json, bool*);
int fromJSON(const Json& json, int*);
int64_t fromJSON(const Json& json, int64_t*);
double fromJSON(const Json& json, double*);
float fromJSON(const Json& json, float*);
std::string fromJSON(const Json& json, std::string*);
UUID fromJSON(const Json& json, UUID*);
TolvaKernel::Vec2 fromJSON(const Json& json, TolvaKernel::Vec2*);
TolvaKernel::Vec3 fromJSON(const Json& json, TolvaKernel::Vec3*);
TolvaKernel::Vec3f fromJSON(const Json& json, TolvaKernel::Vec3f*);
std::vector<uint8_t> fromJSON(const Json& json, std::vector<uint8_t>*);

// Containers, defined below; declared first so that `decode` finds them.
template <class T>
std::vector<T> fromJSON(const Json& json, std::vector<T>*);
template <class T>
std::pair<T, T> fromJSON(const Json& json, std::pair<T, T>*);
template <class T>
std::map<UUID, T> fromJSON(const Json& json, std::map<UUID, T>*);
template <class T>
std::map<std::string, T> fromJSON(const Json& json, std::map<std::string, T>*);
template <class T>
Json toJSON(const std::vector<T>& list);
template <class T>
Json toJSON(const std::pair<T, T>& range);
template <class T>
Json toJSON(const std::map<UUID, T>& map);
template <class T>
Json toJSON(const std::map<std::string, T>& map);

/// Reads a value of type T.
template <class T>
T decode(const Json& json) {
    return fromJSON(json, static_cast<T*>(nullptr));
}

/// Runs `read` and, when it fails, adds `key` to the failure's path.
template <class F>
auto inKey(std::string_view key, F&& read) -> decltype(read()) {
    try {
        return read();
    } catch (JsonError& error) {
        error.enterKey(key);
        throw;
    }
}

/// Fails unless the value is an object (arrays: `expectArray`).
void expectObject(const Json& json);
void expectArray(const Json& json);

/// A required key of an object.
template <class T>
T field(const Json& object, std::string_view key) {
    expectObject(object);
    auto it = object.find(key);
    if (it == object.end()) throw JsonError::atKey(key, "A required key is missing.");
    return inKey(key, [&] { return decode<T>(*it); });
}

/// A key that may be absent: missing or null gives absent.
template <class T>
std::optional<T> optionalField(const Json& object, std::string_view key) {
    expectObject(object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return inKey(key, [&] { return decode<T>(*it); });
}

/// A key with a default on reading: missing or null gives `fallback`.
template <class T>
T fieldOr(const Json& object, std::string_view key, T fallback) {
    auto value = optionalField<T>(object, key);
    return value ? std::move(*value) : std::move(fallback);
}

/// Writes `key` only when the value is present.
template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = toJSON(*value);
}

// Lists: arrays in order.
template <class T>
Json toJSON(const std::vector<T>& list) {
    Json array = Json::array();
    for (const T& item : list) array.push_back(toJSON(item));
    return array;
}

template <class T>
std::vector<T> fromJSON(const Json& json, std::vector<T>*) {
    expectArray(json);
    std::vector<T> list;
    list.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        try {
            list.push_back(decode<T>(json[i]));
        } catch (JsonError& error) {
            error.enterIndex(i);
            throw;
        }
    }
    return list;
}

// Closed ranges: [lower, upper].
template <class T>
Json toJSON(const std::pair<T, T>& range) {
    return Json::array({toJSON(range.first), toJSON(range.second)});
}

template <class T>
std::pair<T, T> fromJSON(const Json& json, std::pair<T, T>*) {
    auto bounds = decode<std::vector<T>>(json);
    if (bounds.size() != 2) throw JsonError("A range must be an array of two numbers.");
    return {bounds[0], bounds[1]};
}

// Maps keyed by UUID: a flat array of key, value, key, value...
template <class T>
Json toJSON(const std::map<UUID, T>& map) {
    Json array = Json::array();
    for (const auto& [key, value] : map) {
        array.push_back(toJSON(key));
        array.push_back(toJSON(value));
    }
    return array;
}

template <class T>
std::map<UUID, T> fromJSON(const Json& json, std::map<UUID, T>*) {
    expectArray(json);
    if (json.size() % 2 != 0) throw JsonError("A map must hold a value for every key.");
    std::map<UUID, T> map;
    for (size_t i = 0; i < json.size(); i += 2) {
        size_t at = i;
        try {
            UUID key = decode<UUID>(json[i]);
            at = i + 1;
            map.insert_or_assign(key, decode<T>(json[i + 1]));
        } catch (JsonError& error) {
            error.enterIndex(at);
            throw;
        }
    }
    return map;
}

// Maps keyed by text: an object.
template <class T>
Json toJSON(const std::map<std::string, T>& map) {
    Json object = Json::object();
    for (const auto& [key, value] : map) object[key] = toJSON(value);
    return object;
}

template <class T>
std::map<std::string, T> fromJSON(const Json& json, std::map<std::string, T>*) {
    expectObject(json);
    std::map<std::string, T> map;
    for (auto it = json.begin(); it != json.end(); ++it)
        map.emplace(it.key(), inKey(it.key(), [&] { return decode<T>(it.value()); }));
    return map;
}

// Enumerations stored as words: a table of (case, word) pairs, in case order.
template <class E>
using WordTable = std::span<const std::pair<E, std::string_view>>;

/// The stored word of a case (empty when the table lacks it).
template <class E>
std::string_view wordOf(E value, std::type_identity_t<WordTable<E>> words) {
    for (const auto& [item, word] : words)
        if (item == value) return word;
    return {};
}

/// The case whose stored word is exactly `text`.
template <class E>
std::optional<E> caseOfWord(std::string_view text, std::type_identity_t<WordTable<E>> words) {
    for (const auto& [item, word] : words)
        if (word == text) return item;
    return std::nullopt;
}

template <class E>
Json toWord(E value, std::type_identity_t<WordTable<E>> words) {
    return Json(std::string(wordOf(value, words)));
}

/// Fails when the word names no case.
[[noreturn]] void throwUnknownWord(const Json& json);

template <class E>
E fromWord(const Json& json, std::type_identity_t<WordTable<E>> words) {
    if (json.is_string())
        if (auto item = caseOfWord<E>(json.get_ref<const std::string&>(), words)) return *item;
    throwUnknownWord(json);
}

// Enumerations with payloads: {"caseName": {payload}}.
/// Writes the one-key object of a case.
Json caseObject(std::string_view name, Json payload = Json::object());
/// The one key of `json` that names a case of `cases`; other keys are ignored. Fails with
/// "Invalid number of keys found, expected one." when none or several are present.
std::string caseKey(const Json& json, std::span<const std::string_view> cases);
inline std::string caseKey(const Json& json, std::initializer_list<std::string_view> cases) {
    return caseKey(json, std::span<const std::string_view>(cases.begin(), cases.size()));
}

} // namespace TolvaCore
