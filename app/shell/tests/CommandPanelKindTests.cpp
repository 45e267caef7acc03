// The rows of the split, thread, loft, texture, library part and Place Copies commands in the real
// window: started from the ribbon, changed by clicks and typed keys, committed with OK, and grabbed
// for a look.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/shell/LibraryWindow.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonButton.h"
#include "app/shell/tests/PanelWindow.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using namespace WindowFixtures;
namespace fs = std::filesystem;

// One folder for the whole run: the static is set at the first call only, so a later test adds its
// pictures to it instead of asking for a fresh folder.
const fs::path& screens() {
    static const fs::path dir = freshFolder("command-panel-kinds");
    return dir;
}

// A cylinder of radius 20 standing from z = -20 to 20, so the XY plane cuts it in half.
Project cylinderProject() {
    Project project;
    Primitive cylinder;
    cylinder.kind = {Primitive::Kind::Cylinder{20, 40}};
    // Starting at z = -20 with a height of 40, the cylinder ends at -20 + 40 = 20.
    cylinder.plane = PlaneRef::standard(StandardPlane::xy, -20);
    project.append(cylinder);
    return project;
}

// The window with the commands' hooks installed, the first body built.
struct Window : StartUpHooks, PanelWindow {
    explicit Window(const Project& project) : PanelWindow(project) {
        // EXPECT and not ASSERT, because GoogleTest's fatal checks return from the function and
        // cannot be used in a constructor. body() relies on this wait: it takes the front of a
        // list that must not be empty.
        EXPECT_TRUE(waitFor([&] { return !editor().regenerating.get() && !editor().result->bodies.empty(); }));
    }
    UUID body() { return editor().result->bodies.front().id; }
    // Clicks a tool of a ribbon tab, as the user does.
    void start(RibbonTab tab, const std::string& tool) {
        // The ribbon gets a turn of the event loop to show the tab's buttons before one is looked
        // up.
        editor().ribbonTab = tab;
        QApplication::processEvents();
        RibbonButton* button = window.ribbon().button(QString::fromStdString(tool));
        // A fatal check in a helper ends the helper, not the test that called it; the tool's name
        // in the message says which start failed.
        ASSERT_TRUE(button) << tool;
        QTest::mouseClick(button->face(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return panel() && panel()->isVisible(); })) << tool;
        settle();
    }
    void type(const QString& field, const QString& text) {
        // Looked up for each entry, since a change to the draft can rebuild the rows.
        QLineEdit* edit = control<QLineEdit>(field);
        ASSERT_TRUE(edit) << field.toStdString();
        typeInto(*edit, text);
        settle();
    }
    // Clicks near the control's left end, where a check box has its box.
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        settle();
    }
    // Clicks OK once it is enabled; true when the command ended and its result is built.
    bool commit() {
        // False when there is no OK button or it stays disabled, which is how a draft that cannot
        // be committed shows up in the test.
        QPushButton* ok = control<QPushButton>("OK");
        if (!ok || !waitFor([&] { return ok->isEnabled(); })) return false;
        click(ok);
        // The command ending is not enough: the tests read the document and result next, so the
        // regeneration has to be over too.
        return waitFor([&] { return !editor().command.get() && !editor().regenerating.get(); });
    }
    bool libraryBuilt() {
        // Read from left to right, the tests guard each other: no command, then a command without
        // a library part, then one whose part is still being built.
        const auto& c = editor().command.get();
        return c && c->library && !c->library->building && !editor().regenerating.get();
    }
    void settle() {
        // The first turn lets a change just made start its regeneration; without it the wait could
        // find nothing running and return too early. The last turn lets the panel take up the
        // finished result.
        QApplication::processEvents();
        waitFor([&] { return !editor().regenerating.get(); });
        QApplication::processEvents();
    }
    QImage grab(const std::string& file) {
        // The picture is returned as well as saved, so that tests can count pixels of a colour and
        // see that rows are painted, not merely present.
        const QImage image = panel()->grab().toImage();
        image.save(QString::fromStdString((screens() / file).string()));
        return image;
    }
};

TEST(CommandPanelKinds, APlaneSplitWithATwistLockIsCommitted) {
    Window w(cylinderProject());
    // The face says which body is split and the plane says where, so the command starts with both
    // of its inputs.
    w.editor().selection = Selection{Pick::face(w.body(), 0), Pick::originPlane(StandardPlane::xy)};
    w.start(RibbonTab::arrange, "Split");
    // Without a twist lock the plane split takes its connectors.
    QComboBox* connectors = w.control<QComboBox>("Connectors");
    ASSERT_TRUE(connectors);
    connectors->setFocus();
    ASSERT_TRUE(waitForKeyboard(*connectors));
    // Down on a closed combo box moves to the next choice, which here turns the connectors on and
    // brings up their Ø row.
    QTest::keyClick(connectors, Qt::Key_Down);
    w.settle();
    ASSERT_TRUE(w.editor().command.get()->draft->operation.get<Split>().connector);
    EXPECT_TRUE(w.control<QLineEdit>("Ø"));
    w.grab("plane-split-connectors.png");
    w.click(w.control<QCheckBox>("Twist lock"));
    // Fatal, because the optional is read through further down.
    ASSERT_TRUE(w.editor().command.get()->draft->operation.get<Split>().twist);
    // More than a lock may turn: 200 is held to 120, as checked below.
    w.type("Turn", "200");
    QComboBox* lugs = w.control<QComboBox>("Lugs");
    ASSERT_TRUE(lugs);
    lugs->setFocus();
    ASSERT_TRUE(waitForKeyboard(*lugs));
    QTest::keyClick(lugs, Qt::Key_Down);
    w.settle();
    // A copy of the draft's lock, so the checks do not depend on the draft staying where it is.
    const TwistLock twist = *w.editor().command.get()->draft->operation.get<Split>().twist;
    EXPECT_EQ(twist.turn, 120);
    EXPECT_EQ(twist.lugs, 4);
    const QImage image = w.grab("twist-lock.png");
    for (const char* row : {"Lugs", "Turn", "Size from the cut", "Fit", "Clearance", "Clicks when locked"})
        EXPECT_TRUE(w.control<QWidget>(row)) << row;
    // The checked boxes and the picked body's pill are drawn in the accent colour.
    EXPECT_GT(pixelsNear(image, w.panel()->palette().color(QPalette::Highlight), 30), 100);
    w.window.grab().save(QString::fromStdString((screens() / "twist-lock-window.png").string()));

    ASSERT_TRUE(w.commit());
    const auto& features = w.window.document().features;
    // The cylinder and the split: the draft becomes a step of the document only with the commit.
    ASSERT_EQ(features.size(), 2u);
    const Split& split = features[1].operation.get<Split>();
    ASSERT_TRUE(split.twist);
    EXPECT_EQ(split.twist->lugs, 4);
    EXPECT_EQ(split.plane, PlaneRef::standard(StandardPlane::xy));
}

TEST(CommandPanelKinds, ATextureFinerThanTheNozzleTurnsItsCaptionOrange) {
    Window w(cylinderProject());
    PrintSettings settings = w.editor().printSettings();
    // Fixed here so that the limit does not depend on the default: 0.3 mm details are finer than
    // 0.4 mm.
    settings.nozzle = 0.4;
    w.editor().setPrintSettings(settings);
    w.editor().selection = Selection{Pick::face(w.body(), 0)};
    w.start(RibbonTab::generate, "Texture");
    const QColor orange(255, 149, 0);
    // The panel before the change is the comparison: fewer than 20 pixels near orange now, more
    // than 60 once the caption warns.
    EXPECT_LT(pixelsNear(w.grab("texture.png"), orange, 40), 20);
    // A knurl repeating every 0.6 mm has details of 0.3 mm.
    w.type("Repeat", "0.6");
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<SurfaceTexture>().scale, 0.6);
    EXPECT_GT(pixelsNear(w.grab("texture-orange.png"), orange, 40), 60);

    // The pattern menu: sections of the four groups, Grip first.
    QPushButton* pattern = w.control<QPushButton>("Pattern");
    ASSERT_TRUE(pattern);
    QStringList sections;
    int items = 0;
    // Set before the click, since an open menu may hold the event loop until it closes. If no menu
    // appears, the list and the count stay empty and the checks below fail.
    QTimer::singleShot(200, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        menu->grab().save(QString::fromStdString((screens() / "texture-menu.png").string()));
        // The group titles are separators that carry text, so they are collected apart from the 16
        // patterns that can be chosen.
        for (QAction* action : menu->actions())
            if (action->isSeparator())
                sections << action->text();
            else
                ++items;
        for (QAction* action : menu->actions())
            if (action->text() == "Wood grain") action->trigger();
        // trigger() runs the action but leaves the menu open, so it is closed here.
        menu->close();
    });
    QTest::mouseClick(pattern, Qt::LeftButton);
    w.settle();
    EXPECT_EQ(sections, (QStringList{"Grip", "Geometric", "Fabric", "Natural"}));
    EXPECT_EQ(items, 16);
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<SurfaceTexture>().pattern, TexturePattern::woodGrain);
}

TEST(CommandPanelKinds, ALoftAndAThreadFromTheRibbon) {
    Window w(cylinderProject());
    w.start(RibbonTab::modify, "Loft");
    w.click(w.control<QCheckBox>("Straight sides"));
    EXPECT_TRUE(w.editor().command.get()->draft->operation.get<Loft>().ruled);
    w.grab("loft.png");

    // Started while the loft is still uncommitted: the new command takes its place, and the draft
    // then holds a thread.
    w.start(RibbonTab::modify, "Thread");
    w.type("Pitch", "12");
    // A pitch of 12 is held to 8.
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<ScrewThread>().size.pitch, 8);
    QComboBox* fit = w.control<QComboBox>("Fit");
    ASSERT_TRUE(fit);
    fit->setFocus();
    ASSERT_TRUE(waitForKeyboard(*fit));
    QTest::keyClick(fit, Qt::Key_Down);
    w.settle();
    EXPECT_TRUE(w.editor().command.get()->draft->operation.get<ScrewThread>().fit);
    // With a fit chosen, the row for a clearance typed by hand is gone.
    EXPECT_FALSE(w.control<QLineEdit>("Clearance"));
    w.grab("thread.png");
}

TEST(CommandPanelKinds, ALibraryPartBecomesASmartObjectCopiedOnAGrid) {
    Window w(cylinderProject());
    w.editor().ribbonTab = RibbonTab::create;
    QApplication::processEvents();
    // Not done through start(), which waits for the command panel: this tool opens a window of its
    // own first.
    QTest::mouseClick(w.window.ribbon().button(QStringLiteral("Library"))->face(), Qt::LeftButton);
    LibraryWindow* library = nullptr;
    ASSERT_TRUE(waitFor([&] { return (library = w.window.findChild<LibraryWindow*>()) && library->isVisible(); }));
    QTest::keyClicks(library->search(), QStringLiteral("cable comb"));
    QListView* cards = library->cards();
    // Item views take the mouse on their viewport, and visualRect() is in its coordinates. Row 0
    // is the first card left by the search; the id checked below confirms it is the right one.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(cards->model()->index(0, 0)).center());
    ASSERT_TRUE(waitFor([&] { return w.panel() && w.panel()->isVisible(); }));
    ASSERT_EQ(w.editor().command.get()->library->part.id, "cable-comb");
    // The panel is shown while the part may still be building, so its rows are judged only after
    // that ends.
    ASSERT_TRUE(waitFor([&] { return w.libraryBuilt(); }));
    w.settle();
    EXPECT_FALSE(w.control<QProgressBar>("Working")) << "built";

    w.type("Place at X", "25");
    EXPECT_EQ(w.editor().command.get()->library->position.x, 25);
    // Moving the part can set off another build, so the wait is repeated before the picture.
    ASSERT_TRUE(waitFor([&] { return w.libraryBuilt(); }));
    w.settle();
    const QImage part = w.grab("library-part.png");
    EXPECT_GT(pixelsNear(part, w.panel()->palette().color(QPalette::WindowText), 60), 300) << "rows are drawn";

    w.click(w.control<QPushButton>("Make Smart Object"));
    // The same panel goes on with another command: the part becomes an object of the project and
    // the draft turns into copies of it.
    ASSERT_TRUE(waitFor([&] {
        const auto& c = w.editor().command.get();
        return c && c->kind == Kind::placeCopies;
    }));
    w.settle();
    EXPECT_EQ(w.editor().project->objects().back().name, "Cable comb");
    w.click(w.control<QToolButton>("Placement Grid"));
    // Columns are whole numbers: 2.5 becomes 3.
    w.type("Columns", "2.5");
    // Returns a copy of the draft as it is at the call, so each check sees the latest change.
    const auto copies = [&] { return w.editor().command.get()->draft->operation.get<PlaceCopies>(); };
    EXPECT_EQ(copies().placement.get<PlaceCopies::Placement::Grid>().columns, 3);
    w.click(w.control<QPushButton>("Value from Position"));
    // The new binding starts with the part's first suggestion, a parameter and a formula in d, and
    // is applied to the draft without a commit. Fatal, since bindings[0] is read next.
    ASSERT_EQ(copies().bindings, (std::vector<PlaceCopies::Binding>{{"cables", "6 + d / 10"}}));
    // Each keystroke of a formula is applied, and the field keeps its focus and text.
    QLineEdit* formula = w.control<QLineEdit>("Formula");
    ASSERT_TRUE(formula);
    formula->setFocus();
    ASSERT_TRUE(waitForKeyboard(*formula));
    QTest::keyClick(formula, Qt::Key_End);
    QTest::keyClicks(formula, QStringLiteral(" - 1"));
    w.settle();
    EXPECT_EQ(copies().bindings[0].formula, "6 + d / 10 - 1");
    // The field is looked up again, so this also holds if the typing made the panel build its rows
    // anew.
    EXPECT_TRUE(w.control<QLineEdit>("Formula")->hasFocus());
    w.grab("place-copies.png");
    EXPECT_TRUE(w.control<QToolButton>("Placement Grid")->isChecked());
    // The row's object name ends in the index of its binding, counted from 0.
    QWidget* binding = w.panel()->findChild<QWidget*>(QStringLiteral("binding:0"));
    ASSERT_TRUE(binding);
    const QImage row = binding->grab().toImage();
    row.save(QString::fromStdString((screens() / "binding-row.png").string()));
    EXPECT_GT(pixelsNear(row, w.panel()->palette().color(QPalette::Text), 60), 100) << "name and formula drawn";

    ASSERT_TRUE(w.commit());
    const auto& features = w.window.document().features;
    // The cylinder and the copies: making the smart object added no step of its own.
    ASSERT_EQ(features.size(), 2u);
    const PlaceCopies& committed = features[1].operation.get<PlaceCopies>();
    EXPECT_EQ(committed.placement.get<PlaceCopies::Placement::Grid>().columns, 3);
    EXPECT_EQ(committed.bindings.size(), 1u);
}

} // namespace
} // namespace Quarvel
