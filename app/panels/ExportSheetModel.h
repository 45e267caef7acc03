#pragma once
// What the export sheet shows and decides without a toolkit: the rows of bodies, which pickers
// and remarks apply to the options, the status line, and the preparation of the files, made
// again at every change of the options so that a late result never shows beside newer options.
// Also the name and kind of what the window's file exporter writes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "core/export/Exporter.h"

namespace Quarvel {

/// One body of the result as the sheet lists it.
struct ExportBodyRow {
    TolvaCore::UUID id;
    /// As shown (`shownName`), "Body" when the project has no information on it.
    std::string name;
    TolvaKernel::Vec3f color;
    bool hidden = false;
    friend bool operator==(const ExportBodyRow&, const ExportBodyRow&) = default;
};

/// Every body of the result in result order, hidden or not.
std::vector<ExportBodyRow> exportBodyRows(const TolvaCore::RegenResult& result, const TolvaCore::Project& project);

/// The sheet's status line: a failure in red, the summary of the files, "Preparing…" or nothing.
struct ExportStatus {
    std::string text;
    bool failure = false;
    friend bool operator==(const ExportStatus&, const ExportStatus&) = default;
};

/// Writes a byte count the way the user's file manager does.
using ByteCountText = std::function<std::string(uint64_t bytes)>;

class ExportSheetModel {
public:
    /// Makes the files for options and a base name, then calls the continuation on the main thread.
    using Prepare =
        std::function<void(const TolvaCore::Exporter::Options&, std::function<void(Editor::ExportOutcome)>)>;
    static constexpr std::string_view noBodySentence = "Choose at least one body to export.";

    /// Starts preparing the files for `start`. `changed` is called whenever the files or the
    /// failure change.
    ExportSheetModel(TolvaCore::Exporter::Options start, Prepare maker, std::function<void()> changed);

    const TolvaCore::Exporter::Options& options() const { return options_; }
    /// Takes the changed options (equal ones do nothing) and prepares again.
    void setOptions(TolvaCore::Exporter::Options options);
    void setBody(const TolvaCore::UUID& body, bool chosen);

    const std::optional<std::vector<TolvaCore::Exporter::File>>& files() const { return files_; }
    /// Hands the prepared files on, moved: the model holds none after.
    std::vector<TolvaCore::Exporter::File> takeFiles();
    const std::optional<std::string>& failure() const { return failure_; }
    ExportStatus status(const ByteCountText& size) const;

    /// "Files" is offered only for two bodies or more.
    bool offersFilePerBody() const { return options_.bodies.size() >= 2; }
    /// STL holds no objects: bodies in one STL file merge.
    bool warnsOfMergedSTL() const;
    bool offersQuality() const { return TolvaCore::Exporter::isMesh(options_.format); }

private:
    void prepare();

    TolvaCore::Exporter::Options options_;
    Prepare prepare_;
    std::function<void()> changed_;
    /// Raised at every preparation: only the newest one's outcome is kept.
    uint64_t generation_ = 0;
    std::optional<std::vector<TolvaCore::Exporter::File>> files_;
    std::optional<std::string> failure_;
};

/// What the file exporter writes: one file proposed under its own name, or a folder named after
/// the project and the format.
struct ExportTarget {
    std::string name;
    /// The extension the saved file takes; empty for a folder.
    std::string suffix;
    bool folder = false;
    friend bool operator==(const ExportTarget&, const ExportTarget&) = default;
};

ExportTarget exportTarget(const std::vector<TolvaCore::Exporter::File>& files, TolvaCore::Exporter::Format format,
                          const std::string& baseName);

} // namespace Quarvel
