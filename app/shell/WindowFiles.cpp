#include "app/shell/WindowFiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "app/commands/CommandHooks.h"
#include "app/editor/Editor.h"
#include "app/editor/EditorReading.h"
#include "app/inspector/NumberField.h"
#include "app/scripts/ScriptFiles.h"
#include "app/shell/ScriptSheetViews.h"
#include "app/shell/ExportSheet.h"
#include "app/shell/SVGImportSheet.h"
#include "app/shell/SaveFileDialog.h"
#include "core/formula/DataBodies.h"
#include "core/foundation/SafeFile.h"

namespace Quarvel {

namespace Exporter = TolvaCore::Exporter;

namespace {

// A file read within this shows its drawing without a reading sheet flashing up first.
constexpr std::chrono::milliseconds readingShownAfter{300};

struct ImportPanel {
    const char* title;
    /// One filter: the kinds of file the import reads, by extension.
    const char* filter;
};

ImportPanel importPanel(ImportKind kind) {
    switch (kind) {
    case ImportKind::svg: return {QT_TR_NOOP("Insert SVG"), QT_TR_NOOP("SVG drawings (*.svg)")};
    case ImportKind::mesh:
        return {QT_TR_NOOP("Import STEP, STL or 3MF"), QT_TR_NOOP("STEP, STL or 3MF files (*.step *.stp *.stl *.3mf)")};
    case ImportKind::runScript: return {QT_TR_NOOP("Run Script File"), QT_TR_NOOP("Scripts (*.qvscript *.txt)")};
    case ImportKind::editScript: return {QT_TR_NOOP("Open Script"), QT_TR_NOOP("Scripts (*.qvscript *.txt)")};
    // Elevation tiles and grids beside the pictures the map reader decodes.
    case ImportKind::map:
        return {QT_TR_NOOP("Import Map"), QT_TR_NOOP("Maps (*.png *.jpg *.jpeg *.tif *.tiff *.svg *.hgt *.asc)")};
    case ImportKind::data: return {QT_TR_NOOP("Data to 3D"), QT_TR_NOOP("Tables (*.csv *.tsv *.txt)")};
    case ImportKind::photo:
        return {QT_TR_NOOP("Import Photo Outline"), QT_TR_NOOP("Photos (*.jpg *.jpeg *.png *.tif *.tiff)")};
    }
    return {"", ""};
}

bool readsText(ImportKind kind) { return kind == ImportKind::runScript || kind == ImportKind::editScript; }

// The largest files of each kind, refused by their size before a byte is read: each bound lies
// well above what the kind's reader takes, and keeps the file, which is read whole, within memory.
// A mesh adds at most a million triangles (50 MB as binary STL, a few hundred MB as text; 3MF packs
// them), and STEP assemblies of solids stay far below this.
constexpr std::uintmax_t largestMesh = 2'000'000'000;
// A map holds at most 300 million samples; 8 bytes each uncompressed make 2.4 GB.
constexpr std::uintmax_t largestMap = 3'000'000'000;
// A photo holds at most 200 million pixels; 8 bytes each uncompressed make 1.6 GB.
constexpr std::uintmax_t largestPhoto = 2'000'000'000;
// A drawing holds at most a million lines and curves, a few dozen bytes each.
constexpr std::uintmax_t largestDrawing = 256'000'000;
// A table gives at most a million cells; no number needs this many characters.
constexpr std::uintmax_t longestCell = 64;

std::uintmax_t largestImport(ImportKind kind) {
    switch (kind) {
    case ImportKind::svg: return largestDrawing;
    case ImportKind::mesh: return largestMesh;
    // A script as large as a Part Library part may be, so that one opened can be kept there.
    case ImportKind::runScript:
    case ImportKind::editScript: return maxUserPartBytes;
    case ImportKind::map: return largestMap;
    case ImportKind::data: return std::uintmax_t(TolvaCore::DataBodies::maxSurfaceCells) * longestCell;
    case ImportKind::photo: return largestPhoto;
    }
    return 0;
}

// A drawing, or the reader's sentence; whatever else goes wrong is an unreadable drawing.
TolvaCore::SVGDrawing readDrawing(const std::vector<uint8_t>& data) {
    try {
        return TolvaCore::SVGDrawing::fromData(data);
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        throw TolvaCore::SVGDrawing::Failure(TolvaCore::SVGDrawing::Failure::Kind::unreadable);
    }
}

QString exportFilter(Exporter::Format format) {
    const QString title = QString::fromStdString(Exporter::title(format));
    return QObject::tr("%1 files (*.%2)").arg(title, QString::fromStdString(Exporter::rawValue(format)));
}

/// `panel`, made window-modal and to go when it closes.
template <class Panel>
Panel* filePanel(Panel* panel) {
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    return panel;
}

} // namespace

WindowFiles::WindowFiles(QWidget& window, Editor& editor, std::function<QString()> baseName,
                         std::function<std::optional<std::filesystem::path>()> package)
    : QObject(&window), window_(window), editor_(editor), baseName_(std::move(baseName)), package_(std::move(package)) {
    watchRequests();
}

/// An export handed to the worker, written once: by the worker, or by the window as it goes when
/// the worker has not come to it, since the worker drops what still waits when the window goes.
struct WindowFiles::PendingExport {
    ExportDocument document;
    std::filesystem::path path;
    std::atomic<bool> taken = false;

    /// The failure's sentence; none when it was written, or taken by the other side.
    std::optional<std::string> write() {
        if (taken.exchange(true)) return std::nullopt;
        // Freed once written, not when the last holder goes.
        const ExportDocument written = std::move(document);
        try {
            written.write(path);
        } catch (const ExportDocument::Failure& failure) {
            return failure.what();
        }
        return std::nullopt;
    }
};

WindowFiles::~WindowFiles() {
    // The panels hold the editor; they go with this, before it.
    for (QObject* panel :
         std::initializer_list<QObject*>{importer_, exporter_, exportSheet_, svgSheet_, reading_, runSheet_, alert_})
        delete panel;
    for (const auto& pending : exports_) (void)pending->write();
}

void WindowFiles::watchRequests() {
    Editor& e = editor_;
    // Each request is set back at once so that the same request can be made again.
    const auto openOn = [this](Observable<bool>& request, ImportKind kind) {
        watch_.watch(request, [this, &request, kind] {
            if (!request.get()) return;
            request = false;
            openImporter(kind);
        });
    };
    openOn(e.dataFileRequest, ImportKind::data);
    openOn(e.importFileRequest, ImportKind::mesh);
    openOn(e.photoFileRequest, ImportKind::photo);
    openOn(e.mapFileRequest, ImportKind::map);
    watch_.watch(e.scriptRequest, [this] {
        if (editor_.scriptRequest.get() != ScriptRequest::runFile) return;
        editor_.scriptRequest = std::nullopt;
        openImporter(ImportKind::runScript);
    });
    watch_.watch(e.exportRequest, [this] {
        const auto preset = editor_.exportRequest.get();
        if (!preset) return;
        editor_.exportRequest = std::nullopt;
        openExportSheet(*preset);
    });
    watch_.watch(e.imageToSave, [this] {
        auto image = editor_.imageToSave.get();
        if (!image) return;
        editor_.imageToSave = std::nullopt;
        // The panel adds the extension: a name that has it already keeps one.
        QString name = QString::fromStdString(image->name);
        const QString extension = QStringLiteral(".png");
        if (name.endsWith(extension, Qt::CaseInsensitive)) name.chop(extension.size());
        presentExporter(ExportDocument{std::move(image->data)}, ExportTarget{name.toStdString(), "png", false},
                        tr("PNG pictures (*.png)"));
    });
}

void WindowFiles::openImporter(ImportKind kind) {
    importKind_ = kind;
    openedImport_ = kind;
    const ImportPanel panel = importPanel(kind);
    if (!importer_) {
        importer_ = filePanel(new QFileDialog(&window_));
        importer_->setFileMode(QFileDialog::ExistingFile);
        connect(importer_, &QFileDialog::finished, this, [this, panel = importer_](int result) {
            importKind_.reset();
            if (result == QDialog::Accepted && !panel->selectedFiles().isEmpty())
                importFile(panel->selectedFiles().front());
        });
        importer_->open();
    }
    // A request while the importer is up turns it to the new kind.
    importer_->setWindowTitle(tr(panel.title));
    importer_->setNameFilter(tr(panel.filter));
}

void WindowFiles::importFile(const QString& path) { read(path, openedImport_); }

void WindowFiles::read(const QString& path, ImportKind kind) {
    const QFileInfo info(path);
    const auto failed = [&](const QString& message) { fail(tr("Import failed"), message); };
    // The file chosen may be a link to it; anything but a regular file is refused at once.
    const auto bytes = [file = std::filesystem::path(path.toStdU16String()), largest = largestImport(kind)] {
        return TolvaCore::SafeFile::readFile(file, largest, TolvaCore::SafeFile::Link::followed);
    };

    if (readsText(kind)) {
        std::vector<uint8_t> data;
        try {
            data = bytes();
        } catch (const TolvaCore::SafeFile::ReadFailure& e) {
            return failed(QString::fromUtf8(e.what()));
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(QByteArrayView(data.data(), qsizetype(data.size())));
        if (utf8.hasError()) return failed(tr("The file “%1” is not UTF-8 text.").arg(info.fileName()));
        if (kind == ImportKind::runScript) return showRunSheet({info.completeBaseName(), text});
        return commandHooks().openScriptPanel(editor_, text.toStdString());
    }
    Editor& editor = editor_;
    const std::string name = info.fileName().toStdString();
    // The bytes are read away from the window's thread, behind the reading sheet.
    switch (kind) {
    case ImportKind::mesh:
        return readBehindSheet(
            kind, info.fileName(),
            [&editor, bytes, base = info.completeBaseName().toStdString(), extension = info.suffix().toStdString()] {
                return readMesh(editor, bytes(), base, extension);
            });
    case ImportKind::map:
        return readBehindSheet(kind, info.fileName(),
                               [&editor, name, bytes] { return readMap(editor, name, bytes()); });
    case ImportKind::photo:
        return readBehindSheet(kind, info.fileName(), [&editor, read = commandHooks().readPhotoOutline, name, bytes] {
            return read(editor, bytes(), name);
        });
    case ImportKind::svg:
        return readBehindSheet(kind, info.fileName(), [this, bytes]() -> std::function<void()> {
            auto drawing = std::make_shared<TolvaCore::SVGDrawing>(readDrawing(bytes()));
            return [this, drawing] { showSVGSheet(std::move(*drawing)); };
        });
    case ImportKind::data:
        return readBehindSheet(kind, info.fileName(), [&editor, read = commandHooks().readDataBody, name, bytes] {
            return read(editor, bytes(), name);
        });
    case ImportKind::runScript:
    case ImportKind::editScript: return;
    }
}

void WindowFiles::readBehindSheet(ImportKind kind, const QString& name, std::function<std::function<void()>()> read) {
    // A file may be long to read: the window goes on meanwhile, and the sheet's Cancel (or a
    // file read after it) stops the reading as the sheet goes.
    delete reading_;
    auto stop = std::make_shared<TolvaKernel::Cancellation>();
    reading_ = new QDialog(&window_);
    reading_->setWindowTitle(tr(importPanel(kind).title));
    reading_->setAttribute(Qt::WA_DeleteOnClose);
    reading_->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(reading_);
    column->addWidget(new QLabel(tr("Reading “%1”…").arg(name), reading_));
    auto* bar = new QProgressBar(reading_);
    // No range: the bar shows work going on without telling how far it is.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(tr("Working"));
    column->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), reading_);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, reading_, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(reading_, &QObject::destroyed, this, [stop] { stop->cancel(); });
    QTimer::singleShot(readingShownAfter, reading_, [sheet = reading_] { sheet->open(); });
    using Apply = std::function<void()>;
    readAway<Apply>(editor_.host(), std::move(read), std::move(stop),
                    [this, sheet = QPointer<QDialog>(reading_), name](ReadOutcome<Apply> outcome) {
                        if (!sheet) return;
                        delete sheet;
                        const auto failed = [&](const QString& message) { fail(tr("Import failed"), message); };
                        if (outcome.failure && outcome.failure->empty())
                            return failed(tr("The file “%1” could not be read.").arg(name));
                        if (outcome.failure) return failed(QString::fromStdString(*outcome.failure));
                        try {
                            (*outcome.result)();
                        } catch (const std::exception& e) {
                            failed(QString::fromUtf8(e.what()));
                        }
                    });
}

void WindowFiles::showSVGSheet(TolvaCore::SVGDrawing drawing) {
    delete svgSheet_;
    auto shared = std::make_shared<const TolvaCore::SVGDrawing>(std::move(drawing));
    svgSheet_ = new SVGImportSheet(
        *shared,
        [this, shared](double width) {
            editor_.placeSVG(*shared, width);
            svgSheet_->accept();
        },
        &window_);
    svgSheet_->setAttribute(Qt::WA_DeleteOnClose);
    svgSheet_->setWindowModality(Qt::WindowModal);
    svgSheet_->open();
}

void WindowFiles::showRunSheet(ScriptToRun script) {
    scriptToRun_ = std::move(script);
    delete runSheet_;
    auto* sheet = new RunScriptDialog(
        editor_.shared_from_this(), RunSheet{scriptToRun_->name.toStdString(), scriptToRun_->source.toStdString()},
        [this](std::string text) { commandHooks().openScriptPanel(editor_, text); }, &window_);
    runSheet_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this] { scriptToRun_.reset(); });
    sheet->open();
}

void WindowFiles::openExportSheet(const Exporter::Preset& preset) {
    // The bodies exported include the number being typed in the focused field.
    if (exportSheet_ || !NumberField::finishFocusedEdit(window_)) return;
    exportPreset_ = preset;
    exportSheet_ = new ExportSheet(
        editor_, baseName_().toStdString(), editor_.exportOptions(preset),
        [this](std::vector<Exporter::File> files, const Exporter::Options& options) {
            saveExport(std::move(files), options);
        },
        &window_);
    exportSheet_->setAttribute(Qt::WA_DeleteOnClose);
    exportSheet_->setWindowModality(Qt::WindowModal);
    // Cancel and Escape close it too.
    connect(exportSheet_, &QDialog::finished, this, [this] { exportPreset_.reset(); });
    exportSheet_->open();
}

void WindowFiles::saveExport(std::vector<Exporter::File> files, const Exporter::Options& options) {
    editor_.saveExportOptions(options.format, options.filePerBody, options.quality);
    if (exportSheet_) exportSheet_->accept();
    exportPreset_.reset();
    const ExportTarget target = exportTarget(files, options.format, baseName_().toStdString());
    if (target.folder)
        presentExporter(ExportDocument{std::move(files)}, target, tr("Folders (*)"));
    else
        presentExporter(ExportDocument{std::move(files.front().data)}, target, exportFilter(options.format));
}

void WindowFiles::presentExporter(ExportDocument document, const ExportTarget& target, const QString& filter) {
    delete exporter_;
    // Beside the project's package, else in the folder the last file panel showed, out of the
    // package it may have shown.
    const std::optional<std::filesystem::path> package = package_();
    exporter_ = filePanel(
        new SaveFileDialog(&window_, target.folder ? tr("Export to a Folder") : tr("Export"),
                           package ? QString::fromStdU16String(package->parent_path().u16string()) : QString()));
    exporter_->setNameFilter(filter);
    if (!target.suffix.empty()) exporter_->setDefaultSuffix(QString::fromStdString(target.suffix));
    const QString name = QString::fromStdString(target.name);
    exporter_->selectFile(target.suffix.empty() ? name : name + "." + QString::fromStdString(target.suffix));
    connect(exporter_, &QFileDialog::finished, this,
            [this, panel = exporter_, document = std::move(document)](int result) mutable {
                if (result != QDialog::Accepted || panel->selectedFiles().isEmpty()) return;
                writeExport(std::move(document),
                            std::filesystem::path(panel->selectedFiles().front().toStdU16String()));
            });
    exporter_->open();
}

void WindowFiles::writeExport(ExportDocument document, const std::filesystem::path& path) {
    std::erase_if(exports_, [](const auto& pending) { return pending->taken.load(); });
    auto pending = std::make_shared<PendingExport>(std::move(document), path);
    exports_.push_back(pending);
    // Beside the export's preparation, on the thread that made its files: a large file takes
    // seconds to write.
    HostLoop& loop = editor_.host().loop;
    editor_.host().print.run([pending, &loop, self = QPointer<WindowFiles>(this)] {
        if (auto failure = pending->write())
            loop.post([self, failure = std::move(*failure)] {
                if (self) self->fail(tr("Export failed"), QString::fromUtf8(failure));
            });
    });
}

void WindowFiles::fail(const QString& title, const QString& message) {
    fileError_ = FileError{title, message};
    // One alert: a second failure replaces the first one's text.
    if (!alert_) {
        alert_ = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, &window_);
        alert_->setAttribute(Qt::WA_DeleteOnClose);
        alert_->setWindowModality(Qt::WindowModal);
        connect(alert_, &QDialog::finished, this, [this] { fileError_.reset(); });
        alert_->open();
        return;
    }
    alert_->setWindowTitle(title);
    alert_->setText(message);
}

} // namespace Quarvel
