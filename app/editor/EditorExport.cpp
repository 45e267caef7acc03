// The export sheet's remembered choices and the making of export files.
#include "app/editor/Editor.h"

#include <memory>

namespace Quarvel {

namespace Exporter = TolvaCore::Exporter;

Exporter::Options Editor::exportOptions(const Exporter::Preset& preset) const {
    const Settings& s = host_.settings;
    Exporter::Options options;
    options.format =
        Exporter::formatFromRaw(s.string(exportFormatKey).value_or("")).value_or(Exporter::Format::threeMF);
    options.bodies = Exporter::bodies(preset, result, projectWithDraft());
    const auto perBody = s.value(exportFilePerBodyKey);
    options.filePerBody = perBody && std::holds_alternative<bool>(*perBody) && std::get<bool>(*perBody);
    options.quality =
        Exporter::qualityFromRaw(s.string(exportQualityKey).value_or("")).value_or(Exporter::Quality::normal);
    return options;
}

void Editor::saveExportOptions(Exporter::Format format, bool filePerBody, Exporter::Quality quality) {
    host_.settings.set(exportFormatKey, Exporter::rawValue(format));
    host_.settings.set(exportFilePerBodyKey, filePerBody);
    host_.settings.set(exportQualityKey, Exporter::rawValue(quality));
}

void Editor::makeExportFiles(const Exporter::Options& options, const std::string& baseName,
                             std::function<void(ExportOutcome)> done) {
    // The files are made from the result that includes every change made so far.
    afterRegeneration(regenerationLook, [this, options, baseName, done = std::move(done)] {
        HostLoop& loop = host_.loop;
        host_.print.run([&loop, options, baseName, done, result = result.get(), shown = projectWithDraft()] {
            ExportOutcome outcome;
            try {
                outcome.files = Exporter::exportBodies(result, shown, options, baseName);
            } catch (const std::exception& e) {
                outcome.failure = e.what();
            } catch (...) {
                outcome.failure = "The files could not be made.";
            }
            // Shared, so that handing the files to the loop never copies them: they may be as large
            // as memory allows.
            loop.post(
                [done, outcome = std::make_shared<ExportOutcome>(std::move(outcome))] { done(std::move(*outcome)); });
        });
    });
}

} // namespace Quarvel
