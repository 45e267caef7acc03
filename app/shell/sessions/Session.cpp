/*
 * Starts the application's shell inside a running test, gives it private settings, data and cache
 * folders, and drives it with synthetic mouse and keyboard events. Labels and model points are
 * turned into widgets or window pixels, the input goes to a native window, and the event loop then
 * runs so the program can react. Failures meet in `check`, which reports the current step and
 * saves a picture. A repeating timer also runs inside nested dialog loops and ends a modal dialog
 * that stays open too long. Environment and settings paths must be set before the shell exists,
 * and the shell must go before them.
 */
#include "app/shell/sessions/Session.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/shell/QtHost.h"
#include "app/shell/Shell.h"
#include "app/shell/Viewport.h"

namespace Quarvel::Sessions {

namespace {

/// How long each turn of a wait lets the event loop run.
constexpr Milliseconds waitTurn{10};
/// Steps of a drag in the view, so the view sees a movement and not a jump.
constexpr int dragSteps = 8;
/// Turns of the event loop without a camera change after which a camera move has ended.
constexpr int cameraStillTurns = 10;
/// How often a dialog awaited from inside a step is looked for.
constexpr Milliseconds dialogLook{50};

// `stuckAfter` in whole seconds for failure messages: 60000 ms gives 60.
qint64 stuckSeconds() { return std::chrono::duration_cast<std::chrono::seconds>(Session::stuckAfter).count(); }

// The pattern removes an ampersand not followed by another, so "&File" becomes "File". In "Save &&
// Close" the second ampersand goes and the first stays, giving "Save & Close"; the replacement
// afterwards halves longer runs, so "&&&&" ends as "&&".
QString withoutMnemonic(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

/// How well a widget shows `label`: 0 when not at all, higher for what a user reads first.
int shows(const QWidget& widget, const QString& label) {
    // The tests run from the highest score down, so a widget matching in several ways gets its
    // best one. Comparisons are exact and case-sensitive.
    if (widget.accessibleName() == label) return 4;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget);
        button && withoutMnemonic(button->text()) == label)
        return 3;
    if (const auto* text = qobject_cast<const QLabel*>(&widget); text && withoutMnemonic(text->text()) == label)
        return 3;
    if (widget.toolTip() == label) return 2;
    if (widget.objectName() == label) return 1;
    return 0;
}

// Scores the root and its visible descendants. Only a strictly higher score replaces the best, so
// among equals the first one found wins, and the root comes before its children. A score of 0
// never wins, which leaves null when nothing matches.
QWidget* bestShowing(QWidget& root, const QString& label) {
    QWidget* best = nullptr;
    int bestScore = 0;
    QList<QWidget*> candidates = root.findChildren<QWidget*>();
    candidates.prepend(&root);
    for (QWidget* widget : candidates) {
        if (!widget->isVisible()) continue;
        const int score = shows(*widget, label);
        if (score > bestScore) {
            best = widget;
            bestScore = score;
        }
    }
    return best;
}

// Creates the folder first, so the variable names a place that exists, and overwrites a value
// inherited from the caller's environment. The change holds for the whole process.
void setHome(const char* variable, const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    setenv(variable, path.c_str(), 1);
}

// Outside a running test GoogleTest has no current test info; the fallback keeps folder names and
// the log line usable.
std::string currentTestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? info->name() : "Session";
}

/// What a window manager does, and xvfb has none: a window that opens takes the focus.
class WindowManager final : public QObject {
public:
    // Only plain windows and dialogs are activated. Popups and tooltips also count as windows but
    // have other window types, and activating them would take the focus from the window they
    // belong to. Returning false lets the event go on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() &&
            (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog))
            widget->activateWindow();
        return false;
    }
};

} // namespace

Session::Session() : start_(std::chrono::steady_clock::now()) {
    const std::string name = currentTestName();
    // The process id keeps test processes running at the same time apart. Removing the folder
    // first covers an id that the system has used before.
    home_ = std::filesystem::temp_directory_path() / ("quarvel-session-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home_);
    // A user of its own: nothing remembered from an earlier run or another session.
    setHome("XDG_CONFIG_HOME", home_ / "config");
    setHome("XDG_DATA_HOME", home_ / "data");
    setHome("XDG_CACHE_HOME", home_ / "cache");
    // QSettings takes this path when an object is constructed, so it has to be set before
    // `QtSettings` and the shell are made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((home_ / "config").string()));
    files_ = home_ / "files";
    std::filesystem::create_directories(files_);
    // QUARVEL_SESSION_PICTURES in the environment names another folder, so that runs side by side
    // keep their pictures apart.
    const char* pictures = std::getenv("QUARVEL_SESSION_PICTURES");
    // An empty variable counts as unset, and the path built into the program is used. The folder
    // carries the test's name but no process id, so a new run of the same test replaces its
    // earlier pictures.
    pictures_ = std::filesystem::path(pictures && *pictures ? pictures : QUARVEL_SESSION_PICTURES) / name;
    std::filesystem::remove_all(pictures_);
    std::filesystem::create_directories(pictures_);

    windowManager_ = std::make_unique<WindowManager>();
    // Installed before the first window opens, since that window needs activating too.
    qApp->installEventFilter(windowManager_.get());
    settings_ = std::make_unique<QtSettings>();
    shell_ = std::make_unique<Shell>(ShellServices{*settings_});
    shell_->newWindow();
    ProjectWindow& first = window();
    (void)QTest::qWaitForWindowExposed(&first);
    (void)QTest::qWaitForWindowActive(&first);
    // Runs inside the event loop of any dialog a step waits in.
    auto* watch = new QTimer;
    // The session owns the timer through `dialogWatch_`. The timer is also the context of the
    // connection, so deleting it ends the callbacks that use `this`.
    dialogWatch_.reset(watch);
    QObject::connect(watch, &QTimer::timeout, watch, [this] { closeStuckDialog(); });
    watch->start(int(dialogLook.count()));
}

Session::~Session() {
    // The watch goes first: its callback takes pictures through `window()`, which needs the shell
    // that is about to go.
    dialogWatch_.reset();
    // Windows with changes would ask whether to save them: the session's user leaves them unsaved.
    for (ProjectWindow* open : shell_->windows()) {
        // A clean undo stack means the window has no changes to ask about, so `close` does not
        // stop at a question nobody would answer.
        open->undoStack().setClean();
        open->close();
    }
    QApplication::processEvents();
    // `processEvents` alone can leave deferred deletions waiting. Sending them here destroys
    // windows closed with `deleteLater` while the shell and settings still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The shell was built on `*settings_`, so it is destroyed before the settings.
    shell_.reset();
    settings_.reset();
    qApp->removeEventFilter(windowManager_.get());
    // The user's files stay for a look when the session failed.
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor.
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(home_, ignored);
}

// Looked up afresh at each call, so after `newProject` the session's input and pictures go to the
// new window. Throws when no window is open; a reference kept by the caller lasts only as long as
// that window.
ProjectWindow& Session::window() const {
    const QList<ProjectWindow*> open = shell_->windows();
    if (open.isEmpty()) throw std::runtime_error("The session has no open window.");
    return *open.back();
}

void Session::step(const QString& name) {
    step_ = name;
    std::printf("[session %6.2f s] %s\n", seconds(), qUtf8Printable(name));
    // Flushed at once, so the log already names the step if the process hangs or is killed during
    // it.
    std::fflush(stdout);
}

// `ADD_FAILURE` records the failure without leaving the test, so the caller has to act on the
// result. The picture is taken before the message is built, because the message includes its path.
bool Session::check(bool ok, const QString& what) {
    if (ok) return true;
    const QString picture = shot(QStringLiteral("failed"));
    ADD_FAILURE() << "Step “" << step_.toStdString() << "”: " << what.toStdString() << " (picture kept in "
                  << picture.toStdString() << ")";
    return false;
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of zero. The sleep keeps the loop from using a full processor while no events are waiting.
// `done` runs once a turn and may keep state between turns, as `settle` does.
bool Session::waitUntil(const std::function<bool()>& done, Milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QApplication::processEvents(QEventLoop::AllEvents, int(waitTurn.count()));
        QThread::msleep(waitTurn.count());
    }
    return true;
}

bool Session::waitFor(const std::function<bool()>& done, const QString& what, Milliseconds timeout) {
    return check(waitUntil(done, timeout), what);
}

// Waits for ten looks in a row at an unchanged camera, with no regeneration running at the last of
// them. With a 10 ms sleep between looks that takes at least 90 ms; one changed camera sets the
// count back to zero.
void Session::settle() {
    Editor& editor = window().editor();
    // A camera move runs on the window loop's clock: still for a few turns, it has ended.
    Camera last = editor.camera.get();
    int stillTurns = 0;
    const bool settled = waitUntil(
        [&] {
            const bool still = editor.camera.get() == last;
            // Compared with the previous look and not with the start, so a slow move still counts
            // as movement as long as each turn changes the camera.
            last = editor.camera.get();
            stillTurns = still ? stillTurns + 1 : 0;
            return stillTurns >= cameraStillTurns && !editor.regenerating.get();
        },
        stuckAfter);
    (void)check(settled, editor.regenerating.get()
                             ? QStringLiteral("the model was still regenerating after %1 s").arg(stuckSeconds())
                             : QStringLiteral("the camera was still moving after %1 s").arg(stuckSeconds()));
    QApplication::processEvents();
}

// Called by the timer every 50 ms. A change of the active modal widget, including to none,
// restarts the clock, so a nested dialog gets its own 60 seconds and the outer one starts again
// when it returns.
void Session::closeStuckDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    const auto now = std::chrono::steady_clock::now();
    if (modal != openDialog_) {
        // Held in a `QPointer`, which turns null when the dialog is destroyed, so a later dialog
        // at the same address is not taken for the old one.
        openDialog_ = modal;
        dialogOpened_ = now;
        return;
    }
    if (!modal || now - dialogOpened_ < stuckAfter) return;
    QString what =
        QStringLiteral("the dialog “%1” was still open after %2 s").arg(modal->windowTitle()).arg(stuckSeconds());
    if (const auto* box = qobject_cast<QMessageBox*>(modal)) what += QStringLiteral(", saying “%1”").arg(box->text());
    (void)check(false, what);
    // Forgetting the dialog makes the next tick time it anew if it is still modal after being
    // closed.
    openDialog_ = nullptr;
    // `reject` ends a dialog waiting in `exec` with the cancelled result, so the blocked step gets
    // control back.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

// Follows the order in which Qt gives out input: an open popup takes the keys, then a modal dialog
// blocks the windows behind it. The result can be null, so `type` and `press` test it.
QWindow* Session::inputWindow() const {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal->windowHandle();
    if (QWindow* focused = QGuiApplication::focusWindow()) return focused;
    return window().windowHandle();
}

void Session::clickIn(QWindow& target, QPoint at, Qt::KeyboardModifiers modifiers) {
    // The pointer moves there first, so hover and enter handling happen before the press, as with
    // a real mouse.
    QTest::mouseMove(&target, at);
    QTest::mouseClick(&target, Qt::LeftButton, modifiers, at);
    QApplication::processEvents();
}

// The event goes to the top-level native window, in that window's coordinates, and Qt finds the
// receiver from the position. A window without a native handle gets no click and no failure is
// reported.
void Session::click(QWidget& widget, QPoint at) {
    QWidget* top = widget.window();
    QWindow* handle = top->windowHandle();
    if (!handle) return;
    clickIn(*handle, widget.mapTo(top, at), Qt::NoModifier);
}

// For {"File", "New"} the title "File" is clicked, its menu is awaited, and "New" is found in it
// and clicked. A path must end at an item without a submenu; {"File"} alone opens the menu and
// then fails.
bool Session::chooseMenu(const QStringList& path) {
    if (!check(!path.isEmpty(), QStringLiteral("no menu named"))) return false;
    QMenuBar* bar = window().menuBar();
    QAction* title = nullptr;
    for (QAction* action : bar->actions())
        if (withoutMnemonic(action->text()) == path.front()) title = action;
    if (!check(title != nullptr, QStringLiteral("the menu bar has no menu “%1”").arg(path.front()))) return false;
    click(*bar, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    for (qsizetype i = 1; i < path.size(); ++i) {
        if (!waitFor([menu] { return menu->isVisible(); },
                     QStringLiteral("the menu “%1” did not open").arg(path[i - 1])))
            return false;
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (withoutMnemonic(action->text()) == path[i]) item = action;
        if (!check(item != nullptr, QStringLiteral("the menu “%1” has no item “%2”").arg(path[i - 1], path[i])))
            return false;
        // Checked here because a disabled item would ignore the click, and the failure would only
        // show up later as something else.
        if (!check(item->isEnabled(), QStringLiteral("the item “%1” is disabled").arg(path[i]))) return false;
        // An item may take its window, menus and all, with it: nothing of it is read after the click.
        QMenu* const next = item->menu();
        if (!next && !check(i + 1 == path.size(), QStringLiteral("“%1” is an item, not a menu").arg(path[i])))
            return false;
        click(*menu, menu->actionGeometry(item).center());
        if (!next) return true;
        menu = next;
    }
    // Reached when the path runs out at a menu title or at an item that opens a submenu.
    return check(false, QStringLiteral("“%1” is a menu, not an item").arg(path.back()));
}

// Waits for the popup because it may open some turns after the click that asked for it. In a menu
// the first visible match is clicked; otherwise the popup is searched for an item view, as a combo
// box has.
bool Session::choose(const QString& item) {
    if (!waitFor([] { return QApplication::activePopupWidget() != nullptr; }, QStringLiteral("no popup is open")))
        return false;
    QWidget* popup = QApplication::activePopupWidget();
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
        for (QAction* action : menu->actions())
            if (withoutMnemonic(action->text()) == item && action->isVisible()) {
                click(*menu, menu->actionGeometry(action).center());
                return true;
            }
        return check(false, QStringLiteral("the menu has no entry “%1”").arg(item));
    }
    auto* list = popup->findChild<QAbstractItemView*>();
    if (!check(list != nullptr, QStringLiteral("the popup has no list"))) return false;
    const QAbstractItemModel& model = *list->model();
    // Rows are counted under the view's root index, since a view can show just a branch of its
    // model. Only the first column is compared.
    for (int row = 0; row < model.rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = model.index(row, 0, list->rootIndex());
        if (index.data().toString() != item) continue;
        // The entry may lie outside the visible part. Scrolling and handling the events must come
        // before its rectangle is read, or the click would use the old position.
        list->scrollTo(index);
        QApplication::processEvents();
        // An entry wider than its list is clicked where the list shows it.
        click(*list->viewport(), list->visualRect(index).intersected(list->viewport()->rect()).center());
        return true;
    }
    return check(false, QStringLiteral("the list has no entry “%1”").arg(item));
}

ProjectWindow* Session::newProject() {
    step(QStringLiteral("File ▸ New"));
    const ProjectWindow* first = &window();
    const qsizetype open = shell_->windows().size();
    if (!chooseMenu({QStringLiteral("File"), QStringLiteral("New")})) return nullptr;
    // Both conditions are needed: the count shows that a window was added, and the comparison
    // shows that `window()` now gives a different one.
    if (!waitFor([&] { return shell_->windows().size() == open + 1 && &window() != first; },
                 QStringLiteral("no new window opened")))
        return nullptr;
    ProjectWindow& made = window();
    if (!waitFor([&] { return made.isActiveWindow(); }, QStringLiteral("the new window is not active"))) return nullptr;
    settle();
    return &made;
}

// An open popup or modal dialog is the only place searched while it is up, so a label in the
// window behind it gives null, just as a user could not click it.
QWidget* Session::find(const QString& label) const {
    if (QWidget* popup = QApplication::activePopupWidget()) return bestShowing(*popup, label);
    if (QWidget* modal = QApplication::activeModalWidget()) return bestShowing(*modal, label);
    if (QWidget* found = bestShowing(window(), label)) return found;
    // Sheets and panels of their own, shown beside the window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != &window())
            if (QWidget* found = bestShowing(*top, label)) return found;
    return nullptr;
}

bool Session::click(const QString& label) {
    QWidget* widget = find(label);
    if (!check(widget != nullptr, QStringLiteral("nothing shows “%1”").arg(label))) return false;
    // Qt drops clicks on disabled widgets silently, so this is reported before clicking.
    if (!check(widget->isEnabled(), QStringLiteral("“%1” is disabled").arg(label))) return false;
    click(*widget, widget->rect().center());
    return true;
}

void Session::type(const QString& text) {
    for (const QChar c : text) {
        // Asked again for each character, because a key can open a popup or dialog that should
        // receive the next one. Typing stops when there is no target.
        QWindow* target = inputWindow();
        if (!target) return;
        QTest::keyClick(target, c.toLatin1());
    }
    QApplication::processEvents();
}

void Session::press(int key, Qt::KeyboardModifiers modifiers) {
    if (QWindow* target = inputWindow()) QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

// The projection is relative to the view, while input is sent to the window, so the point is
// mapped to window coordinates and rounded to a whole pixel.
std::optional<QPoint> Session::pixelOf(const Vec3& world) const {
    Editor& editor = window().editor();
    const std::optional<Vec2> point = editor.camera.get().project(world, editor.viewSize.get());
    if (!point) return std::nullopt;
    return window().viewport().mapTo(&window(), QPointF(point->x, point->y).toPoint());
}

bool Session::hoverAt(const Vec3& world) {
    const std::optional<QPoint> at = pixelOf(world);
    if (!check(at.has_value(), QStringLiteral("the point is behind the eye"))) return false;
    QTest::mouseMove(window().windowHandle(), *at);
    QApplication::processEvents();
    return true;
}

bool Session::clickAt(const Vec3& world, Qt::KeyboardModifiers modifiers) {
    const std::optional<QPoint> at = pixelOf(world);
    if (!check(at.has_value(), QStringLiteral("the point is behind the eye"))) return false;
    clickIn(*window().windowHandle(), *at, modifiers);
    return true;
}

bool Session::dragIn(const Vec3& from, const Vec3& to) {
    // Both ends are turned into pixels before the press, so changes during the drag do not move
    // the target.
    const std::optional<QPoint> a = pixelOf(from), b = pixelOf(to);
    if (!check(a && b, QStringLiteral("the drag's ends are behind the eye"))) return false;
    QWindow* handle = window().windowHandle();
    QTest::mouseMove(handle, *a);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, *a);
    for (int i = 1; i <= dragSteps; ++i) {
        // Step i lies i/8 of the way: from x 100 to 180 the pointer visits 110, 120 and so on to
        // 180, so the last move lands on the release point.
        const QPointF t = QPointF(*a) + (QPointF(*b) - QPointF(*a)) * (double(i) / dragSteps);
        QTest::mouseMove(handle, t.toPoint());
        QApplication::processEvents();
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, *b);
    QApplication::processEvents();
    return true;
}

// Returns at once, so it has to be called before the step that opens the dialog, which blocks
// until the dialog ends. The timer belongs to the application and keeps looking, without a time
// limit, until a visible modal widget appears.
void Session::answerNextDialog(std::function<void(QWidget& dialog)> answer) {
    auto* look = new QTimer(qApp);
    look->setInterval(int(dialogLook.count()));
    QObject::connect(look, &QTimer::timeout, look, [look, answer = std::move(answer)] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before `answer` runs, because the input it sends handles events, and another
        // tick would answer the dialog twice. The deletion is deferred since the timer is still
        // inside its own signal.
        look->stop();
        look->deleteLater();
        answer(*dialog);
    });
    look->start();
}

QString Session::shot(const QString& name) {
    char number[16];
    // Counts up before use, so the first picture is 01-name.png. Failure pictures take a number
    // too, which keeps the files in the order they were taken.
    std::snprintf(number, sizeof number, "%02d-", ++shots_);
    const std::filesystem::path file = pictures_ / (number + name.toStdString() + ".png");
    const QString path = QString::fromStdString(file.string());
    QImage picture = window().grab().toImage();
    // Sheets, panels and menus over the window are windows of their own: they are drawn in where
    // the user sees them.
    QPainter painter(&picture);
    // Window positions are global, so subtracting this origin gives the place in the picture: a
    // sheet at (300, 200) over a window at (100, 50) is drawn at (200, 150).
    const QPoint origin = window().mapToGlobal(QPoint());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window() && top->isVisible() && top->parentWidget() && top->parentWidget()->window() == &window())
            painter.drawPixmap(top->mapToGlobal(QPoint()) - origin, top->grab());
    // Painting has to end before the image is saved.
    painter.end();
    picture.save(path);
    return path;
}

// Uses the steady clock, which changes to the system time do not affect. The start is taken before
// the shell is made, so start-up counts.
double Session::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Session::finish() {
    // Read once, so the property and the printed line report the same time.
    const double taken = seconds();
    testing::Test::RecordProperty("seconds", std::to_string(taken));
    std::printf("[session] %s took %.1f s\n", currentTestName().c_str(), taken);
    std::fflush(stdout);
}

} // namespace Quarvel::Sessions
