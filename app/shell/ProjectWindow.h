#pragma once
// One project's window: the document (its project, file and undo history), the editor that edits
// it, and the layout around the 3D view. Edits made in the editor become undo steps of the
// document; undo and redo hand the older project back to the editor.
#include <QByteArray>
#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/editor/Editor.h"
#include "core/document/ProjectFile.h"

class QAction;
class QLabel;
class QMenu;
class QUndoStack;
class QWidget;

namespace Quarvel {

class QtHostLoop;
class QtSettings;
class Ribbon;
class RibbonTabPicker;
class Viewport;
class WindowFiles;

/// The services every window shares: the user's settings.
struct ShellServices {
    QtSettings& settings;
};

class ProjectWindow final : public QMainWindow {
    Q_OBJECT
public:
    /// The window of `project`, read from `path` (none for an untitled project).
    ProjectWindow(TolvaCore::Project project, std::optional<std::filesystem::path> path, ShellServices services);
    ~ProjectWindow() override;

    /// Reads the project at `path` into a new window: a package (the folder or its project.json)
    /// or a project file of its own, which is saved as a new package. On failure makes nothing and
    /// sets `failure` to the reason.
    static ProjectWindow* open(const QString& path, ShellServices services, QString& failure);
    /// The package or project file that `path` names, as `open` reads it: canonical, links
    /// followed, a package's project.json naming its package. Empty where nothing stands.
    static QString projectSource(const QString& path);
    /// Whether this window shows the project of `source` (a `projectSource`): the package it was
    /// read from or saved to, or before its first save the file it was read from.
    bool shows(const QString& source) const;
    /// An untitled project that was never edited: opening a project may take its place.
    bool isUntouched() const;

    const TolvaCore::Project& document() const { return document_; }
    Editor& editor() { return *editor_; }
    QUndoStack& undoStack() { return *undo_; }
    Viewport& viewport() { return *viewport_; }
    Ribbon& ribbon() { return *ribbon_; }
    RibbonTabPicker& tabPicker() { return *tabPicker_; }
    /// The window's importer, exporter, export and SVG sheets and its alert.
    WindowFiles& files() { return *files_; }
    /// The project's name: that of its package or of the file it was read from, else "Untitled".
    QString documentName() const;
    /// Opens the tool search over the window.
    void findTool();
    /// Writes the project to its package; asks for a place when it has none, and whether to
    /// overwrite a package that changed on disk since this window read or saved it. False when not
    /// saved. Like Save As and closing, it first finishes the number being typed in the focused
    /// field, and stops where the field refuses it; an OK waiting for the running rebuild is saved
    /// too: the save is made once it is in, and false returned now.
    bool save();
    /// Asks for a new place, and saves there. A package chosen is saved over once confirmed, unless
    /// another window shows it: that window comes forward and nothing is written.
    bool saveAs();
    /// Changes not saved: an undo step since the last save, or an OK waiting for the running rebuild.
    bool hasChanges() const;
    /// Un-minimises, raises and activates the window.
    void bringForward();

    /// The window's default size in points.
    static constexpr int defaultWidth = 1400, defaultHeight = 900;

signals:
    void newWindowRequested();
    void openRequested();
    void openPathRequested(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class ProjectEdit;
    void buildMenus();
    void buildToolbar();
    QWidget* buildLayout();
    void watchRequests();
    void updateTitle();
    void updateFileActions();
    void updateInspector();
    void updateHintBar();
    void revert();
    bool writeTo(const std::filesystem::path& path, TolvaCore::ProjectFile::Others others);
    /// Whether a save may write now: finishes the number being typed in the focused field, false
    /// where the field refuses it; with an OK waiting for the running rebuild, false, and `again`
    /// runs once it is in.
    bool readyToSave(std::function<void()> again);
    /// Whether Save may write over what is on disk: at once where the package is as this window
    /// read or last saved it; else once the user, told what happened to it, says so.
    bool overwriteConfirmed();

    ShellServices services_;
    TolvaCore::Project document_;
    std::optional<std::filesystem::path> path_;
    /// The file a project with no package yet was read from; its name is the project's.
    QString readFrom_;
    /// What the package held when this window read or last wrote it: Save asks before writing over
    /// anything else.
    QByteArray savedStamp_;
    QAction* revert_ = nullptr;
    QMenu* recent_ = nullptr;
    QUndoStack* undo_ = nullptr;
    std::unique_ptr<class WindowHost> host_;
    std::shared_ptr<Editor> editor_;
    Viewport* viewport_ = nullptr;
    Ribbon* ribbon_ = nullptr;
    RibbonTabPicker* tabPicker_ = nullptr;
    // The panels go before the editor they watch.
    QWidget* browser_ = nullptr;
    QWidget* timeline_ = nullptr;
    QWidget* inspector_ = nullptr;
    class ScriptViews* scriptViews_ = nullptr;
    QLabel* hintBar_ = nullptr;
    WindowFiles* files_ = nullptr;
    bool showInspector_ = true;
    bool firstShown_ = false;
};

/// The recent project list kept in the user's settings, newest first.
QStringList recentProjects();
void rememberRecentProject(const QString& path);

} // namespace Quarvel
