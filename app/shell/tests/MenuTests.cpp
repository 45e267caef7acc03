// The window's menus: shortcuts pressed in a window reach that window's editor, the view toggles
// follow the editor, and the Help items open their addresses through the replaceable opener.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QDialog>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

#include "app/commands/CommandHooks.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/WindowMenus.h"
#include "app/shell/tests/WindowFixtures.h"

namespace Quarvel {
namespace {

using namespace WindowFixtures;

// The tests open real windows, drive them by key presses or by triggering menu actions, and read
// the outcome from the window's editor, its menus or a replaced opener. The fixture waits until
// its window is active, looks actions up by title, and presses keys under a timer that closes
// whatever modal dialog comes up and hands back its title. Most tests check one direction, from
// menu to editor or from editor to check marks. The command hooks and the address opener outlive a
// window, so a test that depends on either sets it before building its own.
struct MenuWindow {
    QtSettings settings;
    // Declared after the settings its initializer uses, since members are built in order of
    // declaration.
    ProjectWindow window{TolvaCore::Project{}, std::nullopt, ShellServices{settings}};

    MenuWindow() {
        window.show();
        // Window shortcuts fire only in the active window. A constructor cannot hold a fatal
        // assertion, so a failure here is recorded and the test goes on.
        EXPECT_TRUE(waitUntilActive(window));
    }
    Editor& editor() { return window.editor(); }

    // Titles are compared whole, ampersand included: "Inspect" would not find "&Inspect". A miss
    // records a failure and returns null.
    QAction* item(const QString& menuTitle, const QString& itemTitle) {
        for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
            if (menu->title() == menuTitle)
                for (QAction* action : menu->actions())
                    if (action->text() == itemTitle) return action;
        ADD_FAILURE() << itemTitle.toStdString() << " is not in " << menuTitle.toStdString();
        return nullptr;
    }

    // Presses a key in the window and closes the panel or alert it opens; its title, or empty.
    QString press(QKeyCombination key) {
        QString alert;
        QTimer dismiss;
        // A dialog run modally spins its own event loop inside the key press, so only something
        // like this timer, which fires in that loop too, can close it.
        QObject::connect(&dismiss, &QTimer::timeout, [&] {
            if (auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The title is read before closing, as a dialog may be deleted once it is done.
                // Zero is the rejected result, as if the user had cancelled.
                alert = panel->windowTitle();
                panel->done(0);
            }
        });
        dismiss.start(10);
        QTest::keyClick(&window, key.key(), key.keyboardModifiers());
        // Gives a dialog that opens late about 200 ms, 20 waits of 10. A key that opens nothing
        // takes the whole wait and returns an empty title.
        for (int i = 0; i < 20 && alert.isEmpty(); ++i) QTest::qWait(10);
        return alert;
    }
};

TEST(WindowMenus, ShortcutsReachTheWindowsEditor) {
    struct Case {
        const char* name;
        QKeyCombination key;
        // Judges by the editor's state for the first two cases and by the number of request
        // notifications for the rest.
        std::function<bool(Editor&, int announced)> done;
        const char* opened;
    };
    // Requests open the window's file panels and the Part Library.
    const std::vector<Case> cases = {
        {"Measure", Qt::CTRL | Qt::SHIFT | Qt::Key_I,
         [](Editor& e, int) { return e.command.get() && e.command.get()->kind == Command::Kind::measure; }, ""},
        {"Print Check", Qt::CTRL | Qt::ALT | Qt::Key_P, [](Editor& e, int) { return e.printCheck.get(); }, ""},
        {"Run Script File", Qt::CTRL | Qt::SHIFT | Qt::Key_R, [](Editor&, int n) { return n > 0; }, "Run Script File"},
        {"Part Library", Qt::CTRL | Qt::SHIFT | Qt::Key_L, [](Editor&, int n) { return n > 0; }, "Part Library"},
        {"Import", Qt::CTRL | Qt::ALT | Qt::Key_I, [](Editor&, int n) { return n > 0; }, "Import STEP, STL or 3MF"},
        {"Export", Qt::CTRL | Qt::SHIFT | Qt::Key_E, [](Editor&, int n) { return n > 0; }, "Export"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that state or requests left by one shortcut cannot
        // satisfy the next.
        MenuWindow w;
        Editor& e = w.editor();
        int announced = 0;
        for (const auto* field : {&e.libraryRequest, &e.importFileRequest}) field->subscribe([&] { ++announced; });
        e.scriptRequest.subscribe([&] { ++announced; });
        e.exportRequest.subscribe([&] { ++announced; });
        const QString alert = w.press(c.key);
        EXPECT_TRUE(c.done(e, announced));
        EXPECT_EQ(alert, QString::fromUtf8(c.opened));
    }
}

TEST(WindowMenus, EachWindowActsOnItsOwnEditor) {
    MenuWindow first;
    MenuWindow second;
    second.press(Qt::CTRL | Qt::ALT | Qt::Key_P);
    EXPECT_TRUE(second.editor().printCheck.get());
    EXPECT_FALSE(first.editor().printCheck.get());
    EXPECT_TRUE(second.item("&Inspect", "&Print Check")->isChecked());
    EXPECT_FALSE(first.item("&Inspect", "&Print Check")->isChecked());
}

TEST(WindowMenus, EveryToggleRedrawsTheViewOnce) {
    MenuWindow w;
    Editor& e = w.editor();
    for (const char* title : {"&Print Check", "Show &Overhangs", "Show &Layers", "&Section View"}) {
        QAction* toggle = w.item("&Inspect", title);
        // On, then off, so each toggle leaves the view as it found it for the next title. A
        // revision of 7 must become 8, then 9; a toggle that redrew twice would give 9 at once.
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(title) + (on ? " on" : " off"));
            const int64_t before = e.sceneRevision.get();
            toggle->trigger();
            EXPECT_EQ(toggle->isChecked(), on);
            EXPECT_EQ(e.sceneRevision.get(), before + 1);
        }
    }
    EXPECT_FALSE(e.printCheck.get() || e.showOverhangs.get() || e.showLayers.get() || e.section.get());
}

TEST(WindowMenus, SectionViewStartsOnXzWhateverCameBefore) {
    MenuWindow w;
    Editor& e = w.editor();
    // Differs from the expected start in plane, offset and flag, so any one of them carried over
    // fails the last comparison.
    e.section = SectionView{TolvaCore::StandardPlane::yz, -12.5, true};
    QAction* section = w.item("&Inspect", "&Section View");
    EXPECT_TRUE(section->isChecked());
    section->trigger();
    EXPECT_FALSE(e.section.get());
    section->trigger();
    EXPECT_EQ(e.section.get(), (SectionView{TolvaCore::StandardPlane::xz, 0, false}));
}

TEST(WindowMenus, TogglesFollowTheEditor) {
    MenuWindow w;
    Editor& e = w.editor();
    // Set on the editor directly, not through the menu, so the check marks can only have come from
    // following it.
    e.showOverhangs = true;
    e.showLayers = true;
    e.setPrintCheck(true);
    for (const char* title : {"&Print Check", "Show &Overhangs", "Show &Layers"})
        EXPECT_TRUE(w.item("&Inspect", title)->isChecked()) << title;
    e.showLayers = false;
    EXPECT_FALSE(w.item("&Inspect", "Show &Layers")->isChecked());
}

TEST(WindowMenus, ToolsNotInThisBuildSaySo) {
    // The hooks as a build without these tools has them, whatever a test before installed.
    commandHooks() = CommandHooks::defaults();
    MenuWindow w;
    for (const char* title : {"Flow &Lines", "&Texture", "Surface &Waves"}) {
        // Cleared so that the message of the title before cannot pass for this one's.
        w.editor().message = std::nullopt;
        w.item("&Generate", title)->trigger();
        EXPECT_TRUE(w.editor().message.get() && w.editor().message.get()->ends_with("is not part of this build yet."))
            << title;
    }
}

TEST(WindowMenus, MnemonicsAreUniqueInEachMenu) {
    MenuWindow w;
    QSet<QString> bar;
    for (QAction* top : w.window.menuBar()->actions()) {
        const QString key = QKeySequence::mnemonic(top->text()).toString();
        EXPECT_FALSE(key.isEmpty()) << top->text().toStdString();
        EXPECT_FALSE(bar.contains(key)) << top->text().toStdString();
        bar.insert(key);
        // Made anew for each menu: a letter may recur in different menus but not within one, while
        // the bar's letters are gathered across the whole loop.
        QSet<QString> items;
        for (QAction* action : top->menu()->actions()) {
            if (action->isSeparator()) continue;
            const QString itemKey = QKeySequence::mnemonic(action->text()).toString();
            EXPECT_FALSE(itemKey.isEmpty()) << action->text().toStdString();
            EXPECT_FALSE(items.contains(itemKey)) << action->text().toStdString();
            items.insert(itemKey);
        }
    }
}

TEST(WindowMenus, AltLettersOpenMenusAndChooseItems) {
    MenuWindow w;
    QTest::keyClick(&w.window, Qt::Key_I, Qt::AltModifier);
    QMenu* inspect = nullptr;
    // Keeps the popup it finds, which is null until the menu has opened.
    ASSERT_TRUE(waitFor([&] { return (inspect = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    EXPECT_EQ(inspect->title(), QStringLiteral("&Inspect"));
    // Changed while the menu is open, so the saved picture has a checked item.
    w.editor().setPrintCheck(true);
    inspect->grab().save(QString::fromStdString((freshFolder("menus") / "inspect.png").string()));
    // In an open menu the letter alone chooses the item, here "Show &Overhangs", and the key goes
    // to the popup, not the window.
    QTest::keyClick(inspect, Qt::Key_O);
    EXPECT_TRUE(w.editor().showOverhangs.get());
    EXPECT_FALSE(inspect->isVisible());
}

TEST(WindowMenus, HelpOpensItsAddresses) {
    std::vector<QUrl> opened;
    const auto saved = urlOpener();
    // Records the address and reports success, so no browser starts.
    urlOpener() = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    MenuWindow w;
    w.item("&Help", "Quarvel &Support")->trigger();
    w.item("&Help", "&Request a Feature…")->trigger();
    // Put back before the assertion, which may leave the test early: the replacement refers to a
    // local list that dies with it.
    urlOpener() = saved;
    ASSERT_EQ(opened, (std::vector<QUrl>{supportAddress(), featureRequestAddress()}));
    for (const QUrl& url : opened) {
        EXPECT_TRUE(url.isValid()) << url.errorString().toStdString();
        EXPECT_FALSE(url.isRelative());
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_FALSE(url.host().isEmpty());
    }
}

} // namespace
} // namespace Quarvel
