#pragma once
// A window session: the real program started in this process for one test, with a user of its own
// (fresh settings, data and cache folders), driven only by input events as a user drives it: menus
// chosen and widgets clicked by what they show, keys typed into the focused widget, clicks and
// drags in the 3D view at model points. The program's state is read only to check what a step
// did; every step that changes something goes through the mouse or the keyboard.
#include <QPoint>
#include <QPointer>
#include <QtCore/qnamespace.h>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "kernel/core/Vector.h"

class QObject;
class QWidget;
class QWindow;

namespace Quarvel {

class ProjectWindow;
class Shell;
class QtSettings;

namespace Sessions {

using Milliseconds = std::chrono::milliseconds;

class Session {
public:
    /// Starts the program as a user does with no project named: one untitled window. Pictures go
    /// to the build's sessions/<test name>/ folder.
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// The newest open project window.
    ProjectWindow& window() const;
    Shell& shell() const { return *shell_; }
    /// A folder for the files the user saves, empty at the start.
    const std::filesystem::path& files() const { return files_; }

    /// Names the step the next checks belong to; a failure names it.
    void step(const QString& name);
    /// Fails the test when `ok` is false, naming the step and a picture of the window kept at that
    /// moment; returns `ok`.
    [[nodiscard]] bool check(bool ok, const QString& what);
    /// Runs the event loop until `done` holds or `timeout` passes; true when it holds.
    bool waitUntil(const std::function<bool()>& done, Milliseconds timeout = defaultTimeout);
    /// `waitUntil` that fails like `check` when the time runs out.
    [[nodiscard]] bool waitFor(const std::function<bool()>& done, const QString& what,
                               Milliseconds timeout = defaultTimeout);
    /// Lets queued events, the running regeneration and a camera move settle; fails like `check`
    /// when they have not within `stuckAfter`.
    void settle();

    /// Opens the menu bar's menus along `path` ("File", "Open Recent", ...) with the mouse and
    /// clicks the last item. Titles are matched without their mnemonic mark.
    [[nodiscard]] bool chooseMenu(const QStringList& path);
    /// Clicks the entry `item` of the open popup: a menu, or the list of a combo box.
    [[nodiscard]] bool choose(const QString& item);
    /// Makes File ▸ New and waits until the new window is active: that window, or none after a
    /// failure naming what did not happen.
    ProjectWindow* newProject();
    /// The visible widget showing `label` as its accessible name, text, tooltip or object name:
    /// in the open popup, else the open dialog, else the window; none when nothing shows it.
    QWidget* find(const QString& label) const;
    /// Clicks the middle of the widget `find` gives, as the pointer would (the widget under it
    /// takes the click).
    [[nodiscard]] bool click(const QString& label);
    void click(QWidget& widget, QPoint at);
    /// Types `text` into the focused widget, key by key.
    void type(const QString& text);
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    /// The pixel of the 3D view showing the model point `world`; none when it is behind the eye.
    std::optional<QPoint> pixelOf(const TolvaKernel::Vec3& world) const;
    /// Moves the pointer over the view to `world`.
    [[nodiscard]] bool hoverAt(const TolvaKernel::Vec3& world);
    [[nodiscard]] bool clickAt(const TolvaKernel::Vec3& world, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    /// Presses at `from`, moves in small steps to `to` and lets go.
    [[nodiscard]] bool dragIn(const TolvaKernel::Vec3& from, const TolvaKernel::Vec3& to);

    /// Answers the next modal dialog while the step that opens it waits for it: `answer` runs from
    /// inside the dialog's own event loop once it is shown, and drives it with the same input. A
    /// modal dialog still open after `stuckAfter`, answered or not, fails the step and is closed,
    /// so that the step goes on rather than wait for it forever.
    void answerNextDialog(std::function<void(QWidget& dialog)> answer);

    /// Saves a picture of the window, with the sheets and menus open over it, as NN-name.png and
    /// gives its path.
    QString shot(const QString& name);
    /// Seconds since the session started.
    double seconds() const;
    /// Reports the session's time as the test's property "seconds" and on standard output.
    void finish();

    static constexpr Milliseconds defaultTimeout{20000};
    /// Far beyond what a step takes on a loaded machine, well within the test's time limit.
    static constexpr Milliseconds stuckAfter{60000};

private:
    QWindow* inputWindow() const;
    void clickIn(QWindow& window, QPoint at, Qt::KeyboardModifiers modifiers);
    void closeStuckDialog();

    std::filesystem::path home_, files_, pictures_;
    std::unique_ptr<QObject> windowManager_;
    std::unique_ptr<QtSettings> settings_;
    std::unique_ptr<Shell> shell_;
    std::unique_ptr<QObject> dialogWatch_;
    QPointer<QWidget> openDialog_;
    std::chrono::steady_clock::time_point dialogOpened_;
    QString step_;
    int shots_ = 0;
    std::chrono::steady_clock::time_point start_;
};

} // namespace Sessions
} // namespace Quarvel
