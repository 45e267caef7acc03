#include "app/shell/ProjectWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <climits>

#include "app/commands/Commands.h"
#include "app/editor/Workers.h"
#include "app/icons/Symbol.h"
#include "app/inspector/BrowserPanel.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/NumberField.h"
#include "app/inspector/TimelineBar.h"
#include "app/panelviews/CommandPanel.h"
#include "app/shell/CommandSearchView.h"
#include "app/shell/QtHost.h"
#include "app/shell/Questions.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonTabPicker.h"
#include "app/shell/SaveProjectDialog.h"
#include "app/shell/ScriptViews.h"
#include "app/shell/Viewport.h"
#include "app/shell/WindowFiles.h"
#include "app/shell/WindowMenus.h"
#include "app/viewport/HintText.h"
#include "core/document/ProjectFile.h"
#include "core/foundation/SafeFile.h"
#include "core/foundation/SaveLock.h"

namespace Quarvel {

namespace {

constexpr int maxRecentProjects = 10;
constexpr auto recentKey = "recentProjects";
constexpr auto packageSuffix = TolvaCore::ProjectFile::packageSuffix.data();
/// The room between the toolbar's buttons and the inspector switch.
constexpr int toolbarGap = 16;
/// The longest path the system takes, in bytes, without its ending zero.
constexpr qsizetype longestPath = PATH_MAX - 1;
/// How often a save waiting for another program's save looks whether it may go on.
constexpr auto saveLockLook = std::chrono::milliseconds(50);

// Set while Quit closes the windows: a window that closes later, once the OK it waited for is
// saved, goes on with the quit.
bool quitting = false;

void quitProgram() {
    quitting = true;
    QApplication::closeAllWindows();
    quitting = false;
}

std::filesystem::path pathOf(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

// Starts an entry of a stamp: the name's ending zero and the byte count keep one entry from
// running into the next.
void addEntry(QCryptographicHash& hash, const std::string& name, quint64 size) {
    hash.addData(QByteArrayView(name.c_str(), qsizetype(name.size() + 1)));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
}

// An entry of a stamp with its bytes.
void addFile(QCryptographicHash& hash, const std::string& name, const std::vector<uint8_t>& bytes) {
    addEntry(hash, name, bytes.size());
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

// What a package holds as a project reads it, each entry by its name and bytes; a folder without
// files counts as none.
QByteArray stampOf(const TolvaCore::ProjectFile::Package& package) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& [name, bytes] : package.files) addFile(hash, name, bytes);
    for (const auto& [folder, files] : package.folders)
        for (const auto& [name, bytes] : files) addFile(hash, folder + "/" + name, bytes);
    return hash.result();
}

// Why the project at `path`, found at `found` (empty where nothing is), cannot be opened; empty
// where it may be.
QString unopenable(const QString& path, const QString& found) {
    // Names reach Qt decoded as UTF-8: the bytes of one that is not arrive as replacement
    // characters, and the path no longer names what they named.
    if (found.isEmpty() && path.contains(QChar::ReplacementCharacter))
        return ProjectWindow::tr("The path “%1” cannot be opened: it holds bytes that are not UTF-8 text.").arg(path);
    const QString named = found.isEmpty() ? path : found;
    const qsizetype length = QFile::encodeName(named).size();
    if (length > longestPath)
        return ProjectWindow::tr(
                   "The path of “%1” cannot be opened: it is %2 bytes long, and the system takes paths of "
                   "at most %3.")
            .arg(QFileInfo(named).fileName())
            .arg(length)
            .arg(longestPath);
    if (found.isEmpty()) return ProjectWindow::tr("There is no project at “%1”.").arg(path);
    return {};
}

// The stamp `stampOf` takes of the package at `path` as `ProjectFile::readPackage` reads it, the
// attachments hashed as they are read rather than held: they may be larger than the memory to
// spare. Throws as `readPackage`; empty where an attachment stops being readable on the way.
QByteArray stampOnDisk(const std::filesystem::path& path) {
    namespace ProjectFile = TolvaCore::ProjectFile;
    namespace SafeFile = TolvaCore::SafeFile;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ProjectFile::PackageFile& file : ProjectFile::projectFiles(path)) {
        if (file.folder.empty()) {
            addFile(hash, file.name,
                    SafeFile::readFile(file.path, ProjectFile::largestProjectFile, SafeFile::Link::refused));
            continue;
        }
        QFile in(QString::fromStdU16String(file.path.u16string()));
        // A file the reader cannot read is no part of what the project read, as in `stampOf`.
        if (!SafeFile::isPlainFile(file.path) || !in.open(QIODevice::ReadOnly)) continue;
        addEntry(hash, file.folder + "/" + file.name, quint64(in.size()));
        if (!hash.addData(&in)) return {};
    }
    return hash.result();
}

// The project of the package at `path`, and the stamp of the bytes it was read from.
TolvaCore::Project readStamped(const std::filesystem::path& path, QByteArray& stamp) {
    return TolvaCore::ProjectFile::open(path, [&stamp](const auto& package) { stamp = stampOf(package); });
}

} // namespace

/// The services one window's editor needs that belong to the window. Work the editor posts to
/// the main thread goes through the window's own loop, so what is still queued when the window
/// goes is dropped with it; the workers stop first.
class WindowHost {
public:
    explicit WindowHost(ShellServices services) : services_(services) {}
    EditorHost editorHost() { return {loop, services_.settings, regen, print, commands, libraryBuilds}; }

    QtHostLoop loop;
    RegeneratorBackend regen;
    // After the regenerations: its builds hand their evaluations to them.
    WorkerThread libraryBuilds;
    PrintCheckAnalyzer print;
    Commands commands;

private:
    ShellServices services_;
};

/// One committed edit: the project before and after it. The edit is already in the editor and
/// the document when it is pushed, so its first redo does nothing. The edits of one focus of a
/// field carry one merge key and fold into the edit before them: one undo step per focus.
class ProjectWindow::ProjectEdit final : public QUndoCommand {
public:
    ProjectEdit(ProjectWindow& window, TolvaCore::Project before, TolvaCore::Project after, MergeKey merge)
        : QUndoCommand(QObject::tr("Edit")), window_(window), before_(std::move(before)), after_(std::move(after)),
          merge_(merge) {}
    int id() const override { return merge_ == noMerge ? -1 : mergingId; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const ProjectEdit*>(other);
        if (next->merge_ != merge_) return false;
        after_ = next->after_;
        return true;
    }
    void undo() override { apply(before_); }
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        apply(after_);
    }

private:
    void apply(const TolvaCore::Project& project) {
        window_.document_ = project;
        window_.editor_->documentChanged(project);
    }
    ProjectWindow& window_;
    // Every merging edit shares one command id; the keys tell them apart.
    static constexpr int mergingId = 1;
    TolvaCore::Project before_, after_;
    MergeKey merge_;
    bool first_ = true;
};

ProjectWindow::ProjectWindow(TolvaCore::Project project, std::optional<std::filesystem::path> path,
                             ShellServices services)
    : services_(services), document_(std::move(project)), path_(std::move(path)),
      host_(std::make_unique<WindowHost>(services)) {
    undo_ = new QUndoStack(this);
    editor_ = Editor::make(document_, host_->editorHost());
    viewport_ = new Viewport(editor_, host_->commands, this);
    new CommandPanel(editor_, host_->commands, viewport_);
    files_ = new WindowFiles(
        *this, *editor_, [this] { return documentName(); }, [this] { return path_; });
    setCentralWidget(buildLayout());
    buildMenus();
    buildToolbar();
    watchRequests();
    resize(defaultWidth, defaultHeight);
    saveWait_ = new QTimer(this);
    saveWait_->setSingleShot(true);
    saveWait_->setInterval(saveLockLook);
    connect(saveWait_, &QTimer::timeout, this, [this] { std::exchange(waitingSave_, {})(); });
    connect(undo_, &QUndoStack::cleanChanged, this, [this] {
        updateTitle();
        updateFileActions();
    });
    updateTitle();
    updateFileActions();
}

ProjectWindow::~ProjectWindow() {
    // The view and the editor go before the services they use; the regeneration's thread is
    // joined with them, so its run and a script run stop rather than finishing work nobody will
    // see. The script run's end is told while its panel and sheet are still there.
    editor_->onChange = nullptr;
    editor_->stopScriptRun();
    editor_->stopRegeneration();
    // A stack that is not clean says so once more as it goes, after the editor the title asks.
    disconnect(undo_, nullptr, this, nullptr);
    delete files_;
    qDeleteAll(findChildren<CommandSearchView*>());
    delete tabPicker_;
    delete ribbon_;
    delete browser_;
    delete timeline_;
    delete inspector_;
    delete scriptViews_;
    delete viewport_;
    editor_.reset();
    host_.reset();
}

QWidget* ProjectWindow::buildLayout() {
    auto* columns = new QSplitter(Qt::Horizontal, this);
    browser_ = new BrowserPanel(editor_, columns);
    browser_->setMinimumWidth(200);

    auto* detail = new QWidget(columns);
    auto* stack = new QVBoxLayout(detail);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The ribbon's file imports end in the window's requests.
    ribbon_ = new Ribbon(
        editor_,
        [this](RibbonImport kind) {
            switch (kind) {
            case RibbonImport::mesh: editor_->importFileRequest = true; break;
            case RibbonImport::runScript: editor_->scriptRequest = ScriptRequest::runFile; break;
            case RibbonImport::svg: files_->openImporter(ImportKind::svg); break;
            case RibbonImport::script: files_->openImporter(ImportKind::editScript); break;
            }
        },
        detail);
    stack->addWidget(ribbon_);
    stack->addWidget(viewport_, 1);
    timeline_ = new TimelineBar(editor_, detail);
    stack->addWidget(timeline_);

    // The hint bar floats over the top of the view, sized to its text.
    hintBar_ = new QLabel(viewport_);
    hintBar_->setObjectName(QStringLiteral("HintBar"));
    hintBar_->setStyleSheet(QStringLiteral("QLabel { background: rgba(128,128,128,70); border-radius: 12px; "
                                           "padding: 6px 12px; }"));
    hintBar_->hide();

    inspector_ = new InspectorPanel(editor_, columns);
    inspector_->setMinimumWidth(240);
    inspector_->setMaximumWidth(360);
    columns->addWidget(browser_);
    columns->addWidget(detail);
    columns->addWidget(inspector_);
    scriptViews_ = new ScriptViews(editor_, columns, this);
    columns->setStretchFactor(1, 1);
    columns->setSizes({240, defaultWidth - 520, 280});
    return columns;
}

void ProjectWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New"), QKeySequence::New, this, [this] { emit newWindowRequested(); });
    file->addAction(tr("&Open…"), QKeySequence::Open, this, [this] { emit openRequested(); });
    recent_ = file->addMenu(tr("Open &Recent"));
    connect(recent_, &QMenu::aboutToShow, this, [this] {
        recent_->clear();
        for (const QString& path : recentProjects())
            recent_->addAction(path, this, [this, path] { emit openPathRequested(path); });
    });
    // Another window may have added to the list since.
    connect(file, &QMenu::aboutToShow, this, [this] { updateFileActions(); });
    file->addSeparator();
    file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { save(); });
    // The platform's Save As sequence is empty on X11.
    file->addAction(tr("Save &As…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this, [this] { saveAs(); });
    revert_ = file->addAction(tr("Re&vert"), this, [this] { revert(); });
    addFileItems(*file, *editor_);
    file->addSeparator();
    file->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
    file->addAction(tr("&Quit"), QKeySequence::Quit, qApp, [] { quitProgram(); });

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // The items' keys are also what the script panel hands on from its text.
    undoAction_ = edit->addAction(tr("&Undo"), QKeySequence::Undo, this, [this] { moveInHistory(true); });
    redoAction_ = edit->addAction(tr("&Redo"), QKeySequence::Redo, this, [this] { moveInHistory(false); });
    connect(undo_, &QUndoStack::indexChanged, this, [this] { updateHistoryActions(); });
    updateHistoryActions();

    addEditorMenus(*menuBar(), *editor_);
}

void ProjectWindow::buildToolbar() {
    QToolBar* bar = addToolBar(tr("Toolbar"));
    bar->setObjectName(QStringLiteral("Toolbar"));
    bar->setMovable(false);
    const auto spacer = [bar](QSizePolicy::Policy policy, int width) {
        auto* space = new QWidget(bar);
        space->setSizePolicy(policy, QSizePolicy::Preferred);
        space->setMinimumWidth(width);
        bar->addWidget(space);
    };
    // The tab picker in the middle, the window's buttons at the end.
    spacer(QSizePolicy::Expanding, 0);
    tabPicker_ = new RibbonTabPicker(editor_, bar);
    bar->addWidget(tabPicker_);
    spacer(QSizePolicy::Expanding, 0);
    auto* find = bar->addAction(symbolIcon("magnifyingglass"), tr("Find a Tool"), this, [this] { findTool(); });
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    find->setToolTip(tr("Find a tool by name (Ctrl+K)"));
    // The menu's Export… carries the shortcut.
    bar->addAction(symbolIcon("square.and.arrow.up"), tr("Export"), this,
                   [this] {
                       files_->openExportSheet({TolvaCore::Exporter::Preset::Kind::visible, {}});
                   })
        ->setToolTip(tr("Export bodies to STEP, 3MF or STL (Ctrl+Shift+E)"));
    spacer(QSizePolicy::Fixed, toolbarGap);
    QAction* inspector = bar->addAction(symbolIcon("sidebar.right"), tr("Inspector"));
    const auto tip = [this, inspector] {
        inspector->setToolTip(showInspector_ ? tr("Hide Inspector") : tr("Show Inspector"));
    };
    connect(inspector, &QAction::triggered, this, [this, tip] {
        showInspector_ = !showInspector_;
        updateInspector();
        tip();
    });
    tip();
}

void ProjectWindow::findTool() {
    auto* palette = new CommandSearchView(editor_, this);
    palette->setAttribute(Qt::WA_DeleteOnClose);
    palette->open();
}

void ProjectWindow::watchRequests() {
    Editor& e = *editor_;
    // The command and the script panel hide the inspector without changing the user's wish.
    e.command.subscribe([this] { updateInspector(); });
    e.scriptPanelOpen.subscribe([this] { updateInspector(); });
    e.regenerating.subscribe([this] { updateHintBar(); });
    e.message.subscribe([this] { updateHintBar(); });
    e.mode.subscribe([this] { updateHintBar(); });
    e.tool.subscribe([this] { updateHintBar(); });
    e.commitWhenRegenerated.subscribe([this] {
        updateTitle();
        updateHistoryActions();
    });

    // The file panels answer the imports, the script files and the exports; the script views the
    // script panel, the Part Library and the smart objects.
}

void ProjectWindow::updateInspector() {
    inspector_->setVisible(showInspector_ && !editor_->command.get() && !editor_->scriptPanelOpen.get());
}

void ProjectWindow::updateHintBar() {
    if (!hintBarShown(*editor_)) {
        hintBar_->hide();
        return;
    }
    const std::optional<std::string> text = hintText(*editor_);
    const QString spinner = editor_->regenerating.get() ? QStringLiteral("⟳ ") : QString();
    hintBar_->setText(spinner + (text ? QString::fromStdString(*text) : QString()));
    hintBar_->adjustSize();
    hintBar_->move((viewport_->width() - hintBar_->width()) / 2, 8);
    hintBar_->show();
    hintBar_->raise();
}

void ProjectWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    editor_->onChange = [this](const TolvaCore::Project& project, MergeKey merge) {
        TolvaCore::Project before = document_;
        document_ = project;
        undo_->push(new ProjectEdit(*this, std::move(before), project, merge));
    };
    if (!firstShown_) {
        firstShown_ = true;
        editor_->regenerate();
    }
}

QString ProjectWindow::documentName() const {
    if (path_) return QFileInfo(QString::fromStdU16String(path_->u16string())).completeBaseName();
    return readFrom_.isEmpty() ? tr("Untitled") : QFileInfo(readFrom_).completeBaseName();
}

void ProjectWindow::updateTitle() {
    setWindowTitle(documentName() + QStringLiteral("[*] — Quarvel"));
    setWindowModified(hasChanges());
}

void ProjectWindow::updateHistoryActions() {
    const auto named = [](QAction* action, const QString& verb, const QString& step) {
        action->setText(step.isEmpty() ? verb : verb + QLatin1Char(' ') + step);
    };
    named(undoAction_, tr("&Undo"), undo_->undoText());
    named(redoAction_, tr("&Redo"), undo_->redoText());
    // An OK waiting for the rebuild is the step an undo takes back.
    undoAction_->setEnabled(undo_->canUndo() || editor_->commitWhenRegenerated.get());
    redoAction_->setEnabled(undo_->canRedo());
}

void ProjectWindow::moveInHistory(bool back) {
    // The OK waiting for the rebuild goes in first, so that an undo takes back that OK rather than
    // the step before it, which would leave the OK nowhere to go.
    editor_->afterHeldCommit([this, back] {
        if (back)
            undo_->undo();
        else
            undo_->redo();
    });
}

bool ProjectWindow::hasChanges() const { return !undo_->isClean() || editor_->commitWhenRegenerated.get(); }

void ProjectWindow::updateFileActions() {
    revert_->setEnabled(path_ && !undo_->isClean());
    recent_->menuAction()->setEnabled(!recentProjects().isEmpty());
}

bool ProjectWindow::isUntouched() const { return !path_ && readFrom_.isEmpty() && undo_->count() == 0; }

bool ProjectWindow::writeTo(const std::filesystem::path& path, TolvaCore::ProjectFile::Others others,
                            std::optional<TolvaCore::SaveLock> lock) {
    // What the user agreed to write over is written over once at most.
    agreedStamp_.clear();
    std::optional<QString> failure;
    try {
        TolvaCore::ProjectFile::Package package = TolvaCore::ProjectFile::wrapper(document_);
        // The files the project could not read are those of its own package, which Save As does
        // not keep.
        if (others == TolvaCore::ProjectFile::Others::dropped) package.unreadable.clear();
        TolvaCore::ProjectFile::writePackage(package, path, others);
        savedStamp_ = stampOf(package);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Let go once written, before a message waits for the user: another program's save may go on.
    lock.reset();
    if (failure) {
        QMessageBox::warning(this, tr("The project could not be saved"), *failure);
        return false;
    }
    path_ = path;
    undo_->setClean();
    const QString shown = QString::fromStdU16String(path.u16string());
    rememberRecentProject(shown);
    updateTitle();
    updateFileActions();
    return true;
}

bool ProjectWindow::readyToSave(std::function<void()> again) {
    if (!NumberField::finishFocusedEdit(*this)) return false;
    if (!editor_->commitWhenRegenerated.get()) return true;
    editor_->afterHeldCommit(std::move(again));
    return false;
}

std::optional<TolvaCore::SaveLock> ProjectWindow::saveLock(const std::filesystem::path& path,
                                                           std::function<void()> again) {
    if (std::optional<TolvaCore::SaveLock> lock = TolvaCore::SaveLock::tryTake(path)) return lock;
    // Looked at again from the window's loop rather than waited for: the window keeps answering.
    waitingSave_ = std::move(again);
    saveWait_->start();
    return std::nullopt;
}

bool ProjectWindow::save() {
    // The save waiting already writes the project as it is when it goes on.
    if (saveWait_->isActive()) return false;
    return saveThen({});
}

bool ProjectWindow::saveThen(std::function<void()> written) {
    const auto again = [this, written] {
        if (saveThen(written) && written) written();
    };
    if (!readyToSave(again)) return false;
    if (!path_) return saveAsThen(written);
    // Held from the look at the disk to the end of the write: another program's save between them
    // would be written over unasked.
    std::optional<TolvaCore::SaveLock> lock = saveLock(*path_, again);
    if (!lock) return false;
    QByteArray found;
    const std::optional<Question> question = overwriteQuestion(found);
    if (!question) return writeTo(*path_, TolvaCore::ProjectFile::Others::kept, std::move(lock));
    // The question waits for the user, other programs' saves need not. Told to go on, the save
    // looks again under the lock, and writes over only what the user was told of.
    lock.reset();
    if (!confirmedBeforeLoss(this, question->title, question->text, question->action)) return false;
    agreedStamp_ = found;
    return saveThen(written);
}

std::optional<ProjectWindow::Question> ProjectWindow::overwriteQuestion(QByteArray& found) {
    const QString title = tr("Overwrite the project on disk?");
    const QString overwrite = tr("Do you want to overwrite it with this window's project?");
    // The project file there cannot be read.
    const auto unreadable = [&](const std::exception& e) {
        return Question{title, QString::fromUtf8(e.what()) + QLatin1Char(' ') + overwrite, tr("Overwrite")};
    };
    Question question{
        title,
        tr("The project “%1” has changed on disk since this window opened or last saved it. ").arg(documentName()) +
            overwrite,
        tr("Overwrite")};
    try {
        found = stampOnDisk(*path_);
        if (found == savedStamp_) return std::nullopt;
    } catch (const TolvaCore::ProjectFile::Failure& failure) {
        // The reason stands for the stamp where there is none: it is never one.
        found = failure.what();
        using Kind = TolvaCore::ProjectFile::Failure::Kind;
        if (failure.kind() == Kind::gone)
            question = {tr("Save the project again?"),
                        tr("The project “%1” is no longer where this window opened or last saved it: it was moved, "
                           "renamed or deleted. Do you want to save it there again?")
                            .arg(documentName()),
                        tr("Save")};
        else if (failure.kind() != Kind::missingProject)
            question = unreadable(failure);
    } catch (const std::exception& e) {
        found = e.what();
        question = unreadable(e);
    }
    // What the user was asked about and agreed to is not asked about again.
    if (!found.isEmpty() && found == agreedStamp_) return std::nullopt;
    return question;
}

bool ProjectWindow::saveAs() { return saveAsThen({}); }

bool ProjectWindow::saveAsThen(std::function<void()> written) {
    if (!readyToSave([this, written] {
            if (saveAsThen(written) && written) written();
        }))
        return false;
    const QString name = readFrom_.isEmpty() ? tr("Untitled") : QFileInfo(readFrom_).completeBaseName();
    SaveProjectDialog dialog(this, name, [this](const QString& package) -> QWidget* {
        const QString source = projectSource(package);
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            auto* other = qobject_cast<ProjectWindow*>(shown);
            if (other && other != this && other->isVisible() && other->shows(source)) return other;
        }
        return nullptr;
    });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (auto* other = qobject_cast<ProjectWindow*>(dialog.refusedFor())) other->bringForward();
    return accepted && writeWhenFree(pathOf(dialog.chosen()), std::move(written));
}

bool ProjectWindow::writeWhenFree(const std::filesystem::path& path, std::function<void()> written) {
    // The user chose to replace what is there: nothing on disk is looked at, but the write waits
    // its turn. A package chosen over was to be replaced, everything it holds lost, as the dialog
    // said.
    std::optional<TolvaCore::SaveLock> lock = saveLock(path, [this, path, written] {
        if (writeWhenFree(path, written) && written) written();
    });
    return lock && writeTo(path, TolvaCore::ProjectFile::Others::dropped, std::move(lock));
}

void ProjectWindow::bringForward() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void ProjectWindow::revert() {
    if (!path_ || undo_->isClean()) return;
    if (!confirmedBeforeLoss(this, tr("Revert to the saved project?"),
                             tr("Do you want to revert “%1” to the project as it was last saved? The changes made "
                                "since it was saved will be lost.")
                                 .arg(documentName()),
                             tr("Revert")))
        return;
    try {
        QByteArray stamp;
        TolvaCore::Project saved = readStamped(*path_, stamp);
        savedStamp_ = stamp;
        undo_->clear();
        document_ = saved;
        editor_->documentChanged(saved);
        updateTitle();
    } catch (const std::exception& e) {
        QMessageBox::warning(this, tr("The project could not be read"), QString::fromUtf8(e.what()));
    }
}

void ProjectWindow::closeEvent(QCloseEvent* event) {
    // A number typed but not confirmed is a change; one its field refuses keeps the window open.
    if (!NumberField::finishFocusedEdit(*this)) return event->ignore();
    const auto accept = [&] {
        // A save still waiting for its turn goes with the window.
        saveWait_->stop();
        event->accept();
    };
    if (!hasChanges()) return accept();
    const auto answer =
        QMessageBox::question(this, tr("Save changes?"), tr("Do you want to save the changes to this project?"),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard) return accept();
    event->ignore();
    if (answer != QMessageBox::Save) return;
    // A save that waits (for an OK to go in, or for another program's save) closes the window once
    // written, and a quit goes on.
    if (saveThen([this, goOn = quitting] {
            close();
            if (goOn) quitProgram();
        }))
        accept();
}

QString ProjectWindow::projectSource(const QString& path) {
    // A link names what it points at.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return {};
    const QFileInfo info(canonical);
    // A package is a folder; its project.json names it too.
    const bool inPackage =
        info.isFile() && info.fileName() == QLatin1String(TolvaCore::ProjectFile::projectEntry.data());
    return inPackage ? info.path() : canonical;
}

bool ProjectWindow::shows(const QString& source) const {
    const QString own = path_ ? QString::fromStdU16String(path_->u16string()) : readFrom_;
    return !own.isEmpty() && projectSource(own) == source;
}

ProjectWindow* ProjectWindow::open(const QString& path, ShellServices services, QString& failure) {
    const QString found = projectSource(path);
    failure = unopenable(path, found);
    if (!failure.isEmpty()) return nullptr;
    const QFileInfo source(found);
    try {
        TolvaCore::Project project;
        QByteArray stamp;
        if (source.isDir())
            project = readStamped(pathOf(source.filePath()), stamp);
        else
            project = TolvaCore::ProjectFile::openFile(pathOf(source.filePath()));
        // Saving replaces the package folder whole: any other folder or file is saved as a new package.
        const bool isPackage = source.isDir() && source.fileName().endsWith(packageSuffix);
        rememberRecentProject(source.filePath());
        auto* window = new ProjectWindow(std::move(project),
                                         isPackage ? std::optional(pathOf(source.filePath())) : std::nullopt, services);
        if (isPackage) {
            window->savedStamp_ = stamp;
        } else {
            window->readFrom_ = source.filePath();
            window->updateTitle();
        }
        return window;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        return nullptr;
    }
}

QStringList recentProjects() { return QSettings().value(recentKey).toStringList(); }

void rememberRecentProject(const QString& path) {
    QStringList list = recentProjects();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > maxRecentProjects) list.removeLast();
    QSettings().setValue(recentKey, list);
}

} // namespace Quarvel
