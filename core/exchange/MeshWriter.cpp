#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/exchange/MeshFile.h"
#include "core/exchange/Zip.h"

namespace TolvaCore::MeshFile {
namespace {

using TolvaKernel::Vec3f;

// The rounded coordinates of a position, in units of 0.00001 mm, as the bits of whole-numbered
// doubles: no float, however large or odd, is converted out of an integer's range, and equal
// bits are one key.
using WeldKey = std::array<uint64_t, 3>;

WeldKey weldKey(const Vec3f& p) {
    // + 0.0 folds -0 into 0, so both land in one vertex.
    const auto q = [](float v) { return std::bit_cast<uint64_t>(std::round(double(v) * 100000.0) + 0.0); };
    return {q(p.x), q(p.y), q(p.z)};
}

size_t weldHash(const WeldKey& k) {
    uint64_t h = 0;
    for (uint64_t v : k) h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 32));
}

// One element's text built in a stack buffer, so that each vertex or triangle is one append.
class ElementText {
public:
    ElementText& operator<<(std::string_view text) {
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
        return *this;
    }
    ElementText& operator<<(uint32_t v) {
        end_ = std::to_chars(end_, std::end(buffer_), v).ptr;
        return *this;
    }
    // The shortest text that reads back as the same float, in plain decimals for the magnitudes a
    // print has, with ".0" on whole numbers.
    ElementText& operator<<(float v) {
        const float magnitude = std::fabs(v);
        const bool plain = magnitude == 0 || (magnitude >= 1e-5f && magnitude < 1e15f);
        char* start = end_;
        end_ = (plain ? std::to_chars(end_, std::end(buffer_), v, std::chars_format::fixed)
                      : std::to_chars(end_, std::end(buffer_), v))
                   .ptr;
        if (std::isfinite(v) &&
            std::string_view(start, size_t(end_ - start)).find_first_of(".e") == std::string_view::npos)
            *this << ".0";
        return *this;
    }
    void appendTo(std::string& out) const { out.append(buffer_, size_t(end_ - buffer_)); }

private:
    char buffer_[256]; // an element's fixed text and three numbers of at most 20 characters each
    char* end_ = buffer_;
};

std::string colorText(const Vec3f& c) {
    // Components are clamped into 0...1 (NaN counts as 0) so that the text stays two hex digits each.
    const auto byte = [](float v) { return unsigned(255.0f * (v > 0 ? std::min(v, 1.0f) : 0.0f)); };
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02XFF", byte(c.x), byte(c.y), byte(c.z));
    return text;
}

std::string escaped(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // Control characters other than tab and line breaks are not allowed in XML at all.
            if (uint8_t(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        }
    }
    return out;
}

std::vector<uint8_t> utf8Bytes(std::string_view text) {
    std::vector<uint8_t> bytes(text.size());
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

const char* const contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>";

const char* const relationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>";

void appendLE(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

} // namespace

WeldedMesh weld(const std::vector<Vec3f>& positions, const std::vector<uint32_t>& indices) {
    WeldedMesh welded;
    // Open addressing over a table at most half full: one probe run per position, no allocation
    // per vertex. A slot holds a welded vertex number + 1, 0 when empty.
    const size_t capacity = std::bit_ceil(std::max<size_t>(16, positions.size() * 2));
    std::vector<uint32_t> slots(capacity, 0);
    std::vector<WeldKey> keys;
    std::vector<uint32_t> weldedIndex(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const WeldKey key = weldKey(positions[i]);
        size_t slot = weldHash(key) & (capacity - 1);
        while (slots[slot] != 0 && keys[slots[slot] - 1] != key) slot = (slot + 1) & (capacity - 1);
        if (slots[slot] == 0) {
            keys.push_back(key);
            welded.vertices.push_back(positions[i]);
            slots[slot] = uint32_t(keys.size());
        }
        weldedIndex[i] = slots[slot] - 1;
    }
    for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
        // A corner outside the positions breaks the mesh's own rule; such a triangle is left out
        // rather than read out of bounds.
        if (indices[t] >= positions.size() || indices[t + 1] >= positions.size() || indices[t + 2] >= positions.size())
            continue;
        const std::array<uint32_t, 3> tri{weldedIndex[indices[t]], weldedIndex[indices[t + 1]],
                                          weldedIndex[indices[t + 2]]};
        if (tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) welded.triangles.push_back(tri);
    }
    return welded;
}

std::vector<uint8_t> threeMF(const std::vector<NamedMesh>& bodies, const std::vector<std::optional<int>>& filaments) {
    // The model is written in file order into one string: first every body's base, then every
    // body's object (welded one body at a time), so the large text is never copied.
    std::string model = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<model unit=\"millimeter\" xml:lang=\"en-US\" "
                        "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
                        "<metadata name=\"Application\">Quarvel</metadata>\n"
                        "<resources><basematerials id=\"1\">";
    for (const NamedMesh& body : bodies)
        model += "<base name=\"" + escaped(body.name) + "\" displaycolor=\"" + colorText(body.color) + "\"/>";
    model += "</basematerials>";

    std::string settings, slicer, items;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const NamedMesh& body = bodies[i];
        const WeldedMesh welded = weld(body.mesh.positions, body.mesh.indices);
        const std::string name = escaped(body.name);
        const std::string id = std::to_string(i + 2);
        const std::string filament = std::to_string(i < filaments.size() && filaments[i] ? *filaments[i] : 1);
        const std::string last = std::to_string(welded.triangles.empty() ? 0 : welded.triangles.size() - 1);

        settings += "<object id=\"" + id + "\"><metadata key=\"name\" value=\"" + name +
                    "\"/><metadata key=\"extruder\" value=\"" + filament + "\"/></object>\n";
        slicer += "<object id=\"" + id + "\" instances_count=\"1\"><metadata type=\"object\" key=\"name\" value=\"" +
                  name + "\"/><metadata type=\"object\" key=\"extruder\" value=\"" + filament +
                  "\"/><volume firstid=\"0\" lastid=\"" + last +
                  "\"><metadata type=\"volume\" key=\"extruder\" value=\"" + filament + "\"/></volume></object>\n";

        model += "<object id=\"" + id + "\" name=\"" + name + "\" type=\"model\" pid=\"1\" pindex=\"" +
                 std::to_string(i) + "\"><mesh><vertices>";
        model.reserve(model.size() + welded.vertices.size() * 48 + welded.triangles.size() * 40);
        for (const Vec3f& v : welded.vertices)
            (ElementText() << "<vertex x=\"" << v.x << "\" y=\"" << v.y << "\" z=\"" << v.z << "\"/>").appendTo(model);
        model += "</vertices><triangles>";
        for (const auto& t : welded.triangles)
            (ElementText() << "<triangle v1=\"" << t[0] << "\" v2=\"" << t[1] << "\" v3=\"" << t[2] << "\"/>")
                .appendTo(model);
        model += "</triangles></mesh></object>";
        items += "<item objectid=\"" + id + "\"/>";
    }
    model += "</resources>\n<build>" + items + "</build>\n</model>";

    std::vector<Zip::Entry> entries{{"[Content_Types].xml", utf8Bytes(contentTypes)},
                                    {"_rels/.rels", utf8Bytes(relationships)},
                                    {"3D/3dmodel.model", utf8Bytes(model)}};
    if (std::any_of(filaments.begin(), filaments.end(), [](const auto& f) { return f.has_value(); })) {
        entries.push_back(
            {"Metadata/model_settings.config",
             utf8Bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n" + settings + "</config>\n")});
        entries.push_back(
            {"Metadata/Slic3r_PE_model.config",
             utf8Bytes("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config>\n" + slicer + "</config>\n")});
    }
    return Zip::write(entries);
}

std::vector<uint8_t> stl(const std::vector<TolvaKernel::Mesh>& meshes) {
    std::vector<WeldedMesh> welded;
    welded.reserve(meshes.size());
    uint64_t count = 0;
    for (const auto& mesh : meshes) {
        welded.push_back(weld(mesh.positions, mesh.indices));
        count += welded.back().triangles.size();
    }
    if (count > 0xFFFFFFFF)
        throw Failure::unwritable("The file cannot be written: an STL file holds at most 4294967295 triangles.");

    std::vector<uint8_t> out;
    out.reserve(84 + 50 * count);
    const std::string_view header = "Quarvel";
    out.insert(out.end(), header.begin(), header.end());
    out.resize(80, 0);
    appendLE(out, uint32_t(count));
    const auto put = [&](const Vec3f& v) {
        for (float c : {v.x, v.y, v.z}) appendLE(out, std::bit_cast<uint32_t>(c));
    };
    for (const auto& mesh : welded) {
        for (const auto& t : mesh.triangles) {
            const Vec3f a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
            const Vec3f u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
            Vec3f n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
            if (squared > 0) {
                const float length = std::sqrt(squared);
                n = {n.x / length, n.y / length, n.z / length};
            } else {
                n = {};
            }
            put(n);
            put(a);
            put(b);
            put(c);
            out.push_back(0);
            out.push_back(0);
        }
    }
    return out;
}

} // namespace TolvaCore::MeshFile
