/*
 * Turns chosen bodies of a regenerated project into named files held in memory, as STEP, 3MF or
 * STL. An export selects bodies in result order, gives them distinct file names, and then builds
 * either one joint file or one file per body. STEP is made from the exact shapes by way of a
 * temporary file, while the other formats use triangle meshes. Names, colors and filaments are
 * looked up in the project by body id, with fallbacks for bodies it does not list. The remaining
 * functions translate formats and qualities to text and back, set mesh fineness and resolve
 * presets to ids.
 */
#include "core/export/Exporter.h"

#include "core/exchange/MeshFile.h"
#include "core/foundation/SafeFile.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace TolvaCore::Exporter {
namespace {

using TolvaKernel::KernelError;
using TolvaKernel::Mesh;
using TolvaKernel::Vec3f;

/// Longest cleaned name in bytes: room for " 99999" and an extension within common 255-byte limits.
constexpr size_t longestName = 240;
// Stands in only when the project has no entry for a body. An entry with an empty name keeps it
// here, and `fileName` later turns it into "Untitled".
const std::string defaultName = "Body";
constexpr Vec3f defaultColor{0.5f, 0.5f, 0.5f};

// The pointer leads into `project.bodies`, so it is good only while that entry stays in place.
// Null means the project does not list the body, and callers must test for it.
const BodyInfo* info(const Project& project, const UUID& id) {
    auto it = project.bodies.find(id);
    return it == project.bodies.end() ? nullptr : &it->second;
}

std::string bodyName(const Project& project, const UUID& id) {
    const BodyInfo* i = info(project, id);
    return i ? i->name : defaultName;
}

// A mesh already made for a finished body is copied as it is, and `quality` then has no effect.
// Otherwise the shape is meshed anew, so `body.shape` must be set.
Mesh meshOf(const BodyResult& body, Quality quality, const RegenResult& result) {
    if (result.finished.count(body.id) && body.mesh) return *body.mesh;
    return TolvaKernel::Kernel::mesh(*body.shape, linearDeflection(quality), angularDeflection(quality), true);
}

// In one block of the file's size: grown as it is read, a large file would cost twice its size.
std::vector<uint8_t> readWhole(const std::filesystem::path& path) {
    std::optional<std::vector<uint8_t>> data = SafeFile::read(path);
    if (!data) throw KernelError(KernelError::Kind::io, "The exported STEP file could not be read back.");
    return std::move(*data);
}

/// Removes the temporary file however the export leaves.
struct TemporaryFile {
    std::filesystem::path path;
    ~TemporaryFile() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

std::vector<uint8_t> writeStep(const std::vector<const BodyResult*>& bodies, const Project& project) {
    // Declared before the export so that the file is removed even if writing or reading back
    // throws. The random name keeps simultaneous exports apart.
    TemporaryFile file{std::filesystem::temp_directory_path() / ("export-" + UUID::random().string() + ".step")};
    std::vector<TolvaKernel::Kernel::ExportItem> items;
    for (const BodyResult* body : bodies) {
        const BodyInfo* i = info(project, body->id);
        // Without project data the color is left out altogether, unlike in `write`, where a mesh
        // gets the default gray.
        items.push_back({body->shape, i ? i->name : defaultName, i ? std::optional<Vec3f>(i->color) : std::nullopt});
    }
    TolvaKernel::Kernel::exportSTEP(items, file.path);
    return readWhole(file.path);
}

/// The bytes of one file holding all the given bodies.
std::vector<uint8_t> write(const std::vector<const BodyResult*>& bodies, Format format, Quality quality,
                           const Project& project, const RegenResult& result) {
    // Leaves before any meshing, so `quality` and `result` play no part in STEP files.
    if (format == Format::step) return writeStep(bodies, project);
    std::vector<Mesh> meshes;
    for (const BodyResult* body : bodies) meshes.push_back(meshOf(*body, quality, result));
    if (format == Format::stl) return MeshFile::stl(meshes);
    std::vector<MeshFile::NamedMesh> named;
    std::vector<std::optional<int>> filaments;
    for (size_t k = 0; k < bodies.size(); ++k) {
        const BodyInfo* i = info(project, bodies[k]->id);
        // `meshes`, `named` and `filaments` all follow the order of `bodies`, so index k means the
        // same body in each. Every mesh is moved out once and not used again.
        named.push_back({i ? i->name : defaultName, i ? i->color : defaultColor, std::move(meshes[k])});
        filaments.push_back(i ? i->filament : std::nullopt);
    }
    return MeshFile::threeMF(named, filaments);
}

// The range from tab to carriage return covers the codes 9 to 13. Unlike `std::isspace`, this does
// not depend on the locale.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && isSpace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && isSpace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string lowered(std::string s) {
    // The cast matters because `std::tolower` is undefined for negative values, which bytes above
    // 0x7F can be as plain `char`. In the default "C" locale only A to Z change.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

const std::vector<Format>& allFormats() {
    static const std::vector<Format> all{Format::step, Format::threeMF, Format::stl};
    return all;
}
// These strings also serve as file extensions in `exportBodies`, so changing one changes both the
// names of exported files and what `formatFromRaw` accepts.
std::string rawValue(Format format) {
    switch (format) {
    case Format::step: return "step";
    case Format::threeMF: return "3mf";
    case Format::stl: return "stl";
    }
    return {};
}
std::string title(Format format) {
    switch (format) {
    case Format::step: return "STEP";
    case Format::threeMF: return "3MF";
    case Format::stl: return "STL";
    }
    return {};
}
bool isMesh(Format format) { return format != Format::step; }
// The match is exact, so "stl" is found and "STL" is not. A format left out of `allFormats` could
// not be found here either.
std::optional<Format> formatFromRaw(const std::string& raw) {
    for (Format f : allFormats())
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

const std::vector<Quality>& allQualities() {
    static const std::vector<Quality> all{Quality::coarse, Quality::normal, Quality::fine};
    return all;
}
std::string rawValue(Quality quality) {
    switch (quality) {
    case Quality::coarse: return "coarse";
    case Quality::normal: return "normal";
    case Quality::fine: return "fine";
    }
    return {};
}
std::string title(Quality quality) {
    std::string t = rawValue(quality);
    // `rawValue` gives an empty string for a value outside its cases, hence the test before the
    // first letter is touched.
    if (!t.empty()) t[0] = char(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
}
double linearDeflection(Quality quality) {
    // Smaller numbers give a finer mesh. Anything other than coarse or normal gets the finest
    // setting, here and in `angularDeflection`.
    return quality == Quality::coarse ? 0.05 : quality == Quality::normal ? 0.01 : 0.005;
}
double angularDeflection(Quality quality) {
    return quality == Quality::coarse ? 0.35 : quality == Quality::normal ? 0.1 : 0.05;
}
std::optional<Quality> qualityFromRaw(const std::string& raw) {
    for (Quality q : allQualities())
        if (rawValue(q) == raw) return q;
    return std::nullopt;
}

// Only ids present in the result can be chosen, so a preset for a body that no longer exists gives
// an empty set, which `exportBodies` refuses. A body the project does not list counts as visible.
std::set<UUID> bodies(const Preset& preset, const RegenResult& result, const Project& project) {
    std::set<UUID> ids;
    for (const BodyResult& body : result.bodies) {
        const bool chosen =
            preset.kind == Preset::Kind::all || (preset.kind == Preset::Kind::body && body.id == preset.body) ||
            (preset.kind == Preset::Kind::visible && !(info(project, body.id) && info(project, body.id)->hidden));
        if (chosen) ids.insert(body.id);
    }
    return ids;
}

std::string fileName(const std::string& name) {
    std::string cleaned = name;
    for (char& c : cleaned)
        if (c == '/' || c == ':' || c == '\\') c = '-';
    cleaned = trimmed(cleaned);
    // The cut can leave a space at the new end, so the name is trimmed a second time.
    if (cleaned.size() > longestName) cleaned = trimmed(SafeFile::cutToBytes(std::move(cleaned), longestName));
    return cleaned.empty() ? "Untitled" : cleaned;
}

std::vector<std::string> uniqueFileNames(const std::vector<std::string>& names) {
    std::set<std::string> used;
    std::vector<std::string> out;
    for (const std::string& name : names) {
        const std::string base = fileName(name);
        std::string candidate = base;
        // Names are compared in lower case, so files do not collide where case is ignored: "Lid",
        // "lid", "Lid" become "Lid", "lid 2", "Lid 3". Numbered candidates are tested as well, so
        // they cannot take a name already given out.
        for (int n = 2; used.count(lowered(candidate)); ++n) candidate = base + " " + std::to_string(n);
        used.insert(lowered(candidate));
        out.push_back(candidate);
    }
    return out;
}

std::vector<File> exportBodies(const RegenResult& result, const Project& project, const Options& options,
                               const std::string& baseName) {
    // Walking the result keeps its body order, and chosen ids it does not contain drop out. The
    // pointers refer to `result.bodies`, which must stay unchanged during the export.
    std::vector<const BodyResult*> selected;
    for (const BodyResult& body : result.bodies)
        if (options.bodies.count(body.id)) selected.push_back(&body);
    if (selected.empty()) throw KernelError(KernelError::Kind::input, "Choose at least one body to export.");
    std::vector<std::string> names;
    for (const BodyResult* body : selected) names.push_back(bodyName(project, body->id));
    const std::vector<std::string> unique = uniqueFileNames(names);
    const std::string extension = "." + rawValue(options.format);
    std::vector<File> files;
    if (!options.filePerBody) {
        // `baseName` is used only when several bodies share the file; a single body is saved under
        // its own name.
        const std::string name = selected.size() == 1 ? unique[0] : fileName(baseName);
        files.push_back({name + extension, write(selected, options.format, options.quality, project, result)});
        return files;
    }
    // `unique` was built in the order of `selected`, so index k pairs each body with its name.
    for (size_t k = 0; k < selected.size(); ++k)
        files.push_back(
            {unique[k] + extension, write({selected[k]}, options.format, options.quality, project, result)});
    return files;
}

} // namespace TolvaCore::Exporter
