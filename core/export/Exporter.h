#pragma once
// Turns bodies of a regeneration result into STEP, 3MF or STL files at one of three qualities,
// one file for all chosen bodies or one per body. Sits above the regeneration and the document.
#include "core/document/Project.h"
#include "core/foundation/UUID.h"
#include "core/regen/RegenResult.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace TolvaCore::Exporter {

enum class Format { step = 1, threeMF = 2, stl = 3 };
/// In menu order.
const std::vector<Format>& allFormats();
/// "step", "3mf", "stl": also the file extension.
std::string rawValue(Format format);
std::string title(Format format);
bool isMesh(Format format);
/// Case matters: "STL" is not a format.
std::optional<Format> formatFromRaw(const std::string& raw);

enum class Quality { coarse = 1, normal = 2, fine = 3 };
const std::vector<Quality>& allQualities();
std::string rawValue(Quality quality);
std::string title(Quality quality);
/// Millimetres.
double linearDeflection(Quality quality);
/// Radians.
double angularDeflection(Quality quality);
std::optional<Quality> qualityFromRaw(const std::string& raw);

/// What the user asked to export: one body, the visible bodies or all of them.
struct Preset {
    enum class Kind { body = 1, visible = 2, all = 3 };
    Kind kind = Kind::all;
    UUID body; ///< only for `Kind::body`
    static Preset one(const UUID& id) { return {Kind::body, id}; }
    friend bool operator==(const Preset& a, const Preset& b) {
        return a.kind == b.kind && (a.kind != Kind::body || a.body == b.body);
    }
};

struct Options {
    Format format = Format::threeMF;
    std::set<UUID> bodies;
    bool filePerBody = false;
    Quality quality = Quality::normal;
    friend bool operator==(const Options&, const Options&) = default;
};

struct File {
    std::string name; ///< with its extension
    std::vector<uint8_t> data;
    friend bool operator==(const File&, const File&) = default;
};

/// The initial body set of a preset.
std::set<UUID> bodies(const Preset& preset, const RegenResult& result, const Project& project);

/// The files of the chosen bodies; throws `KernelError` (input) when none of them is in the result,
/// and passes tessellation, STEP and format-limit failures on. Nothing is returned in part.
std::vector<File> exportBodies(const RegenResult& result, const Project& project, const Options& options,
                               const std::string& baseName);

/// "/", ":" and "\" become "-", white space is trimmed, a name longer than
/// 240 bytes is cut at a character boundary (so that " 2" and the extension still fit) and an empty name becomes "Untitled".
std::string fileName(const std::string& name);
/// The cleaned names made unique regardless of case by " 2", " 3"... in order.
std::vector<std::string> uniqueFileNames(const std::vector<std::string>& names);

} // namespace TolvaCore::Exporter
