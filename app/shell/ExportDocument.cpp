/*
 * Puts export content on disk as one file or one folder, and reads a file back into the same type.
 * Writing first checks a folder's names, then gives SafeFile either the bytes or a callback that
 * fills a fresh directory, and turns its failures into sentences for the user.
 */
#include "app/shell/ExportDocument.h"

#include <set>

#include "core/foundation/SafeFile.h"
#include "core/foundation/Unicode.h"

namespace Quarvel {

namespace fs = std::filesystem;
namespace SafeFile = TolvaCore::SafeFile;

namespace {

// A name that stays one entry inside the folder.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void requireWritableNames(const ExportDocument::Folder& files) {
    std::set<std::string> seen;
    for (const TolvaCore::Exporter::File& file : files) {
        if (!isPlainName(file.name))
            throw ExportDocument::Failure("The export holds “" + file.name + "”, which is not a plain file name.");
        // The set holds lowercased names, so Part.stl after part.stl fails to insert and is
        // refused.
        if (!seen.insert(TolvaCore::Unicode::lowercased(file.name)).second)
            throw ExportDocument::Failure("The export holds two files named “" + file.name + "”.");
    }
}

} // namespace

ExportDocument ExportDocument::read(const fs::path& path) {
    return {SafeFile::read(path).value_or(std::vector<uint8_t>{})};
}

void ExportDocument::write(const fs::path& path) const {
    // Runs before any disk access, so a refused name leaves the destination as it was.
    if (const Folder* files = std::get_if<Folder>(&content)) requireWritableNames(*files);
    try {
        if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&content)) return SafeFile::replace(path, *bytes);
        SafeFile::replace(path, [&](const fs::path& fresh) {
            fs::create_directory(fresh);
            // The bytes have already returned above, so the content is a folder here.
            for (const TolvaCore::Exporter::File& file : std::get<Folder>(content))
                SafeFile::write(fresh / file.name, file.data);
        });
    } catch (const SafeFile::Failure& failure) {
        throw Failure(failure.sentence("The export could not be written"));
    }
}

} // namespace Quarvel
