#include "app/panels/ExportSheetModel.h"

#include "app/editor/ShownName.h"

namespace Quarvel {

namespace Exporter = TolvaCore::Exporter;

namespace {

/// The dot of a body without body information.
constexpr float unknownBodyGrey = 0.7f;

/// A file's name before its extension, and the extension with its dot; a name without one, or
/// with a dot only in front, is all stem.
std::pair<std::string, std::string> splitExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

} // namespace

std::vector<ExportBodyRow> exportBodyRows(const TolvaCore::RegenResult& result, const TolvaCore::Project& project) {
    std::vector<ExportBodyRow> rows;
    for (const TolvaCore::BodyResult& body : result.bodies) {
        const auto info = project.bodies.find(body.id);
        if (info == project.bodies.end())
            rows.push_back({body.id, "Body", {unknownBodyGrey, unknownBodyGrey, unknownBodyGrey}, false});
        else
            rows.push_back({body.id, shownName(info->second.name), info->second.color, info->second.hidden});
    }
    return rows;
}

ExportSheetModel::ExportSheetModel(Exporter::Options start, Prepare maker, std::function<void()> changed)
    : options_(std::move(start)), prepare_(std::move(maker)), changed_(std::move(changed)) {
    prepare();
}

void ExportSheetModel::setOptions(Exporter::Options options) {
    if (options == options_) return;
    options_ = std::move(options);
    prepare();
}

void ExportSheetModel::setBody(const TolvaCore::UUID& body, bool chosen) {
    Exporter::Options options = options_;
    if (chosen)
        options.bodies.insert(body);
    else
        options.bodies.erase(body);
    setOptions(std::move(options));
}

bool ExportSheetModel::warnsOfMergedSTL() const {
    return offersFilePerBody() && options_.format == Exporter::Format::stl && !options_.filePerBody;
}

void ExportSheetModel::prepare() {
    const uint64_t generation = ++generation_;
    files_.reset();
    failure_.reset();
    if (options_.bodies.empty()) {
        failure_ = std::string(noBodySentence);
        changed_();
        return;
    }
    changed_();
    // The continuation may come after the sheet has gone; the sheet's owner keeps it from
    // reaching a dead model.
    prepare_(options_, [this, generation](Editor::ExportOutcome outcome) {
        if (generation != generation_) return;
        if (outcome.failure)
            failure_ = std::move(outcome.failure);
        else
            files_ = std::move(outcome.files);
        changed_();
    });
}

std::vector<Exporter::File> ExportSheetModel::takeFiles() {
    std::vector<Exporter::File> files = std::move(files_).value_or(std::vector<Exporter::File>{});
    files_.reset();
    return files;
}

ExportStatus ExportSheetModel::status(const ByteCountText& size) const {
    if (failure_) return {*failure_, true};
    if (files_) {
        uint64_t total = 0;
        for (const Exporter::File& file : *files_) total += file.data.size();
        if (files_->size() == 1) {
            // Named after its body: the stem is cut short as the body's name is.
            const auto [stem, extension] = splitExtension(files_->front().name);
            return {shownName(stem) + extension + ", " + size(total)};
        }
        return {std::to_string(files_->size()) + " files in a folder, " + size(total)};
    }
    if (!options_.bodies.empty()) return {"Preparing…"};
    return {};
}

ExportTarget exportTarget(const std::vector<Exporter::File>& files, Exporter::Format format,
                          const std::string& baseName) {
    if (files.size() == 1) return {splitExtension(files.front().name).first, Exporter::rawValue(format), false};
    return {baseName + " " + Exporter::title(format), {}, true};
}

} // namespace Quarvel
