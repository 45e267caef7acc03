#pragma once
// What the window's file exporter writes: the bytes of one file, or several named files as one
// folder.
#include <filesystem>
#include <stdexcept>
#include <variant>
#include <vector>

#include "core/export/Exporter.h"

namespace Quarvel {

struct ExportDocument {
    using Folder = std::vector<TolvaCore::Exporter::File>;
    std::variant<std::vector<uint8_t>, Folder> content;

    /// A failed export; `what()` is the sentence for the user.
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    /// The bytes of a regular file; anything that cannot be read gives empty data, never a failure.
    static ExportDocument read(const std::filesystem::path& path);

    /// Writes the file or the folder at `path`, replacing what stood there only once all of it is
    /// written: a folder never merges into an existing one. Folder entries must be plain file
    /// names, distinct regardless of case (a folder copied to a printer's card must keep them
    /// all); otherwise nothing is written. Throws `Failure`.
    void write(const std::filesystem::path& path) const;
};

} // namespace Quarvel
