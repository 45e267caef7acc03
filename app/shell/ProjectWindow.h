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
#include "core/foundation/SaveLock.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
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
    /// too: the save is made once it is in, and false returned now. Another program saving in the
    /// package's folder is waited for, the window answering, and false returned now: the save then
    /// looks at the disk as that save left it. While a save waits, Save does nothing more.
    bool save();
    /// Asks for a new place, and saves there, after another program's save there as Save does. A
    /// package chosen is saved over once confirmed, unless another window shows it: that window
    /// comes forward and nothing is written.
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
    /// Undo and Redo name the step they move over; Undo also takes back an OK waiting for the
    /// running rebuild.
    void updateHistoryActions();
    /// Undo (`back`) or Redo, from the menu, its keys or the script panel: after the OK waiting
    /// for the running rebuild is in, the window answering meanwhile.
    void moveInHistory(bool back);
    void updateInspector();
    void updateHintBar();
    void revert();
    /// A question asked before a save writes over what is on disk.
    struct Question {
        QString title, text, action;
    };
    /// Writes the project to `path` under its save `lock`, let go once written.
    bool writeTo(const std::filesystem::path& path, TolvaCore::ProjectFile::Others others,
                 std::optional<TolvaCore::SaveLock> lock);
    /// Whether a save may write now: finishes the number being typed in the focused field, false
    /// where the field refuses it; with an OK waiting for the running rebuild, false, and `again`
    /// runs once it is in.
    bool readyToSave(std::function<void()> again);
    /// The lock a save of `path` holds; none while another program's save in its folder holds it:
    /// `again` then runs shortly, in place of any save waiting so far.
    std::optional<TolvaCore::SaveLock> saveLock(const std::filesystem::path& path, std::function<void()> again);
    /// Save and Save As, true where written now; where they wait (for an OK to go in, or for
    /// another program's save), false now and `written` runs once they have written.
    bool saveThen(std::function<void()> written);
    bool saveAsThen(std::function<void()> written);
    /// Writes to `path` once its save lock is free, as `saveThen`.
    bool writeWhenFree(const std::filesystem::path& path, std::function<void()> written);
    /// What Save asks before writing over the package, none where it holds what this window read
    /// or last saved, or what the user already agreed to write over; `found` is set to the stamp
    /// found there (a failure's reason where there is none).
    std::optional<Question> overwriteQuestion(QByteArray& found);

    ShellServices services_;
    TolvaCore::Project document_;
    std::optional<std::filesystem::path> path_;
    /// The file a project with no package yet was read from; its name is the project's.
    QString readFrom_;
    /// What the package held when this window read or last wrote it: Save asks before writing over
    /// anything else.
    QByteArray savedStamp_;
    /// What the package held when the user agreed to write over it: a save that waited for its
    /// turn since writes over that without asking again, and over nothing else.
    QByteArray agreedStamp_;
    /// A save waiting for another program's save to end, and the timer that tries it again.
    std::function<void()> waitingSave_;
    QTimer* saveWait_ = nullptr;
    QAction* revert_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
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
