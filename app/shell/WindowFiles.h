#pragma once
// The file panels of one project window: the importer that the editor's requests and the ribbon
// open, the reading of the chosen file and its road into the editor, the export sheet, the file
// exporter, and the one alert that reports a failed import or export. Panels are window-modal
// and opened without blocking; each request on the editor is set back at once so that it can be
// made again.
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/EditorWatch.h"
#include "app/panels/ExportSheetModel.h"
#include "app/shell/ExportDocument.h"
#include "app/shell/ExportSheet.h"
#include "app/shell/SVGImportSheet.h"
#include "core/export/Exporter.h"

namespace Quarvel {

class Editor;

/// What the importer was opened for.
enum class ImportKind { svg, mesh, runScript, editScript, map, data, photo };

/// A script file chosen to run: its name without extension and its text.
struct ScriptToRun {
    QString name;
    QString source;
};

/// A failure shown in the window's alert.
struct FileError {
    QString title;
    QString message;
};

class WindowFiles final : public QObject {
    Q_OBJECT
public:
    /// The panels of `window` for its editor; `baseName` names exports ("Untitled" before the
    /// project is saved), and the exporter starts beside the project's `package` where it has one.
    WindowFiles(QWidget& window, Editor& editor, std::function<QString()> baseName,
                std::function<std::optional<std::filesystem::path>()> package);
    ~WindowFiles() override;

    /// Shows the importer for `kind`.
    void openImporter(ImportKind kind);
    /// Set while the importer is up.
    std::optional<ImportKind> importKind() const { return importKind_; }
    /// The kind the importer was opened for last; kept after it closed.
    ImportKind openedImport() const { return openedImport_; }
    /// The importer's completion: reads the file and hands it on as `openedImport` says.
    void importFile(const QString& path);

    /// Set while the run sheet of a script file is up.
    const std::optional<ScriptToRun>& scriptToRun() const { return scriptToRun_; }
    /// Set while the export sheet is up.
    const std::optional<TolvaCore::Exporter::Preset>& exportPreset() const { return exportPreset_; }
    void openExportSheet(const TolvaCore::Exporter::Preset& preset);
    /// The export sheet's Export…: remembers the options, closes the sheet and offers the files
    /// to the file exporter.
    void saveExport(std::vector<TolvaCore::Exporter::File> files, const TolvaCore::Exporter::Options& options);
    /// Shows the file exporter proposing `target` and writes `document` where the user chooses,
    /// away from the window's thread; a failure comes back to the alert.
    void presentExporter(ExportDocument document, const ExportTarget& target, const QString& filter);
    /// Set while the alert is up.
    const std::optional<FileError>& fileError() const { return fileError_; }

    QFileDialog* importer() const { return importer_; }
    QFileDialog* exporter() const { return exporter_; }
    ExportSheet* exportSheet() const { return exportSheet_; }
    SVGImportSheet* svgSheet() const { return svgSheet_; }
    /// Set while a drawing, map, mesh, STEP file or photo is read; its Cancel stops the reading.
    QDialog* reading() const { return reading_; }
    QDialog* runSheet() const { return runSheet_; }
    QMessageBox* alert() const { return alert_; }

private:
    struct PendingExport;

    void watchRequests();
    void read(const QString& path, ImportKind kind);
    /// Shows the reading sheet of a file and runs `read` away from the window's thread under the
    /// sheet's Cancel; the change it returns is made on the window's thread as the sheet closes,
    /// the sentence it throws goes to the alert.
    void readBehindSheet(ImportKind kind, const QString& name, std::function<std::function<void()>()> read);
    void showSVGSheet(TolvaCore::SVGDrawing drawing);
    void showRunSheet(ScriptToRun script);
    void fail(const QString& title, const QString& message);
    void writeExport(ExportDocument document, const std::filesystem::path& path);

    QWidget& window_;
    Editor& editor_;
    std::function<QString()> baseName_;
    std::function<std::optional<std::filesystem::path>()> package_;
    EditorWatch watch_;
    std::optional<ImportKind> importKind_;
    ImportKind openedImport_ = ImportKind::svg;
    std::optional<ScriptToRun> scriptToRun_;
    std::optional<TolvaCore::Exporter::Preset> exportPreset_;
    std::optional<FileError> fileError_;
    QPointer<QFileDialog> importer_;
    QPointer<QFileDialog> exporter_;
    QPointer<ExportSheet> exportSheet_;
    QPointer<SVGImportSheet> svgSheet_;
    QPointer<QDialog> reading_;
    QPointer<QDialog> runSheet_;
    QPointer<QMessageBox> alert_;
    /// Exports handed to the worker: one still waiting when the window goes is written as it goes.
    std::vector<std::shared_ptr<PendingExport>> exports_;
};

} // namespace Quarvel
