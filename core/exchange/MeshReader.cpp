#include <expat.h>

#include <algorithm>
#include <new>
#include <bit>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "core/exchange/MeshFile.h"
#include "core/exchange/Utf8Internal.h"
#include "core/exchange/Zip.h"
#include "kernel/core/Affine.h"
#include "kernel/core/Parallel.h"

namespace TolvaCore::MeshFile {
namespace {

using TolvaKernel::Mat3;
using TolvaKernel::Vec3;

// Components can fan out at every level, so a small 3MF file could ask for unbounded work.
constexpr size_t maxPlacements = 1'000'000;
// An import's triangles are kept in the project, 36 bytes each, and every opening of the project
// reads them and builds a body of them again: a million already take seconds to read back, and
// ten million took minutes and gigabytes.
constexpr size_t maxImportTriangles = 1'000'000;
constexpr size_t bytesPerTriangle = 36;
constexpr size_t megabyte = 1'000'000;
// How far a model part may unpack (see modelPart).
constexpr uint64_t largestUnpacking = 200;
constexpr uint64_t unpackedAnyway = uint64_t(64) << 20;

[[noreturn]] void unreadable(const std::string& message) { throw Failure::unreadable(message); }

// Refused before a single triangle is made: the sentence gives the count and what it would take.
void requireImportable(size_t triangles) {
    if (triangles <= maxImportTriangles) return;
    const auto size = [](size_t count) { return std::to_string((count * bytesPerTriangle + megabyte / 2) / megabyte); };
    unreadable("This file would add " + std::to_string(triangles) + " triangles (" + size(triangles) +
               " MB) to the project; an import may add at most " + std::to_string(maxImportTriangles) + " triangles (" +
               size(maxImportTriangles) + " MB).");
}

// Imported coordinates go on into solids; a NaN or infinity there breaks every later step.
void requireFinite(const std::vector<float>& list) {
    if (!std::all_of(list.begin(), list.end(), [](float v) { return std::isfinite(v); }))
        unreadable("The file has coordinates that are not finite numbers.");
}

// C-locale number reading that must take the whole text: an optional sign, no white space.
std::string_view withoutPlus(std::string_view s) {
    return s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+' ? s.substr(1) : s;
}

double overflowing(std::string_view s) {
    // Out of range for from_chars: the C library gives the infinity or the underflowed value.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string text(s);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

template <typename T>
std::optional<T> readReal(std::string_view text) {
    const std::string_view s = withoutPlus(text);
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size() || s.empty()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return T(overflowing(s));
    if (ec != std::errc()) return std::nullopt;
    return value;
}

std::optional<int64_t> readInteger(std::string_view text) {
    const std::string_view s = withoutPlus(text);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

uint32_t le32(std::span<const uint8_t> d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

std::vector<std::string_view> splitAtSpaces(std::string_view line) {
    std::vector<std::string_view> pieces;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) pieces.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

// ---- STL

std::vector<float> binaryStl(std::span<const uint8_t> data, uint32_t count) {
    std::vector<float> list;
    list.reserve(size_t(count) * 9);
    TolvaKernel::CancellationPoll poll;
    for (size_t t = 0; t < count; ++t) {
        poll();
        for (size_t k = 0; k < 9; ++k) list.push_back(std::bit_cast<float>(le32(data, 84 + 50 * t + 12 + 4 * k)));
    }
    return list;
}

// Line breaks and white space of the text, in UTF-8 or in ISO Latin-1.
struct TextForm {
    bool utf8;
    // Length of the line break at the start of s, or 0.
    size_t lineBreak(std::string_view s) const {
        const auto c = uint8_t(s[0]);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
        if (!utf8) return c == 0x85 ? 1 : 0;
        if (s.starts_with("\xC2\x85")) return 2;
        if (s.starts_with("\xE2\x80\xA8") || s.starts_with("\xE2\x80\xA9")) return 3;
        return 0;
    }
    // Length of the white space or line break at the start of s, or 0.
    size_t space(std::string_view s) const {
        if (const size_t n = lineBreak(s)) return n;
        const auto c = uint8_t(s[0]);
        if (c == ' ' || c == '\t') return 1;
        if (!utf8) return c == 0xA0 ? 1 : 0;
        for (std::string_view w : {"\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"})
            if (s.starts_with(w)) return w.size();
        if (s.size() >= 3 && s.starts_with("\xE2\x80") && uint8_t(s[2]) >= 0x80 && uint8_t(s[2]) <= 0x8A) return 3;
        return 0;
    }
};

std::vector<float> textStl(std::string_view text) {
    const TextForm form{Utf8::isValid(text)};
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t n = form.space(rest);
        if (n == 0) break;
        rest.remove_prefix(n);
    }
    if (!rest.starts_with("solid")) unreadable("This is not an STL file that can be read.");

    // Vertex lines fill triangles three at a time; a vertex line that does not read spoils only
    // its own triangle, so later triangles keep their corners.
    std::vector<float> list;
    std::array<float, 9> corners{};
    int filled = 0;
    bool spoiled = false;
    size_t at = 0;
    TolvaKernel::CancellationPoll poll;
    while (at < text.size()) {
        poll();
        size_t end = at;
        size_t breakLength = 0;
        while (end < text.size() && (breakLength = form.lineBreak(text.substr(end))) == 0) ++end;
        const auto pieces = splitAtSpaces(text.substr(at, end - at));
        at = end + breakLength;
        if (pieces.empty() || pieces[0] != "vertex") continue;
        for (int k = 0; k < 3; ++k) {
            const auto v = pieces.size() >= 4 ? readReal<float>(pieces[k + 1]) : std::nullopt;
            if (v)
                corners[filled * 3 + k] = *v;
            else
                spoiled = true;
        }
        if (++filled == 3) {
            if (!spoiled) list.insert(list.end(), corners.begin(), corners.end());
            filled = 0;
            spoiled = false;
        }
    }
    return list;
}

// ---- 3MF

using Transform = TolvaKernel::Affine;

// The outer transform after the inner one: a component's own transform applies first.
Transform composed(const Transform& outer, const Transform& inner) {
    return {outer.linear * inner.linear, outer.apply(inner.offset)};
}

// Twelve numbers m0 … m11 give the columns (m0, m1, m2), (m3, m4, m5), (m6, m7, m8) and the offset
// (m9, m10, m11); anything else is the identity.
Transform parseTransform(const char* text) {
    if (!text) return {};
    std::vector<double> m;
    for (const auto piece : splitAtSpaces(text))
        if (const auto v = readReal<double>(piece)) m.push_back(*v);
    if (m.size() != 12) return {};
    return {Mat3{{Vec3{m[0], m[1], m[2]}, Vec3{m[3], m[4], m[5]}, Vec3{m[6], m[7], m[8]}}}, Vec3{m[9], m[10], m[11]}};
}

double unitScale(const char* unit) {
    if (!unit) return 1;
    static const std::map<std::string_view, double> units{{"micron", 0.001}, {"millimeter", 1}, {"centimeter", 10},
                                                          {"inch", 25.4},    {"foot", 304.8},   {"meter", 1000}};
    const auto it = units.find(unit);
    return it == units.end() ? 1 : it->second;
}

struct ModelObject {
    std::vector<Vec3> vertices;
    std::vector<std::array<int64_t, 3>> triangles;
    std::vector<std::pair<std::string, Transform>> components;
};

// The events of one model part, gathered into objects and build items.
struct ModelParser {
    std::map<std::string, ModelObject> objects;
    std::vector<std::pair<std::string, Transform>> items;
    double unit = 1;
    ModelObject* current = nullptr;
    XML_Parser parser = nullptr;
    bool cancelled = false;

    static const char* attribute(const char** attributes, std::string_view name) {
        for (; *attributes; attributes += 2)
            if (name == attributes[0]) return attributes[1];
        return nullptr;
    }

    static std::string_view localName(std::string_view name) {
        const size_t colon = name.rfind(':');
        return colon == std::string_view::npos ? name : name.substr(colon + 1);
    }

    void start(std::string_view element, const char** attributes) {
        // No exception may pass through the XML parser: stopping is asked of it, and thrown after.
        if (const auto* cancel = TolvaKernel::currentCancellation(); cancel && cancel->cancelled()) {
            cancelled = true;
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        const auto name = localName(element);
        const auto get = [&](std::string_view key) { return attribute(attributes, key); };
        if (name == "model") {
            unit = unitScale(get("unit")); // none means millimetres
        } else if (name == "object") {
            const char* id = get("id");
            current = id ? &(objects[id] = ModelObject{}) : nullptr;
        } else if (name == "vertex" && current) {
            const auto coordinate = [&](const char* key) {
                const char* text = get(key);
                return text ? readReal<double>(text).value_or(0) : 0;
            };
            current->vertices.push_back({coordinate("x"), coordinate("y"), coordinate("z")});
        } else if (name == "triangle" && current) {
            const auto index = [&](const char* key) {
                const char* text = get(key);
                return text ? readInteger(text) : std::nullopt;
            };
            const auto a = index("v1"), b = index("v2"), c = index("v3");
            if (a && b && c) current->triangles.push_back({*a, *b, *c});
        } else if (name == "component" && current) {
            if (const char* id = get("objectid"))
                current->components.emplace_back(id, parseTransform(get("transform")));
        } else if (name == "item") {
            if (const char* id = get("objectid")) items.emplace_back(id, parseTransform(get("transform")));
        }
    }

    void end(std::string_view element) {
        if (localName(element) == "object") current = nullptr;
    }

    // Reads the whole part; false when it is not well-formed XML.
    bool parse(std::span<const uint8_t> xml) {
        parser = XML_ParserCreate(nullptr); // no namespace processing: names as written
        if (!parser) return false;
        // Nothing outside the part is ever loaded: no external entities, no external DTD.
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(
            parser,
            [](void* self, const XML_Char* name, const XML_Char** attributes) {
                static_cast<ModelParser*>(self)->start(name, attributes);
            },
            [](void* self, const XML_Char* name) { static_cast<ModelParser*>(self)->end(name); });
        bool ok = true;
        // Parts are at most 1 GiB (the zip reader's limit), but feed in pieces all the same.
        constexpr size_t piece = 1 << 24;
        for (size_t at = 0; ok && at < xml.size(); at += piece) {
            const size_t n = std::min(piece, xml.size() - at);
            ok = XML_Parse(parser, reinterpret_cast<const char*>(xml.data() + at), int(n), XML_FALSE) == XML_STATUS_OK;
        }
        ok = ok && XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        parser = nullptr;
        if (cancelled) throw TolvaKernel::Cancelled();
        return ok;
    }
};

// Walks the build: first counting (refusing builds that would be too large or name missing
// vertices, before anything is made), then appending the corners.
struct Flattener {
    const ModelParser& model;
    std::vector<float>* list = nullptr; // none while counting
    size_t placements = 0;
    size_t triangles = 0;
    std::set<const ModelObject*> checked;

    void flatten(const std::string& id, const Transform& transform, int depth) {
        TolvaKernel::checkCancelled();
        if (depth > 15) return; // sixteen levels; deeper components and cycles end here
        const auto found = model.objects.find(id);
        if (found == model.objects.end()) return;
        const ModelObject& object = found->second;
        if (list)
            append(object, transform);
        else
            count(object);
        for (const auto& [child, matrix] : object.components)
            flatten(child, list ? composed(transform, matrix) : transform, depth + 1);
    }

    // Each object's corners are checked once, however often it is placed; the placements bound
    // keeps the sum of triangles far inside size_t.
    void count(const ModelObject& object) {
        if (++placements > maxPlacements)
            unreadable("This 3MF file places its objects more than 1000000 times, too many to import.");
        triangles += object.triangles.size();
        if (!checked.insert(&object).second) return;
        const auto vertexCount = int64_t(object.vertices.size());
        for (const auto& triangle : object.triangles)
            for (int64_t v : triangle)
                if (v < 0 || v >= vertexCount)
                    unreadable("This 3MF file has a triangle whose corner is not among its vertices.");
    }

    void append(const ModelObject& object, const Transform& transform) {
        for (const auto& triangle : object.triangles)
            for (int64_t v : triangle) {
                const Vec3 p = transform.apply(object.vertices[size_t(v)]);
                for (double c : {p.x, p.y, p.z}) list->push_back(float(c * model.unit));
            }
    }
};

std::string lowercased(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The model part: under "3D/" preferred, else any part ending in ".model". A part may unpack to
// at most `largestUnpacking` times the whole file, beyond a size any part may have: deflate packs
// up to a thousand to one, so a file of a megabyte could claim a gigabyte and seconds of parsing,
// where real models pack ten to one or less.
// A model part that is there but cannot be unpacked is reported by what is wrong with it.
std::vector<uint8_t> modelPart(std::span<const uint8_t> data) {
    const auto items = Zip::directory(data);
    const uint64_t largest = std::max(unpackedAnyway, largestUnpacking * uint64_t(data.size()));
    bool tooLarge = false;
    Zip::Flaw flaw = Zip::Flaw::none;
    for (bool underModelFolder : {true, false}) {
        for (const auto& item : items) {
            const auto name = lowercased(item.name);
            if (!name.ends_with(".model") || (underModelFolder && !name.starts_with("3d/"))) continue;
            if (item.flaw == Zip::Flaw::tooLarge || (item.flaw == Zip::Flaw::none && item.uncompressedSize > largest)) {
                tooLarge = true;
                continue;
            }
            Zip::Flaw why = Zip::Flaw::none;
            if (auto part = Zip::extract(data, item, &why)) return std::move(*part);
            if (flaw == Zip::Flaw::none) flaw = why;
        }
    }
    if (tooLarge) unreadable("This 3MF file's model unpacks to far more than the file's size, too much to import.");
    switch (flaw) {
    case Zip::Flaw::sizes:
        unreadable("This 3MF file's model is damaged: its data does not match the sizes the package records for it.");
    case Zip::Flaw::stream: unreadable("This 3MF file's model is damaged: its packed data is broken or cut short.");
    case Zip::Flaw::method:
        unreadable(
            "This 3MF file's model is packed by a method that cannot be read; only stored or deflated parts can.");
    case Zip::Flaw::none:
    case Zip::Flaw::tooLarge: break;
    }
    unreadable("This 3MF file has no 3D model in it.");
}

} // namespace

std::vector<float> stl(std::span<const uint8_t> data) {
    std::vector<float> list;
    if (data.size() >= 84 && data.size() == 84 + 50 * uint64_t(le32(data, 80))) {
        requireImportable(le32(data, 80));
        list = binaryStl(data, le32(data, 80));
    } else {
        list = textStl({reinterpret_cast<const char*>(data.data()), data.size()});
        requireImportable(list.size() / 9);
    }
    requireFinite(list);
    return list;
}

std::vector<float> threeMF(std::span<const uint8_t> data) {
    const auto part = modelPart(data);
    ModelParser model;
    if (!model.parse(part)) unreadable("The 3MF model could not be read.");
    auto items = model.items;
    if (items.empty()) {
        for (const auto& [id, object] : model.objects) items.emplace_back(id, Transform{});
    }
    Flattener flattener{model};
    for (const auto& [id, transform] : items) flattener.flatten(id, transform, 0);
    requireImportable(flattener.triangles);
    std::vector<float> list;
    list.reserve(flattener.triangles * 9);
    flattener.list = &list;
    for (const auto& [id, transform] : items) flattener.flatten(id, transform, 0);
    requireFinite(list);
    return list;
}

std::vector<float> triangles(std::span<const uint8_t> data, const std::string& fileExtension) {
    const auto extension = lowercased(fileExtension);
    std::vector<float> list;
    try {
        if (extension == "3mf")
            list = threeMF(data);
        else if (extension == "stl")
            list = stl(data);
        else
            unreadable("Only STL and 3MF meshes can be imported.");
    } catch (const std::bad_alloc&) {
        unreadable("This file needs more memory to import than is free.");
    }
    if (list.size() < 36) unreadable("The file has no triangles.");
    return list;
}

} // namespace TolvaCore::MeshFile
