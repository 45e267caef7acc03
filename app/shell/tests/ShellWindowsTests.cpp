// The program's windows as a user meets them: what opens from a path, one window per project, the
// File menu's keys and states, Save over a package changed on disk, Save As over a package and
// Revert asking first, where new windows go, and the 3D view on a driver without OpenGL 3.3.
#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "app/commands/Commands.h"
#include "app/inspector/NumberField.h"
#include "app/shell/Shell.h"
#include "app/shell/Viewport.h"
#include "app/shell/QtHost.h"
#include "app/shell/WindowFiles.h"
#include "app/shell/tests/WindowFixtures.h"
#include "core/document/ProjectFile.h"
#include "core/foundation/SaveLock.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using namespace WindowFixtures;

struct Services {
    QtSettings settings;
    ShellServices shell{settings};
};

const fs::path data = QUARVEL_TEST_DATA;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// Runs `act`; while it runs, hands the first modal file dialog to `answer`, which should close
// it. One still open a few seconds later is cancelled, so that a fault fails the test rather than
// hanging it. Returns whether a dialog came up.
template <class Act, class Answer>
bool withFileDialog(Act act, Answer answer) {
    constexpr int patience = 3000; // milliseconds
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); dialog && !shown) {
            shown = true;
            QTimer::singleShot(patience, dialog, &QDialog::reject);
            answer(*dialog);
        }
    });
    poll.start(20);
    act();
    waitFor([&] { return shown && !QApplication::activeModalWidget(); });
    return shown;
}

// Ctrl+S in `window`, the question it asks, if any, answered by the button labelled `answer`.
// Returns the question's title and text on two lines; empty when it asked nothing. A question still
// open a few seconds later is cancelled, so that a fault fails the test rather than hanging it.
std::string saveByKeys(ProjectWindow& window, const QString& answer) {
    std::string asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !asked.empty()) return;
        asked = (box->windowTitle() + QLatin1Char('\n') + box->text()).toStdString();
        QTimer::singleShot(3000, box, &QDialog::reject);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer) QTest::mouseClick(button, Qt::LeftButton);
    });
    poll.start(20);
    // The keys go to the active window; the one a question left comes back to it later.
    if (!waitUntilActive(window)) return "the window never became active";
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    return asked;
}

// While it lives, answers what comes up modal as a user would: a file dialog, each time it comes up
// or back after a question, goes to `onDialog` with how often it came before; a question is kept in
// `asked` (title and text on two lines) and answered by its button labelled `answerTo(title)`, an
// alert without one by Escape. Each answer runs from an event of its own, so that a question it
// brings up is answered too. Whatever is still open a few seconds later is closed, so that a fault
// fails the test rather than hanging it.
class ModalAnswers {
public:
    ModalAnswers(std::function<void(QFileDialog&, int)> onDialog, std::function<QString(const QString&)> answerTo)
        : onDialog_(std::move(onDialog)), answerTo_(std::move(answerTo)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
        poll_.start(20);
    }
    std::vector<std::string> asked;

private:
    void answer() {
        constexpr int patience = 3000; // milliseconds
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == handled_ || !modal->isVisible()) return;
        handled_ = modal;
        QTimer::singleShot(patience, modal, [modal] { modal->close(); });
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            asked.push_back((box->windowTitle() + QLatin1Char('\n') + box->text()).toStdString());
            QTimer::singleShot(0, box, [box, label = answerTo_(box->windowTitle())] {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == label) return QTest::mouseClick(button, Qt::LeftButton);
                QTest::keyClick(box, Qt::Key_Escape);
            });
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            QTimer::singleShot(0, dialog, [this, dialog, seen = dialogs_++] { onDialog_(*dialog, seen); });
        }
    }
    std::function<void(QFileDialog&, int)> onDialog_;
    std::function<QString(const QString&)> answerTo_;
    int dialogs_ = 0;
    QPointer<QWidget> handled_;
    QTimer poll_;
};

// Runs `act`, answering what comes up modal as ModalAnswers does, every question by its button
// labelled `answer`. Returns the questions in order.
std::vector<std::string> answering(const std::function<void()>& act,
                                   const std::function<void(QFileDialog&, int)>& onDialog, const QString& answer) {
    ModalAnswers answers(onDialog, [answer](const QString&) { return answer; });
    act();
    waitFor([] { return !QApplication::activeModalWidget(); });
    return answers.asked;
}

// Chooses `item` in a file dialog by typing its name over the name offered, and Return.
void typeItem(QFileDialog& dialog, const QString& item) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setCompleter(nullptr); // its popup would take the Return
    // Without the keyboard, what the dialog selects in its list as a path is typed stays selected
    // and is taken for the name: another test's window may hold it.
    ASSERT_TRUE(waitForKeyboard(*name));
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, item);
    QTest::keyClick(name, Qt::Key_Return);
}

// Clicks `item` in a file dialog's list once it is listed; where `twice`, double-clicks it then.
void clickItem(QFileDialog& dialog, const QString& item, bool twice) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    QModelIndex at;
    ASSERT_TRUE(waitFor([&] {
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root) && !at.isValid(); ++row)
            if (list->model()->index(row, 0, root).data().toString() == item) at = list->model()->index(row, 0, root);
        return at.isValid();
    }));
    list->scrollTo(at);
    const QPoint centre = list->visualRect(at).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// Chooses `item` in a file dialog by a double click in its list.
void doubleClickItem(QFileDialog& dialog, const QString& item) { clickItem(dialog, item, true); }

QAction* fileAction(QMainWindow& window, const QString& label) {
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("&File"))
            for (QAction* action : menu->menu()->actions())
                if (action->text() == label) return action;
    return nullptr;
}

TEST(ProjectWindow, OpensPackagesAndProjectFiles) {
    Services s;
    const fs::path loose = freshFolder("loose");
    fs::copy_file(data / "Box.quarvel" / "project.json", loose / "project.json");
    struct Case {
        fs::path path;
        QString title;
        bool savesInPlace;
    } cases[] = {{data / "Box.quarvel", "Box", true},
                 {data / "Box.quarvel" / "project.json", "Box", true},
                 {data / "Plain.json", "Plain", false},
                 // Saving replaces the package folder whole: a folder of another kind is not saved over.
                 {loose, "quarvel-shell-loose", false},
                 {loose / "project.json", "quarvel-shell-loose", false}};
    for (const Case& c : cases) {
        QString failure;
        std::unique_ptr<ProjectWindow> window(ProjectWindow::open(text(c.path), s.shell, failure));
        ASSERT_TRUE(window) << c.path << ": " << failure.toStdString();
        EXPECT_EQ(window->windowTitle(), c.title + QStringLiteral("[*] — Quarvel")) << c.path;
        EXPECT_EQ(window->document().features.size(), 1u) << c.path;
        EXPECT_FALSE(window->isUntouched());
        // Save writes in place, or asks where to put a new package.
        QString offered;
        const bool asked = withFileDialog([&] { window->save(); },
                                          [&](QFileDialog& dialog) {
                                              offered = QFileInfo(dialog.selectedFiles().value(0)).fileName();
                                              dialog.reject();
                                          });
        EXPECT_EQ(asked, !c.savesInPlace) << c.path;
        if (asked) {
            EXPECT_EQ(offered, c.title + QStringLiteral(".quarvel")) << c.path;
        }
    }
}

// A step name of megabytes is read whole and shown cut short: the window shows at once.
TEST(ProjectWindow, OpensAProjectWithAVeryLongNameAtOnce) {
    Services s;
    const fs::path package = freshFolder("long-name") / "Long.quarvel";
    TolvaCore::Project project = TolvaCore::ProjectFile::open(data / "Box.quarvel");
    const std::string name = "Long" + std::string(5 << 20, 'a');
    project.features.at(0).name = name;
    TolvaCore::ProjectFile::save(project, package);
    QString failure;
    std::unique_ptr<ProjectWindow> window(ProjectWindow::open(text(package), s.shell, failure));
    ASSERT_TRUE(window) << failure.toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->document().features.at(0).name, name);
    QToolButton* chip = nullptr;
    ASSERT_TRUE(waitFor([&] { return (chip = window->findChild<QToolButton*>(QStringLiteral("TimelineChip"))); }));
    EXPECT_EQ(chip->text(), QStringLiteral("Long") + QString(19, QLatin1Char('a')) + QChar(0x2026));
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !window->editor().regenerating.get(); }));
    QTest::qWait(300);
    const QString folder = QDir::temp().filePath(QStringLiteral("quarvel-screens"));
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/long-name-opened.png")));
    window->undoStack().setClean();
}

// An empty package "Box.quarvel" in a folder whose path is longer than the system takes: made and
// removed a folder at a time from the one above it, as no call takes the whole path.
struct DeepFolder {
    static constexpr int levels = 22;
    const std::string step = std::string(200, 'd');
    const fs::path base;
    fs::path path;

    explicit DeepFolder(const fs::path& folder) : base(folder), path(folder) {
        int at = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < levels; ++i, path /= step) {
            ::mkdirat(at, step.c_str(), 0755);
            const int next = ::openat(at, step.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(at);
            at = next;
        }
        ::mkdirat(at, "Box.quarvel", 0755);
        ::close(at);
    }
    ~DeepFolder() {
        std::vector<int> folders{::open(base.c_str(), O_RDONLY | O_DIRECTORY)};
        for (int i = 0; i < levels; ++i)
            folders.push_back(::openat(folders.back(), step.c_str(), O_RDONLY | O_DIRECTORY));
        ::unlinkat(folders.back(), "Box.quarvel", AT_REMOVEDIR);
        for (int i = levels; i > 0; --i) {
            ::close(folders[i]);
            ::unlinkat(folders[i - 1], step.c_str(), AT_REMOVEDIR);
        }
        ::close(folders[0]);
    }
};

TEST(ProjectWindow, RefusesWhatIsNoProject) {
    Services s;
    struct Case {
        fs::path path;
        std::string sentence;
    };
    // A package whose path is not UTF-8, as Qt hands it on: its bytes turned to replacement characters.
    const fs::path latin = freshFolder("latin-name") / "Caf\xE9.quarvel";
    fs::copy(data / "Box.quarvel", latin, fs::copy_options::recursive);
    const DeepFolder deep(freshFolder("deep-path"));
    const Case cases[] = {
        {data / "Missing.quarvel", "There is no project at “" + (data / "Missing.quarvel").string() + "”."},
        {data / "NotAPackage", "This project package has no project.json."},
        {data / "Damaged.json", "The file is not valid JSON (error near byte 35)."},
        {latin,
         "The path “" + text(latin).toStdString() + "” cannot be opened: it holds bytes that are not UTF-8 text."},
        {deep.path / "Box.quarvel", "The path of “Box.quarvel” cannot be opened: it is " +
                                        std::to_string((deep.path / "Box.quarvel").string().size()) +
                                        " bytes long, and the system takes paths of at most 4095."},
    };
    for (const Case& c : cases) {
        QString failure;
        EXPECT_EQ(ProjectWindow::open(text(c.path), s.shell, failure), nullptr) << c.path;
        EXPECT_EQ(failure.toStdString(), c.sentence);
    }
}

// The size and time of a package's project file, none where there is none.
std::optional<std::pair<std::uintmax_t, fs::file_time_type>> onDisk(const fs::path& package) {
    if (!fs::exists(package / "project.json")) return std::nullopt;
    return std::pair(fs::file_size(package / "project.json"), fs::last_write_time(package / "project.json"));
}

// Another window or program saved over, deleted, renamed or spoilt the package since this window
// read it: Save says what happened and asks before writing over that work, and Cancel keeps it. The
// window's own save is no such change.
TEST(ProjectWindow, SaveAsksBeforeWritingOverAPackageChangedOnDisk) {
    Services s;
    const std::string changed = "Overwrite the project on disk?\nThe project “Part” has changed on disk since this "
                                "window opened or last saved it. Do you want to overwrite it with this window's "
                                "project?";
    const std::string gone = "Save the project again?\nThe project “Part” is no longer where this window opened or "
                             "last saved it: it was moved, renamed or deleted. Do you want to save it there again?";
    const TolvaCore::Project box = TolvaCore::ProjectFile::open(data / "Box.quarvel");
    // What the other writer saved: within the second the window read the package in.
    TolvaCore::Project other = box;
    other.bodies[UUID::random()].name = "Hinge";
    const auto otherSaves = [&](const fs::path& package) { TolvaCore::ProjectFile::save(other, package); };
    const auto deleted = [](const fs::path& package) { fs::remove_all(package); };
    const auto renamed = [](const fs::path& package) { fs::rename(package, package.parent_path() / "Other.quarvel"); };
    const auto spoilt = [](const fs::path& package) { fs::resize_file(package / "project.json", 300'000'000); };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> happen;
        QString answer;
        std::string asked;
        bool written;
    } cases[] = {
        {"unchanged on disk", {}, {}, "", true},
        {"changed, cancelled", otherSaves, QStringLiteral("Cancel"), changed, false},
        {"changed, overwritten", otherSaves, QStringLiteral("Overwrite"), changed, true},
        {"deleted, cancelled", deleted, QStringLiteral("Cancel"), gone, false},
        {"renamed, saved again", renamed, QStringLiteral("Save"), gone, true},
        {"too large to read, cancelled", spoilt, QStringLiteral("Cancel"),
         "Overwrite the project on disk?\nThe file “project.json” is too large: it holds 300 MB, and a file of its "
         "kind may hold at most 256 MB. Do you want to overwrite it with this window's project?",
         false},
    };
    for (const Case& c : cases) {
        const fs::path package = freshFolder("changed-on-disk") / "Part.quarvel";
        TolvaCore::ProjectFile::save(box, package);
        QString failure;
        std::unique_ptr<ProjectWindow> window(ProjectWindow::open(text(package), s.shell, failure));
        ASSERT_TRUE(window) << failure.toStdString();
        window->show();
        window->editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
        if (c.happen) c.happen(package);
        const auto before = onDisk(package);
        EXPECT_EQ(saveByKeys(*window, c.answer), c.asked) << c.name;
        if (c.written)
            EXPECT_TRUE(TolvaCore::ProjectFile::open(package) == window->document()) << c.name;
        else
            EXPECT_EQ(onDisk(package), before) << c.name;
        EXPECT_EQ(window->isWindowModified(), !c.written) << c.name;
        if (c.written) {
            window->editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
            EXPECT_EQ(saveByKeys(*window, QStringLiteral("Cancel")), "") << c.name << ": saved again";
            EXPECT_TRUE(TolvaCore::ProjectFile::open(package) == window->document()) << c.name << ": saved again";
            EXPECT_FALSE(window->isWindowModified()) << c.name << ": saved again";
        }
        window->undoStack().setClean();
    }
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The saved box project copied to `package`, with an empty maps folder; returns `package`.
fs::path boxWithMaps(const fs::path& package) {
    fs::remove_all(package);
    fs::copy(data / "Box.quarvel", package, fs::copy_options::recursive);
    fs::create_directories(package / "maps");
    return package;
}

// Clicks `item` in a file dialog's list, then its accept button.
void clickItemThenAccept(QFileDialog& dialog, const QString& item) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(buttons);
    clickItem(dialog, item, false);
    QPushButton* accept = buttons->button(QDialogButtonBox::Save);
    ASSERT_TRUE(accept);
    // Qt names the button Open over a folder; a package is saved over.
    EXPECT_EQ(accept->text(), QStringLiteral("&Save"));
    QTest::mouseClick(accept, Qt::LeftButton);
}

const std::function<void(QFileDialog&, const QString&)> typeName = typeItem, doubleClickName = doubleClickItem,
                                                        clickName = clickItemThenAccept;

// An existing package chosen in the Save Project dialog, however it is chosen, is saved over only
// once the user says so: Cancel writes nothing and leaves the window and the dialog where they
// were, outside the package; Replace replaces it whole, the notes and pictures it held with it.
TEST(ProjectWindow, SaveAsOverAnExistingPackageAsksFirst) {
    Services s;
    const fs::path folder = freshFolder("save-as-over");
    const fs::path keep = folder / "Keep.quarvel";
    const std::string question = "Replace the project?\n“Keep.quarvel” already exists in “" + folder.string() +
                                 "”. Do you want to replace it? Everything it holds will be lost.";
    struct Case {
        const char* name;
        std::function<void(QFileDialog&, const QString&)> choose;
        QString item, answer;
        bool thenBack = false; // the dialog's Back button pressed once it comes back
    } cases[] = {{"typed without the suffix, cancelled", typeName, "Keep", "Cancel"},
                 {"typed without the suffix, replaced", typeName, "Keep", "Replace"},
                 {"typed with the suffix, cancelled", typeName, "Keep.quarvel", "Cancel"},
                 {"double-clicked, cancelled", doubleClickName, "Keep.quarvel", "Cancel"},
                 {"double-clicked, cancelled, then Back", doubleClickName, "Keep.quarvel", "Cancel", true},
                 {"double-clicked, replaced", doubleClickName, "Keep.quarvel", "Replace"},
                 {"clicked, cancelled", clickName, "Keep.quarvel", "Cancel"}};
    for (const Case& c : cases) {
        boxWithMaps(keep);
        fs::copy(data / "Keep.quarvel" / "notes.txt", keep / "notes.txt");
        fs::copy(data / "Keep.quarvel" / "refs", keep / "refs", fs::copy_options::recursive);
        const std::string saved = bytesOf(keep / "project.json");
        ProjectWindow window(TolvaCore::Project{}, std::nullopt, s.shell);
        window.show();
        ASSERT_TRUE(waitUntilActive(window));
        window.editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
        QString lookIn, acceptLabel;
        const auto asked = answering(
            [&] { QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier); },
            [&](QFileDialog& dialog, int seen) {
                if (seen > 0) {
                    if (auto* back = dialog.findChild<QToolButton*>(QStringLiteral("backButton")); back && c.thenBack) {
                        QTest::mouseClick(back, Qt::LeftButton);
                        QTest::qWait(200);
                    }
                    lookIn = dialog.directory().absolutePath();
                    if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
                        acceptLabel = buttons->button(QDialogButtonBox::Save)->text();
                    return dialog.reject();
                }
                dialog.setDirectory(text(folder));
                c.choose(dialog, c.item);
            },
            c.answer);
        EXPECT_EQ(asked, std::vector{question}) << c.name;
        const bool replaced = c.answer == QStringLiteral("Replace");
        std::vector<std::string> held;
        for (const auto& entry : fs::recursive_directory_iterator(keep))
            held.push_back(entry.path().lexically_relative(keep).string());
        std::sort(held.begin(), held.end());
        if (replaced) {
            EXPECT_TRUE(TolvaCore::ProjectFile::open(keep) == window.document()) << c.name;
            EXPECT_EQ(held, std::vector<std::string>{"project.json"}) << c.name;
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Keep[*] — Quarvel")) << c.name;
        } else {
            EXPECT_EQ(bytesOf(keep / "project.json"), saved) << c.name;
            EXPECT_EQ(held, (std::vector<std::string>{"maps", "notes.txt", "project.json", "refs", "refs/photo.png"}))
                << c.name;
            EXPECT_EQ(lookIn.toStdString(), folder.string()) << c.name << ": the dialog went into the package";
            EXPECT_EQ(acceptLabel, QStringLiteral("&Save")) << c.name;
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Untitled[*] — Quarvel")) << c.name;
        }
        EXPECT_EQ(window.isWindowModified(), !replaced) << c.name;
        EXPECT_FALSE(fs::exists(keep / "Untitled.quarvel")) << c.name;
        window.undoStack().setClean();
    }
}

// Another program saving `package`: it holds the save lock from its look at the package to the end
// of its write, until told to go on (or a few seconds, so that a window that does not wait fails
// rather than hangs), then writes `project` there and ends.
class OtherProgramSaving {
public:
    OtherProgramSaving(const fs::path& package, const TolvaCore::Project& project) {
        if (::pipe(held_) != 0 || ::pipe(go_) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            constexpr int patience = 10000; // milliseconds
            std::optional<TolvaCore::SaveLock> lock;
            while (!(lock = TolvaCore::SaveLock::tryTake(package))) ::usleep(1000);
            const char held = 'h';
            pollfd go{go_[0], POLLIN, 0};
            const bool told = ::write(held_[1], &held, 1) == 1 && ::poll(&go, 1, patience) == 1;
            try {
                TolvaCore::ProjectFile::save(project, package);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(told ? 0 : 2);
        }
        char held = 0;
        holding_ = child_ > 0 && ::read(held_[0], &held, 1) == 1;
    }
    ~OtherProgramSaving() {
        if (child_ > 0) goOn();
        for (const int end : {held_[0], held_[1], go_[0], go_[1]}) ::close(end);
    }
    OtherProgramSaving(const OtherProgramSaving&) = delete;
    OtherProgramSaving& operator=(const OtherProgramSaving&) = delete;
    bool holding() const { return holding_; }
    /// Lets it write and waits for its end; whether it wrote when told to.
    bool goOn() {
        const char go = 'g';
        const bool told = ::write(go_[1], &go, 1) == 1;
        int status = 0;
        ::waitpid(std::exchange(child_, 0), &status, 0);
        return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int held_[2] = {-1, -1}, go_[2] = {-1, -1};
    pid_t child_ = 0;
    bool holding_ = false;
};

// Another program saving the package as the window saves: the window's save waits its turn, the
// window answering meanwhile (a second Ctrl+S adds nothing), then finds the package changed and
// asks as Save does. Nothing either program wrote is lost but what the user agreed to write over,
// nor any file the user put in the package. Closing with Save closes once written; Save As onto a
// new package beside it waits its turn too.
TEST(ProjectWindow, ASaveWaitsForAnotherProgramsSaveThenAsks) {
    Services s;
    const std::string changed = "Overwrite the project on disk?\nThe project “Keep” has changed on disk since this "
                                "window opened or last saved it. Do you want to overwrite it with this window's "
                                "project?";
    const std::string closing = "Save changes?\nDo you want to save the changes to this project?";
    const auto keys = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](ProjectWindow& w) { QTest::keyClick(&w, key, modifiers); };
    };
    struct Case {
        const char* what;
        std::function<void(ProjectWindow&)> act;
        QString answer;
        std::vector<std::string> asked;
        // The package the window's project is written to, none where it is not.
        std::string written;
        bool closes;
        // The other program saves once more while the window asks: asked again, as that is news.
        bool savedAgainWhileAsked = false;
    } cases[] = {
        {"Ctrl+S, cancelled", keys(Qt::Key_S, Qt::ControlModifier), "Cancel", {changed}, "", false},
        {"Ctrl+S, overwritten", keys(Qt::Key_S, Qt::ControlModifier), "Overwrite", {changed}, "Keep.quarvel", false},
        {"Ctrl+S, saved again while asked, overwritten",
         keys(Qt::Key_S, Qt::ControlModifier),
         "Overwrite",
         {changed, changed},
         "Keep.quarvel",
         false,
         true},
        {"closed, saved, overwritten",
         keys(Qt::Key_W, Qt::ControlModifier),
         "Overwrite",
         {closing, changed},
         "Keep.quarvel",
         true},
        {"saved as a new package",
         keys(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier),
         "",
         {},
         "Copy.quarvel",
         false},
    };
    const std::vector<std::string> userFiles{"notes.txt", "refs/photo.png", "maps/cylinder.step"};
    constexpr int otherSave = 300; // milliseconds
    for (const Case& c : cases) {
        const fs::path folder = freshFolder("other-program");
        const fs::path keep = folder / "Keep.quarvel";
        fs::copy(data / "Keep.quarvel", keep, fs::copy_options::recursive);
        std::map<std::string, std::string> kept;
        for (const std::string& file : userFiles) kept[file] = bytesOf(keep / file);
        QString failure;
        std::unique_ptr<ProjectWindow> window(ProjectWindow::open(text(keep), s.shell, failure));
        ASSERT_TRUE(window) << failure.toStdString();
        window->show();
        ASSERT_TRUE(waitUntilActive(*window));
        window->editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
        TolvaCore::Project other = TolvaCore::ProjectFile::open(keep);
        other.bodies[UUID::random()].name = "Hinge";
        const std::string before = bytesOf(keep / "project.json");

        OtherProgramSaving program(keep, other);
        ASSERT_TRUE(program.holding()) << c.what;
        ModalAnswers answers(
            [&](QFileDialog& dialog, int) {
                dialog.setDirectory(text(folder));
                typeItem(dialog, QStringLiteral("Copy"));
            },
            [&](const QString& title) {
                if (c.savedAgainWhileAsked && answers.asked.size() == 1) {
                    other.bodies[UUID::random()].name = "Latch";
                    const TolvaCore::SaveLock lock = *TolvaCore::SaveLock::tryTake(keep);
                    TolvaCore::ProjectFile::save(other, keep);
                }
                return title == QStringLiteral("Save changes?") ? QStringLiteral("Save") : c.answer;
            });
        // The keys come back while the other program holds its turn: the window answers.
        c.act(*window);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        // The other program's save goes on for a while.
        QTest::qWait(otherSave);
        EXPECT_EQ(bytesOf(keep / "project.json"), before) << c.what << ": written while the other program saves";
        EXPECT_FALSE(fs::exists(folder / "Copy.quarvel")) << c.what;
        std::vector<std::string> askedFirst;
        std::ranges::copy_if(c.asked, std::back_inserter(askedFirst),
                             [&](const std::string& q) { return q != changed; });
        EXPECT_EQ(answers.asked, askedFirst) << c.what;
        EXPECT_TRUE(window->isVisible() && window->isWindowModified()) << c.what;

        EXPECT_TRUE(program.goOn()) << c.what;
        EXPECT_TRUE(waitFor([&] {
            return answers.asked.size() == c.asked.size() && !QApplication::activeModalWidget() &&
                   window->isWindowModified() == c.written.empty() && window->isVisible() != c.closes;
        })) << c.what;
        EXPECT_EQ(answers.asked, c.asked) << c.what;
        EXPECT_TRUE(TolvaCore::ProjectFile::open(keep) == (c.written == "Keep.quarvel" ? window->document() : other))
            << c.what;
        if (c.written == "Copy.quarvel") {
            EXPECT_TRUE(TolvaCore::ProjectFile::open(folder / "Copy.quarvel") == window->document()) << c.what;
        }
        for (const std::string& file : userFiles) EXPECT_EQ(bytesOf(keep / file), kept[file]) << c.what << ": " << file;
        std::set<std::string> beside;
        for (const auto& entry : fs::directory_iterator(folder)) beside.insert(entry.path().filename().string());
        std::set<std::string> packages{"Keep.quarvel"};
        if (!c.written.empty()) packages.insert(c.written);
        EXPECT_EQ(beside, packages) << c.what;
        window->undoStack().setClean();
    }
}

// No project is saved inside another's package, which that project's next save replaces whole:
// a path inside one, through a link too, gets a sentence and nothing is written. Nor is a project
// saved as a hidden package, which the Open dialog would not list. The dialog never starts inside
// a package.
TEST(ProjectWindow, SaveAsNeverSavesInsideAPackageNorHidesOne) {
    Services s;
    const fs::path folder = freshFolder("save-as-inside");
    const fs::path keep = boxWithMaps(folder / "Keep.quarvel");
    fs::create_directory_symlink(keep, folder / "Shortcut");
    const std::string saved = bytesOf(keep / "project.json");
    const auto inside = [](const fs::path& named) {
        return "The project could not be saved\n“" + named.string() +
               "” lies inside the project package “Keep.quarvel”. A project cannot be saved inside another; choose "
               "a folder outside it.";
    };
    const auto hidden = [](const std::string& name) {
        return "The project could not be saved\n“" + name +
               "” would be a hidden package, which the Open dialog does not list. Type a name that does not start "
               "with a dot.";
    };
    struct Case {
        QString typed;
        std::string sentence;
    } cases[] = {{text(keep / "Inner"), inside(keep / "Inner")},
                 {"Keep.quarvel/Inner.quarvel", inside(keep / "Inner.quarvel")},
                 {"Keep.quarvel/maps/Inner", inside(keep / "maps" / "Inner")},
                 {"Shortcut/Inner", inside(folder / "Shortcut" / "Inner")},
                 {".quarvel", hidden(".quarvel")},
                 {".Inner", hidden(".Inner.quarvel")}};
    // Started from a terminal in the package's maps folder.
    const QString started = QDir::currentPath();
    QDir::setCurrent(text(keep / "maps"));
    for (const Case& c : cases) {
        ProjectWindow window(TolvaCore::Project{}, std::nullopt, s.shell);
        window.show();
        ASSERT_TRUE(waitUntilActive(window));
        QString startedIn;
        const auto asked = answering([&] { window.saveAs(); },
                                     [&](QFileDialog& dialog, int seen) {
                                         if (seen > 0) return dialog.reject();
                                         startedIn = dialog.directory().absolutePath();
                                         dialog.setDirectory(text(folder));
                                         typeItem(dialog, c.typed);
                                     },
                                     {});
        EXPECT_EQ(startedIn.toStdString(), folder.string()) << c.typed.toStdString();
        EXPECT_EQ(asked, std::vector{c.sentence}) << c.typed.toStdString();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Untitled[*] — Quarvel"));
    }
    QDir::setCurrent(started);
    EXPECT_EQ(bytesOf(keep / "project.json"), saved);
    std::vector<std::string> held;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        held.push_back(entry.path().lexically_relative(folder).string());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held,
              (std::vector<std::string>{"Keep.quarvel", "Keep.quarvel/maps", "Keep.quarvel/project.json", "Shortcut"}));
}

// Neither an export nor a script is saved over a package or inside one, where the project's next
// save would lose it: choosing one, however, gets a sentence, writes nothing, and leaves the
// dialog beside the package.
TEST(ProjectWindow, ExportsAndScriptsAreNeverSavedInOrOverAPackage) {
    Services s;
    const fs::path folder = freshFolder("save-file-package");
    const fs::path keep = boxWithMaps(folder / "Keep.quarvel");
    const std::string package = "The file could not be saved\n“Keep.quarvel” is a project package. Choose another "
                                "name, or a folder outside it.";
    const auto inside = [](const fs::path& named) {
        return "The file could not be saved\n“" + named.string() +
               "” lies inside the project package “Keep.quarvel”. A file cannot be saved inside a project package; "
               "choose a folder outside it.";
    };
    struct Dialog {
        const char* name;
        std::function<void(ProjectWindow&)> open;
        QString suffix; // the one the dialog adds to a name typed without one
    } dialogs[] = {{"export",
                    [](ProjectWindow& window) {
                        window.editor().imageToSave = ImageToSave{"View.png", {1}};
                    },
                    ".png"},
                   {"save script",
                    [](ProjectWindow& window) {
                        window.editor().scriptPanelOpen = true;
                        window.editor().scriptSaveRequested = true;
                        // The panel asks once the request has been announced.
                        waitFor([] { return QApplication::activeModalWidget() != nullptr; });
                    },
                    ""}};
    struct Case {
        std::function<void(QFileDialog&, const QString&)> choose;
        QString item;
    } cases[] = {{typeName, "Keep.quarvel"},
                 {doubleClickName, "Keep.quarvel"},
                 {clickName, "Keep.quarvel"},
                 {typeName, "Keep.quarvel/Copy"},
                 {typeName, "Keep.quarvel/maps/Copy"}};
    for (const Dialog& d : dialogs)
        for (const Case& c : cases) {
            const std::string name = std::string(d.name) + ", " + c.item.toStdString();
            ProjectWindow window(TolvaCore::Project{}, std::nullopt, s.shell);
            window.show();
            ASSERT_TRUE(waitUntilActive(window));
            QString lookIn;
            const auto asked = answering([&] { d.open(window); },
                                         [&](QFileDialog& dialog, int seen) {
                                             if (seen > 0) {
                                                 lookIn = dialog.directory().absolutePath();
                                                 return dialog.reject();
                                             }
                                             dialog.setDirectory(text(folder));
                                             c.choose(dialog, c.item);
                                         },
                                         {});
            const bool isPackage = c.item == QStringLiteral("Keep.quarvel");
            EXPECT_EQ(asked, std::vector{isPackage ? package : inside(folder / (c.item + d.suffix).toStdString())})
                << name;
            EXPECT_EQ(lookIn.toStdString(), folder.string()) << name;
            std::vector<std::string> held;
            for (const auto& entry : fs::recursive_directory_iterator(keep))
                held.push_back(entry.path().lexically_relative(keep).string());
            std::sort(held.begin(), held.end());
            EXPECT_EQ(held, (std::vector<std::string>{"maps", "project.json"})) << name;
        }
}

// A project has one window: Save As onto the package another window shows is refused with a
// sentence that names it, that window comes forward, and nothing is written.
TEST(Shell, SaveAsOntoAPackageAnotherWindowShowsIsRefused) {
    Services s;
    const fs::path folder = freshFolder("save-as-shown");
    const fs::path box = folder / "Box.quarvel";
    fs::copy(data / "Box.quarvel", box, fs::copy_options::recursive);
    const std::string saved = bytesOf(box / "project.json");
    struct Case {
        std::function<void(QFileDialog&, const QString&)> choose;
        QString item;
    } cases[] = {{typeName, "Box"}, {doubleClickName, "Box.quarvel"}};
    for (const Case& c : cases) {
        Shell shell(s.shell);
        QString failure;
        ASSERT_TRUE(shell.openPath(text(box), failure)) << failure.toStdString();
        ProjectWindow* shown = shell.windows().front();
        shell.newWindow();
        ProjectWindow* other = shell.windows().back();
        ASSERT_TRUE(waitUntilActive(*other));
        other->editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
        const auto asked = answering([&] { QTest::keyClick(other, Qt::Key_S, Qt::ControlModifier); },
                                     [&](QFileDialog& dialog, int seen) {
                                         if (seen > 0) return dialog.reject();
                                         dialog.setDirectory(text(folder));
                                         c.choose(dialog, c.item);
                                     },
                                     {});
        EXPECT_EQ(asked, std::vector<std::string>{"The project could not be saved\nThe project “Box” is open in "
                                                  "another window. Save this project under another name, or "
                                                  "close that window first."})
            << c.item.toStdString();
        EXPECT_EQ(bytesOf(box / "project.json"), saved);
        EXPECT_EQ(other->windowTitle(), QStringLiteral("Untitled[*] — Quarvel"));
        EXPECT_TRUE(other->isWindowModified());
        EXPECT_TRUE(waitFor([&] { return shown->isActiveWindow(); })) << "the window showing it comes forward";
        other->undoStack().setClean();
        for (ProjectWindow* window : shell.windows()) window->close();
    }
}

// Revert throws away every change since the last save, with no way back: it asks first, and
// Cancel changes nothing.
TEST(ProjectWindow, RevertAsksFirst) {
    Services s;
    const std::string question = "Revert to the saved project?\nDo you want to revert “Part” to the project as it "
                                 "was last saved? The changes made since it was saved will be lost.";
    struct Case {
        QString answer;
        bool deleted;
        std::vector<std::string> asked;
        bool reverted;
    } cases[] = {
        {QStringLiteral("Cancel"), false, {question}, false},
        {QStringLiteral("Revert"), false, {question}, true},
        // Nothing to go back to: the window's project stays as it is.
        {QStringLiteral("Revert"),
         true,
         {question, "The project could not be read\nThe project package “Part.quarvel” is no longer there: it was "
                    "moved, renamed or deleted."},
         false},
    };
    for (const Case& c : cases) {
        const fs::path package = freshFolder("revert-asks") / "Part.quarvel";
        TolvaCore::ProjectFile::save(TolvaCore::Project{}, package);
        QString failure;
        std::unique_ptr<ProjectWindow> window(ProjectWindow::open(text(package), s.shell, failure));
        ASSERT_TRUE(window) << failure.toStdString();
        window->show();
        window->editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
        const TolvaCore::Project edited = window->document();
        if (c.deleted) fs::remove_all(package);
        const auto asked = answering([&] { fileAction(*window, QStringLiteral("Re&vert"))->trigger(); }, {}, c.answer);
        EXPECT_EQ(asked, c.asked) << c.answer.toStdString();
        EXPECT_TRUE(window->document() == (c.reverted ? TolvaCore::Project{} : edited)) << c.answer.toStdString();
        EXPECT_EQ(window->isWindowModified(), !c.reverted) << c.answer.toStdString();
        EXPECT_EQ(window->undoStack().canUndo(), !c.reverted) << c.answer.toStdString();
        window->undoStack().setClean();
    }
}

TEST(ProjectWindow, CtrlShiftSAsksWhereToSave) {
    Services s;
    QString failure;
    std::unique_ptr<ProjectWindow> window(ProjectWindow::open(text(data / "Box.quarvel"), s.shell, failure));
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(waitUntilActive(*window));
    QString title;
    EXPECT_TRUE(
        withFileDialog([&] { QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); },
                       [&](QFileDialog& dialog) {
                           title = dialog.windowTitle();
                           dialog.reject();
                       }));
    EXPECT_EQ(title, QStringLiteral("Save Project"));
}

TEST(ProjectWindow, RevertAndOpenRecentAreOffWhenThereIsNothingToDo) {
    // Settings of their own: other test processes add recent projects to the shared ones.
    struct OwnSettings {
        const QString shared = QCoreApplication::applicationName();
        OwnSettings() { QCoreApplication::setApplicationName(QStringLiteral("QuarvelRecentTests")); }
        ~OwnSettings() { QCoreApplication::setApplicationName(shared); }
    } own;
    Services s;
    QSettings().remove(QStringLiteral("recentProjects"));
    ProjectWindow untitled(TolvaCore::Project{}, std::nullopt, s.shell);
    untitled.show(); // edits become undo steps once the window is shown
    QAction* revert = fileAction(untitled, QStringLiteral("Re&vert"));
    QAction* recent = fileAction(untitled, QStringLiteral("Open &Recent"));
    ASSERT_TRUE(revert && recent);
    EXPECT_FALSE(revert->isEnabled());
    EXPECT_FALSE(recent->isEnabled());
    untitled.editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
    EXPECT_FALSE(revert->isEnabled()); // nothing saved to go back to

    // A saved package with an edit can go back; the package is now a recent project.
    const fs::path package = freshFolder("revert") / "Part.quarvel";
    TolvaCore::ProjectFile::save(TolvaCore::Project{}, package);
    QString failure;
    std::unique_ptr<ProjectWindow> saved(ProjectWindow::open(text(package), s.shell, failure));
    ASSERT_TRUE(saved);
    saved->show();
    QAction* savedRevert = fileAction(*saved, QStringLiteral("Re&vert"));
    EXPECT_FALSE(savedRevert->isEnabled());
    EXPECT_TRUE(fileAction(*saved, QStringLiteral("Open &Recent"))->isEnabled());
    saved->editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
    EXPECT_TRUE(savedRevert->isEnabled());
    answering([&] { savedRevert->trigger(); }, {}, QStringLiteral("Revert"));
    EXPECT_EQ(saved->document(), TolvaCore::Project{});
    EXPECT_FALSE(savedRevert->isEnabled());
}

// The width of the box the test package holds, as saved in `package`.
double savedWidth(const fs::path& package) {
    const TolvaCore::Project saved = TolvaCore::ProjectFile::open(package);
    return std::get<TolvaCore::Primitive::Kind::Box>(
               saved.features.front().operation.get<TolvaCore::Primitive>().kind.value)
        .size.x;
}

// A window on a fresh copy of the box package, shown and built.
std::unique_ptr<ProjectWindow> boxWindow(Services& s, const fs::path& package) {
    fs::remove_all(package);
    fs::copy(data / "Box.quarvel", package, fs::copy_options::recursive);
    QString failure;
    std::unique_ptr<ProjectWindow> window(ProjectWindow::open(text(package), s.shell, failure));
    EXPECT_TRUE(window) << failure.toStdString();
    if (!window) return window;
    window->show();
    EXPECT_TRUE(waitUntilActive(*window));
    EXPECT_TRUE(waitFor([&] { return !window->editor().regenerating.get(); }));
    return window;
}

// OK pressed in the box's panel while its preview is rebuilt, with the box's width changed to 8:
// the OK waits for the rebuild.
void okDuringRebuild(ProjectWindow& window) {
    Editor& editor = window.editor();
    editFeature(editor, editor.project->features.front().id);
    modifyDraftOperation(editor, [](TolvaCore::FeatureOperation& operation) {
        std::get<TolvaCore::Primitive::Kind::Box>(operation.get<TolvaCore::Primitive>().kind.value).size.x = 8;
    });
    ASSERT_TRUE(editor.regenerating.get());
    editor.commitCommand();
    ASSERT_TRUE(editor.commitWhenRegenerated.get());
}

// An OK waiting for the rebuild is a change from the moment it is pressed: the title says so, Save
// writes it once it is in, and closing or quitting asks, saving it when told to.
TEST(ProjectWindow, AnOkPressedDuringARebuildIsSavedOrAskedAbout) {
    Services s;
    const std::string question = "Save changes?\nDo you want to save the changes to this project?";
    struct Case {
        const char* what;
        std::function<void(ProjectWindow&)> act;
        QString answer;
        bool asks, closes;
        double saved;
    };
    const auto close = [](ProjectWindow& w) { QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier); };
    const auto quit = [](ProjectWindow& w) { fileAction(w, QStringLiteral("&Quit"))->trigger(); };
    const Case cases[] = {
        {"Ctrl+S", [](ProjectWindow& w) { QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier); }, {}, false, false, 8},
        {"close, saved", close, QStringLiteral("Save"), true, true, 8},
        {"close, discarded", close, QStringLiteral("Discard"), true, true, 20},
        {"close, cancelled", close, QStringLiteral("Cancel"), true, false, 20},
        {"quit, saved", quit, QStringLiteral("Save"), true, true, 8},
    };
    for (const Case& c : cases) {
        const fs::path package = freshFolder("held-ok") / "Part.quarvel";
        auto window = boxWindow(s, package);
        ASSERT_TRUE(window);
        okDuringRebuild(*window);
        EXPECT_TRUE(window->isWindowModified()) << c.what;
        const auto asked = answering([&] { c.act(*window); }, {}, c.answer);
        EXPECT_EQ(asked, c.asks ? std::vector<std::string>{question} : std::vector<std::string>{}) << c.what;
        // Once the OK is in, the window holds a change unless it was saved.
        const bool written = c.saved == 8;
        EXPECT_TRUE(waitFor([&] {
            return !window->editor().commitWhenRegenerated.get() && window->hasChanges() != written;
        })) << c.what;
        EXPECT_TRUE(waitFor([&] { return window->isVisible() != c.closes; })) << c.what;
        EXPECT_EQ(savedWidth(package), c.saved) << c.what;
        window->undoStack().setClean();
    }
}

// The number field being typed in, by its title.
NumberField* numberField(ProjectWindow& window, const QString& title) {
    for (NumberField* field : window.findChildren<NumberField*>())
        if (field->isVisible() && field->field()->accessibleName() == title) return field;
    return nullptr;
}

// A number typed into the inspector and not confirmed is what Save, closing and an export take, as
// after Return; text the field refuses is said under it, and nothing is written or closed.
TEST(ProjectWindow, ANumberTypedButNotConfirmedIsSavedAndOneRefusedStopsTheSave) {
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    Services s;
    struct Case {
        const char* what;
        QString typed;
        std::function<void(QLineEdit&)> act;
        QString answer;
        std::vector<std::string> asked;
        double saved;
        bool shown;
        double shownWidth;
    };
    const auto save = [](QLineEdit& f) { QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier); };
    const auto close = [](QLineEdit& f) { QTest::keyClick(&f, Qt::Key_W, Qt::ControlModifier); };
    const auto exportSheet = [](QLineEdit& f) {
        QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        auto& window = static_cast<ProjectWindow&>(*f.window());
        ASSERT_TRUE(waitFor([&] { return window.files().exportSheet() != nullptr; }));
        window.files().exportSheet()->reject();
    };
    const std::vector<std::string> question{"Save changes?\nDo you want to save the changes to this project?"};
    const Case cases[] = {
        {"Ctrl+S", QStringLiteral("55"), save, {}, {}, 55, true, 55},
        {"close, saved", QStringLiteral("55"), close, QStringLiteral("Save"), question, 55, false, 55},
        {"export", QStringLiteral("55"), exportSheet, QStringLiteral("Cancel"), {}, 20, true, 55},
        {"refused, Ctrl+S", QStringLiteral("abc"), save, {}, {}, 20, true, 20},
        {"refused, close", QStringLiteral("abc"), close, QStringLiteral("Discard"), {}, 20, true, 20},
    };
    for (const Case& c : cases) {
        const fs::path package = freshFolder("typed-number") / "Part.quarvel";
        auto window = boxWindow(s, package);
        ASSERT_TRUE(window);
        const std::string before = bytesOf(package / "project.json");
        window->editor().selectedFeature = window->document().features.front().id;
        NumberField* width = nullptr;
        ASSERT_TRUE(waitFor([&] { return (width = numberField(*window, QStringLiteral("Width"))) != nullptr; }));
        QLineEdit& field = *width->field();
        QTest::mouseClick(&field, Qt::LeftButton);
        ASSERT_TRUE(waitForKeyboard(field));
        QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&field, c.typed);
        const QPointer<NumberField> typedIn(width);
        EXPECT_EQ(answering([&] { c.act(field); }, {}, c.answer), c.asked) << c.what;
        EXPECT_TRUE(waitFor([&] { return window->isVisible() == c.shown; })) << c.what;
        EXPECT_EQ(savedWidth(package), c.saved) << c.what;
        const double shownWidth =
            std::get<TolvaCore::Primitive::Kind::Box>(
                window->document().features.front().operation.get<TolvaCore::Primitive>().kind.value)
                .size.x;
        EXPECT_EQ(shownWidth, c.shownWidth) << c.what;
        if (c.typed == QStringLiteral("abc")) {
            ASSERT_TRUE(typedIn) << c.what;
            EXPECT_TRUE(typedIn->refusal()->isVisible()) << c.what;
            EXPECT_EQ(typedIn->refusal()->text(), QStringLiteral("“abc” is not a number.")) << c.what;
            EXPECT_EQ(bytesOf(package / "project.json"), before) << c.what;
        }
        window->undoStack().setClean();
    }
}

TEST(Shell, NewWindowsCascadeFromTheLast) {
    Services s;
    Shell shell(s.shell);
    shell.newWindow();
    ProjectWindow* first = shell.windows().front();
    ASSERT_TRUE(waitUntilActive(*first));
    QTest::keyClick(first, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(shell.windows().size(), 2);
    ProjectWindow* second = shell.windows().back();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_EQ(second->frameGeometry().topLeft(),
              first->frameGeometry().topLeft() + QPoint(Shell::cascadeStep, Shell::cascadeStep));
    for (ProjectWindow* window : shell.windows()) window->close();
}

TEST(Shell, AProjectTakesThePlaceOfAnUntouchedUntitledWindow) {
    Services s;
    struct Case {
        const char* name;
        bool edited;
        int windows;
    } cases[] = {{"untouched", false, 1}, {"edited", true, 2}};
    for (const Case& c : cases) {
        Shell shell(s.shell);
        shell.newWindow();
        ProjectWindow* untitled = shell.windows().front();
        if (c.edited)
            untitled->editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
        untitled->move(120, 90);
        const QPoint place = untitled->pos();
        QString failure;
        ASSERT_TRUE(shell.openPath(text(data / "Box.quarvel"), failure)) << failure.toStdString();
        ASSERT_EQ(shell.windows().size(), c.windows) << c.name;
        ProjectWindow* opened = shell.windows().back();
        EXPECT_EQ(opened->document().features.size(), 1u) << c.name;
        if (c.windows == 1) {
            EXPECT_EQ(opened->pos(), place) << c.name;
        }
        for (ProjectWindow* window : shell.windows()) {
            window->undoStack().setClean();
            window->close();
        }
    }
}

// A project has one window however its path is spelled: opening it again, by its package, its
// project.json or a link, brings that window forward.
TEST(Shell, OpeningAnOpenProjectBringsItsWindowForward) {
    Services s;
    const fs::path folder = freshFolder("open-twice");
    const fs::path package = folder / "Part.quarvel";
    fs::create_directory(package);
    fs::copy_file(data / "Box.quarvel" / "project.json", package / "project.json");
    fs::create_directory_symlink(package, folder / "Link.quarvel");
    fs::copy_file(data / "Plain.json", folder / "Plain.json");
    struct Case {
        fs::path first, again;
    } cases[] = {{package, package},
                 {package, package / "project.json"},
                 {package / "project.json", folder / "." / "Part.quarvel"},
                 {package, folder / "Link.quarvel"},
                 {folder / "Link.quarvel" / "project.json", package},
                 {folder / "Plain.json", folder / "Plain.json"}};
    for (const Case& c : cases) {
        Shell shell(s.shell);
        QString failure;
        ASSERT_TRUE(shell.openPath(text(c.first), failure)) << failure.toStdString();
        ProjectWindow* opened = shell.windows().front();
        shell.newWindow();
        ASSERT_TRUE(waitUntilActive(*shell.windows().back()));
        ASSERT_TRUE(shell.openPath(text(c.again), failure)) << failure.toStdString();
        EXPECT_EQ(shell.windows().size(), 2) << c.again;
        EXPECT_TRUE(waitFor([&] { return opened->isActiveWindow(); })) << c.again;
        for (ProjectWindow* window : shell.windows()) window->close();
    }
}

// A start from a file manager: what cannot be opened is said in an alert, alone where nothing
// opened, and the start reports whether any window stands once it is closed.
TEST(Shell, AStartSaysInAnAlertWhatCannotBeOpened) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "no display here";
    Services s;
    const QString missing = text(data / "Missing.quarvel");
    const QString notAPackage = text(data / "NotAPackage");
    // Each sentence of several names the project it is about.
    const QString damaged =
        QStringLiteral("“%1”: The file is not valid JSON (error near byte 35).").arg(text(data / "Damaged.json"));
    struct Case {
        const char* name;
        QStringList paths;
        bool opened;
        QString said;
    } cases[] = {
        {"nothing",
         {missing, text(data / "Damaged.json")},
         false,
         QStringLiteral("There is no project at “%1”.\n").arg(missing) + damaged},
        {"two broken",
         {notAPackage, text(data / "Damaged.json")},
         false,
         QStringLiteral("“%1”: This project package has no project.json.\n").arg(notAPackage) + damaged},
        {"one of two", {text(data / "Damaged.json"), text(data / "Box.quarvel")}, true, damaged},
        {"one alone",
         {text(data / "Damaged.json")},
         false,
         QStringLiteral("The file is not valid JSON (error near byte 35).")},
    };
    const fs::path screens = freshFolder("start-alert");
    for (const Case& c : cases) {
        Shell shell(s.shell);
        QString title, said;
        QWidget* over = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !title.isEmpty() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
            title = box->windowTitle();
            said = box->text();
            over = box->parentWidget();
            box->grab().save(text(screens / (std::string(c.name) + ".png")));
            // One that Escape does not close fails the test rather than hanging it.
            QTimer::singleShot(3000, box, &QDialog::reject);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        poll.start(20);
        EXPECT_EQ(shell.openAtStart(c.paths), c.opened) << c.name;
        EXPECT_EQ(title, QStringLiteral("The project could not be opened")) << c.name;
        EXPECT_EQ(said, c.said) << c.name;
        EXPECT_EQ(shell.windows().size(), c.opened ? 1 : 0) << c.name;
        EXPECT_EQ(over, c.opened ? shell.windows().front() : nullptr) << c.name;
        for (ProjectWindow* window : shell.windows()) window->close();
    }
}

TEST(Shell, OpenTakesAPackageOrAProjectFileInOneStep) {
    Services s;
    // The item chosen by its name typed, or by a double click in the list.
    struct Case {
        QString item;
        std::function<void(QFileDialog&, const QString&)> choose;
    } cases[] = {{"Box.quarvel", typeItem}, {"Box.quarvel", doubleClickItem}, {"Plain.json", typeItem}};
    for (const Case& c : cases) {
        Shell shell(s.shell);
        QStringList filters;
        EXPECT_TRUE(withFileDialog([&] { shell.openDialog(); },
                                   [&](QFileDialog& dialog) {
                                       filters = dialog.nameFilters();
                                       dialog.setDirectory(text(data));
                                       if (c.item.endsWith(".json")) dialog.selectNameFilter(filters.value(1));
                                       c.choose(dialog, c.item);
                                   }));
        EXPECT_EQ(filters.value(0), QStringLiteral("Quarvel projects (*.quarvel)"));
        ASSERT_EQ(shell.windows().size(), 1) << c.item.toStdString();
        EXPECT_EQ(shell.windows().front()->document().features.size(), 1u);
        shell.windows().front()->close();
    }
}

// The exporter starts beside the package, never inside it, though the Open dialog that opened the
// package by entering it showed its inside last, as may any other panel.
TEST(Shell, ExportsStartBesideThePackage) {
    Services s;
    const fs::path folder = freshFolder("export-beside");
    const fs::path package = boxWithMaps(folder / "Box.quarvel");
    const auto exportStart = [](ProjectWindow& window) {
        window.editor().imageToSave = ImageToSave{"View.png", {1}};
        QFileDialog* exporter = window.files().exporter();
        if (!exporter) return std::string();
        const QString start = exporter->directory().absolutePath();
        exporter->reject();
        return start.toStdString();
    };
    for (const auto choose : {typeItem, doubleClickItem}) {
        Shell shell(s.shell);
        ASSERT_TRUE(withFileDialog([&] { shell.openDialog(); },
                                   [&](QFileDialog& dialog) {
                                       dialog.setDirectory(text(folder));
                                       choose(dialog, QStringLiteral("Box.quarvel"));
                                   }));
        ASSERT_EQ(shell.windows().size(), 1);
        EXPECT_EQ(exportStart(*shell.windows().front()), folder.string());
        shell.windows().front()->close();
    }
    // A project never saved starts where the last panel was, out of the package it showed.
    QFileDialog(nullptr, {}, text(package / "maps"));
    ProjectWindow untitled(TolvaCore::Project{}, std::nullopt, s.shell);
    EXPECT_EQ(exportStart(untitled), folder.string());
}

// Run with MESA_GL_VERSION_OVERRIDE=3.2, on the offscreen platform without any OpenGL context and
// on it beside a display (tests of their own); where the driver offers OpenGL 3.3 there is nothing
// to see.
TEST(ProjectWindow, WithoutOpenGL33TheViewShowsItsNotice) {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
    Services s;
    QString failure;
    std::unique_ptr<ProjectWindow> window(ProjectWindow::open(text(data / "Box.quarvel"), s.shell, failure));
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    qInstallMessageHandler(previous);
    if (window->viewport().renderer()) {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("MESA_GL_VERSION_OVERRIDE")) << "the driver still offers OpenGL 3.3";
        GTEST_SKIP() << "this driver offers OpenGL 3.3";
    }
    const QLabel* notice = nullptr;
    for (const QLabel* label : window->viewport().findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("does not offer OpenGL 3.3"))) notice = label;
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    // Beside a display the offscreen platform makes contexts, yet composes no OpenGL view.
    const QString said = warnings.join('\n');
    EXPECT_TRUE(said.contains(QStringLiteral("offers no OpenGL 3.3 core profile; it offers")) ||
                said.contains(QStringLiteral("The offscreen platform cannot show an OpenGL view in a window.")))
        << said.toStdString();
    // The picture once the browser lists the box's body.
    EXPECT_TRUE(waitFor([&] {
        const QList<QLineEdit*> names = window->findChildren<QLineEdit*>();
        return std::ranges::any_of(names,
                                   [](const QLineEdit* name) { return name->isVisible() && name->text() == "Body"; });
    }));
    window->grab().save(text(freshFolder("no-gl33") / "notice.png"));
}

} // namespace
} // namespace Quarvel
