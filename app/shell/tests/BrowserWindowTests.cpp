// The browser, the timeline and the inspector in a real window, driven by mouse and keys.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonButton.h"
#include "app/shell/tests/WindowFixtures.h"
#include "core/document/Extrude.h"

namespace Quarvel {
namespace {

using TolvaCore::StandardPlane;

using WindowFixtures::waitFor;
using WindowFixtures::waitForKeyboard;
using WindowFixtures::waitUntilActive;

// Saves the widget's picture where the run's screenshots are kept.
void screenshot(QWidget* widget, const QString& name) {
    // Rebuilt rows show at the next turn of the event loop.
    QTest::qWait(300);
    // The folder is shared by all the tests in this program and by later runs: a picture of the
    // same name is written over, so each call needs a name of its own.
    const QString folder = QDir::temp().filePath(QStringLiteral("quarvel-screens"));
    QDir().mkpath(folder);
    // grab() paints the widget itself rather than copying the screen, so windows lying over it
    // leave no trace. A picture that cannot be saved fails the test but lets it go on.
    EXPECT_TRUE(widget->grab().save(folder + "/" + name + ".png"));
}

// Chooses `title` in the context menu that opens on `widget` after a right click.
void chooseFromContextMenu(QWidget* widget, const QString& title) {
    bool chosen = false;
    // Set before the event goes out: a menu that runs its own event loop keeps sendEvent from
    // returning until it closes, and only a timer already set can then reach it.
    QTimer::singleShot(200, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                // Return triggers the menu's active action, so the wanted one is made active
                // first. The text has to match exactly.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                chosen = true;
                return;
            }
        // Without the wanted entry the menu is closed, so that a menu holding the event loop lets
        // go and the expectation at the end names the missing title.
        menu->close();
    });
    // A right click reaches a widget as a context menu event.
    const QPoint at = widget->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    // sendEvent delivers at once and does not take the event over, which is why it may live on the
    // stack.
    QApplication::sendEvent(widget, &click);
    // Covers a menu that opened without blocking, where the timer has yet to fire when sendEvent
    // returns.
    waitFor([&] { return chosen; });
    EXPECT_TRUE(chosen) << title.toStdString();
}

// A shown, active window over a project of three steps: chip 0 is the sketch, chip 1 the extrude
// that makes the one named body, chip 2 the extrude that fails. The tests address the steps by
// these indexes.
struct WindowFixture : ::testing::Test {
    QtSettings settings;
    // Members are built in the order they stand, so `settings` has to come before the services
    // made from it. `window` comes later still and is therefore destroyed before both.
    ShellServices services{settings};
    // Ids of the three steps, given by append(). The extrude's id is also the key of its body in
    // the project's `bodies`.
    UUID sketch, extrude, broken;
    /// Steps appended after the three every test has.
    std::vector<TolvaCore::FeatureOperation> more;
    // A pointer because the window can only be made in SetUp, once the project it opens is
    // complete.
    std::unique_ptr<ProjectWindow> window;

    // The project is complete before the window is made from it. A failed ASSERT in here makes
    // GoogleTest skip the test's body, so tests may take the active window and its first body row
    // for granted.
    void SetUp() override {
        TolvaCore::Project project;
        sketch = project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(StandardPlane::xy),
                                                  TolvaCore::Sketch::rectangle({-10, -5}, {10, 5})});
        // The distance of 10 is what the flip test later reads back as -10.
        extrude = project.append(TolvaCore::Extrude{sketch, {{0, 0}}, {}, 10, false});
        // An extrude of a sketch the project does not have fails.
        broken = project.append(TolvaCore::Extrude{UUID::random(), {{0, 0}}, {}, 5, false});
        // Empty unless a derived fixture filled it before calling this SetUp. Its steps get the
        // indexes from 3 on.
        for (const TolvaCore::FeatureOperation& operation : more) project.append(operation);
        window = std::make_unique<ProjectWindow>(project, std::nullopt, services);
        window->show();
        ASSERT_TRUE(waitUntilActive(*window));
        // The panels follow the result at the next turn of the event loop.
        ASSERT_TRUE(waitFor([&] {
            // Both halves are needed: the result can be ready while the browser has yet to build
            // its rows, and the tests look for rows straight away.
            return !window->editor().regenerating.get() && window->findChild<QWidget*>(QStringLiteral("BodyRow"));
        }));
    }
    // The chips as they are now, in timeline order. They are looked up again at each use because a
    // change to the project can replace them; a pointer kept over a turn of the event loop may no
    // longer be good.
    std::vector<QToolButton*> chips() {
        std::vector<QToolButton*> found;
        for (QToolButton* chip : window->findChildren<QToolButton*>(QStringLiteral("TimelineChip")))
            found.push_back(chip);
        return found;
    }
    const TolvaCore::Project& document() { return window->document(); }
    /// The shown widget of that accessible name; rebuilt panels show their widgets a turn later.
    template <class W = QWidget>
    W* named(const QString& name) {
        // Stays null when no such widget shows up before the wait ends, so callers check it before
        // use.
        W* found = nullptr;
        waitFor([&] {
            // The search does not stop at the first match: with several visible widgets of one
            // name, the last found is returned.
            for (W* widget : window->findChildren<W*>())
                if (widget->accessibleName() == name && widget->isVisible()) found = widget;
            return found != nullptr;
        });
        return found;
    }
    // Goes by object name, unlike named(), and neither waits nor asks for visibility. That lets a
    // test poll it, or check at once that a label is absent.
    QLabel* labelNamed(const QString& objectName) { return window->findChild<QLabel*>(objectName); }
};

// Types into a field and ends the edit with Return.
void enter(QLineEdit* field, const QString& text) {
    // The click gives the field the focus; selecting everything then makes the first typed
    // character replace the old text instead of joining it.
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Renaming and hiding are two undo steps, and both are read from the project as well as from the
// row's widgets.
TEST_F(WindowFixture, ABodyIsRenamedByTypingAndHiddenByItsEye) {
    auto* row = window->findChild<QWidget*>(QStringLiteral("BodyRow"));
    // On failure the number of built bodies tells a missing body from a missing row.
    ASSERT_TRUE(row) << window->editor().result->bodies.size();
    auto* name = row->findChild<QLineEdit*>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Body 1");
    QTest::mouseDClick(name, Qt::LeftButton);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Lid"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(document().bodies.at(extrude).name, "Lid");
    // A single look without waiting, null when there is no match, so that waitFor can call it
    // again and again.
    const auto button = [&](const QString& name) -> QToolButton* {
        for (QToolButton* button : window->findChildren<QToolButton*>())
            if (button->accessibleName() == name) return button;
        return nullptr;
    };
    // The eye's name contains the body's name, so “Hide Lid” appears only when the browser has
    // taken up the new name. Once the body is hidden, the same button reads “Show Lid”.
    ASSERT_TRUE(waitFor([&] { return button("Hide Lid") != nullptr; }));
    QTest::mouseClick(button("Hide Lid"), Qt::LeftButton);
    EXPECT_TRUE(document().bodies.at(extrude).hidden);
    EXPECT_TRUE(waitFor([&] { return button("Show Lid") != nullptr; }));
    screenshot(window->findChild<QWidget*>(QStringLiteral("Browser")), "browser");
    window->undoStack().undo();
    // The first undo shows the body again, the second gives back its name.
    window->undoStack().undo();
    EXPECT_EQ(document().bodies.at(extrude).name, "Body 1");
    EXPECT_FALSE(document().bodies.at(extrude).hidden);
}

TEST_F(WindowFixture, AFailedChipIsRedWithItsMessageAndRollingBackFadesTheLaterChips) {
    // Fatal, since the lines below index up to chip 2.
    ASSERT_EQ(chips().size(), 3u);
    QTest::mouseClick(chips()[2], Qt::LeftButton);
    EXPECT_EQ(window->editor().selectedFeature.get(), broken);
    // The size comes first in the condition so that no index runs past the end while the timeline
    // is being rebuilt. The outcome of the wait is left to the expectations that follow.
    waitFor([&] { return chips().size() == 3 && !chips()[2]->toolTip().isEmpty(); });
    const TolvaCore::FeatureStatus status = window->editor().status(broken);
    // std::get throws when the variant holds another alternative, so the test has to end here if
    // the step did not fail.
    ASSERT_TRUE(std::holds_alternative<TolvaCore::FeatureStatus::Failed>(status.value));
    EXPECT_EQ(chips()[2]->toolTip().toStdString(), std::get<TolvaCore::FeatureStatus::Failed>(status.value).message);
    screenshot(window->findChild<QWidget*>(QStringLiteral("Timeline")), "timeline-failed");
    chooseFromContextMenu(chips()[0], QStringLiteral("Roll Back to Here"));
    // Rolling back to chip 0 gives 1: the step at index 0 stays in force and those from index 1 on
    // are later.
    EXPECT_EQ(document().rollback, 1);
    // The fading is a graphics effect on the chip. Chip 1 gets one, while chip 0, the step rolled
    // back to, has to stay without.
    waitFor([&] { return chips().size() == 3 && chips()[1]->graphicsEffect(); });
    EXPECT_FALSE(chips()[0]->graphicsEffect());
    EXPECT_TRUE(chips()[1]->graphicsEffect());
    screenshot(window->findChild<QWidget*>(QStringLiteral("Timeline")), "timeline");
    screenshot(window.get(), "window");
    window->undoStack().undo();
    // No rollback is an empty value, not the number of steps.
    EXPECT_EQ(document().rollback, std::nullopt);
}

TEST_F(WindowFixture, SuppressingFromTheMenuStrikesTheChipThrough) {
    chooseFromContextMenu(chips()[1], QStringLiteral("Suppress"));
    // The strike-out arrives with the rebuilt chip, so the test waits for it before comparing.
    waitFor([&] { return chips().size() == 3 && chips()[1]->font().strikeOut(); });
    EXPECT_TRUE(chips()[1]->font().strikeOut());
    EXPECT_TRUE(document().features[1].suppressed);
}

TEST_F(WindowFixture, TheInspectorFollowsTheSelectedPlane) {
    // The first origin row is the XY plane, as the selection checked below confirms.
    auto* xy = window->findChildren<QWidget*>(QStringLiteral("OriginRow")).at(0);
    QTest::mouseClick(xy, Qt::LeftButton);
    EXPECT_EQ(window->editor().selection.get(), Selection{Pick::originPlane(StandardPlane::xy)});
    // Found by its visible text and null until the inspector has followed the selection. The text
    // ends in the single ellipsis character, not three dots.
    const auto createButton = [&]() -> QPushButton* {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "Create Sketch…") return button;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return createButton() != nullptr; }));
    QPushButton* create = createButton();
    screenshot(window.get(), "plane-selected");
    QTest::mouseClick(create, Qt::LeftButton);
    // Either outcome counts: a command waiting for input, or the editor already in sketch mode.
    EXPECT_TRUE(window->editor().command.get() || window->editor().mode->is<EditorMode::Sketch>());
}

TEST_F(WindowFixture, TypingAStepsNameIsOneUndoStepPerFocus) {
    QTest::mouseClick(chips()[1], Qt::LeftButton);
    QLineEdit* name = named<QLineEdit>("Name");
    ASSERT_TRUE(name);
    // Taken after the chip was selected, so only what the typing adds is measured.
    const int before = window->undoStack().count();
    QTest::mouseClick(name, Qt::LeftButton);
    // With the cursor at the end, the four typed characters extend “Extrude 1”. The name is stored
    // without a Return, yet all four keystrokes make one undo step.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" Lid"));
    EXPECT_EQ(document().features[1].name, "Extrude 1 Lid");
    EXPECT_EQ(window->undoStack().count(), before + 1);
    // A second focus is a second step.
    QTest::mouseClick(chips()[0], Qt::LeftButton);
    QTest::mouseClick(chips()[1], Qt::LeftButton);
    // Selecting another step and coming back can rebuild the inspector, so the earlier pointer is
    // not used again.
    name = named<QLineEdit>("Name");
    QTest::mouseClick(name, Qt::LeftButton);
    // Two deletions in one focus turn “Lid” into “L” and again count as one step.
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(document().features[1].name, "Extrude 1 L");
    EXPECT_EQ(window->undoStack().count(), before + 2);
    // Undoing does not lower QUndoStack::count(), so from here the names are compared, not the
    // count.
    window->undoStack().undo();
    EXPECT_EQ(document().features[1].name, "Extrude 1 Lid");
    window->undoStack().undo();
    EXPECT_EQ(document().features[1].name, "Extrude 1");
}

// A name of megabytes, as a damaged or hostile file may hold, is laid out cut short in the timeline,
// the browser and the inspector, and stays whole in the project.
TEST_F(WindowFixture, ALongNameIsShownCutShort) {
    // 5 << 20 is 5,242,880 letters after “Long”.
    const std::string name = "Long" + std::string(5 << 20, 'a');
    // Four characters, nineteen letters and the ellipsis make 24 characters, the length at which
    // this name is cut.
    const QString shown = QStringLiteral("Long") + QString(19, QLatin1Char('a')) + QChar(0x2026);
    // Written straight into the project, past the fields, so that all that follows concerns how a
    // stored name is shown. Step names and the body's name are stored apart, hence both are set.
    window->editor().updateProject([&](TolvaCore::Project& p) {
        for (const UUID& id : {sketch, extrude}) p.update(id, [&](TolvaCore::Feature& f) { f.name = name; });
        p.bodies[extrude].name = name;
    });
    ASSERT_TRUE(waitFor([&] { return chips().size() == 3 && chips()[0]->text() == shown; }));
    EXPECT_EQ(chips()[1]->text(), shown);
    // The tool tip is cut as well; the full text there would have to be laid out too.
    EXPECT_EQ(chips()[1]->toolTip(), shown);
    QTest::mouseClick(chips()[1], Qt::LeftButton);
    QLineEdit* field = named<QLineEdit>("Name");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), shown);
    auto* body = window->findChild<QWidget*>(QStringLiteral("BodyRow"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->findChild<QLineEdit*>()->text(), shown);
    auto* sketchRow = window->findChild<QWidget*>(QStringLiteral("SketchRow"));
    ASSERT_TRUE(sketchRow);
    EXPECT_EQ(sketchRow->findChild<QToolButton*>()->text(), shown);
    screenshot(window.get(), "long-name");
    // Clicking into the fields writes nothing: the stored names stay whole. The rows may have been
    // built anew while the picture was taken.
    field = named<QLineEdit>("Name");
    body = window->findChild<QWidget*>(QStringLiteral("BodyRow"));
    ASSERT_TRUE(field && body);
    QTest::mouseClick(field, Qt::LeftButton);
    // Clicking here takes the focus from the inspector's field and Return ends this edit, so both
    // edits end with nothing typed. A field that wrote back its shown text would shrink the stored
    // name to 24 characters.
    QTest::mouseClick(body->findChild<QLineEdit*>(), Qt::LeftButton);
    QTest::keyClick(body->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_EQ(document().features[1].name, name);
    EXPECT_EQ(document().bodies.at(extrude).name, name);
}

// A name longer than a chip shows is edited whole: typing at its end keeps all of it.
TEST_F(WindowFixture, ANameLongerThanAChipIsEditedWhole) {
    // 34 characters: too long for a chip, but short enough for the fields to hold it whole.
    const std::string name = "Mounting bracket for the left side";
    window->editor().updateProject([&](TolvaCore::Project& p) {
        p.update(extrude, [&](TolvaCore::Feature& f) { f.name = name; });
        p.bodies[extrude].name = name;
    });
    // The ellipsis shows that the chip did cut the name, without which the comparison of the
    // fields below would prove little.
    ASSERT_TRUE(waitFor([&] { return chips().size() == 3 && chips()[1]->text().endsWith(QChar(0x2026)); }));
    QTest::mouseClick(chips()[1], Qt::LeftButton);
    QLineEdit* field = named<QLineEdit>("Name");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QString::fromStdString(name));
    auto* body = window->findChild<QWidget*>(QStringLiteral("BodyRow"));
    ASSERT_TRUE(body);
    QLineEdit* bodyField = body->findChild<QLineEdit*>();
    EXPECT_EQ(bodyField->text(), QString::fromStdString(name));
    // The step's name and the body's are separate values, so each field is edited and each stored
    // name checked.
    for (QLineEdit* edited : {field, bodyField}) {
        QTest::mouseClick(edited, Qt::LeftButton);
        QTest::keyClick(edited, Qt::Key_End);
        QTest::keyClicks(edited, QStringLiteral(" 2"));
        QTest::keyClick(edited, Qt::Key_Return);
    }
    screenshot(window.get(), "name-edited-whole");
    EXPECT_EQ(document().features[1].name, name + " 2");
    EXPECT_EQ(document().bodies.at(extrude).name, name + " 2");
}

// A box and a gear system after the common steps.
struct InspectorWindow : WindowFixture {
    void SetUp() override {
        using Kind = TolvaCore::Primitive::Kind;
        // The box becomes step 3 and the gear system step 4. They have to be in `more` before the
        // common SetUp runs, which appends them and opens the window; GoogleTest calls only this
        // override, so the common one is called by hand.
        more = {TolvaCore::Primitive{
                    Kind{Kind::Box{{10, 20, 30}}}, TolvaCore::PlaneRef::standard(StandardPlane::xy), {40, 0}},
                TolvaCore::GearSystem{}};
        WindowFixture::SetUp();
    }
    // Looked up at each call, so a check after an edit or an undo sees the step as it then is.
    // at() throws for an index past the end.
    const TolvaCore::FeatureOperation& step(size_t index) { return document().features.at(index).operation; }
};

TEST_F(InspectorWindow, ABoxWidthTypedInTheInspectorIsOneUndoStep) {
    using Kind = TolvaCore::Primitive::Kind;
    QTest::mouseClick(chips()[3], Qt::LeftButton);
    QLineEdit* width = named<QLineEdit>("Width");
    ASSERT_TRUE(width);
    const int before = window->undoStack().count();
    enter(width, "25");
    // A function rather than a value, because the size is read again after each edit and after the
    // undos.
    const auto box = [&] { return std::get<Kind::Box>(step(3).get<TolvaCore::Primitive>().kind.value).size; };
    EXPECT_EQ(box(), (TolvaKernel::Vec3{25, 20, 30}));
    EXPECT_EQ(window->undoStack().count(), before + 1);
    // A size of zero is not stored: the depth becomes 0.01, and the width and height keep their
    // values.
    enter(named<QLineEdit>("Depth"), "0");
    EXPECT_EQ(box(), (TolvaKernel::Vec3{25, 0.01, 30}));
    screenshot(window->findChild<QWidget*>(QStringLiteral("Inspector")), "inspector-box");
    // One undo for the depth, one for the width.
    window->undoStack().undo();
    window->undoStack().undo();
    EXPECT_EQ(box(), (TolvaKernel::Vec3{10, 20, 30}));
}

TEST_F(InspectorWindow, TheExtrudeFlipsInPlaceAndTheGearSystemShowsItsSummary) {
    QTest::mouseClick(chips()[1], Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>("Flip Direction"), Qt::LeftButton);
    // The direction is the sign of the distance: 10 becomes -10.
    EXPECT_EQ(step(1).get<TolvaCore::Extrude>().distance, -10);
    screenshot(window->findChild<QWidget*>(QStringLiteral("Inspector")), "inspector-extrude");
    QTest::mouseClick(chips()[4], Qt::LeftButton);
    QPushButton* play = named<QPushButton>("Play");
    ASSERT_TRUE(play);
    EXPECT_TRUE(named<QPushButton>("Edit Gear System"));
    screenshot(window->findChild<QWidget*>(QStringLiteral("Inspector")), "inspector-gears");
    QTest::mouseClick(named<QPushButton>("Edit Gear System"), Qt::LeftButton);
    // Fatal because the next line reads through the command.
    ASSERT_TRUE(window->editor().command.get());
    EXPECT_EQ(window->editor().command.get()->kind, Command::Kind::gearSystem);
}

TEST_F(WindowFixture, TheFitPanelOpensFromTheRibbonTakesTheOffsetAndStartsAfreshEachTime) {
    // The tab is switched through the editor, and the ribbon has its Fit button only some time
    // later, hence the wait.
    window->editor().ribbonTab = RibbonTab::analyse;
    ASSERT_TRUE(waitFor([&] { return window->ribbon().button("Fit") != nullptr; }));
    QTest::mouseClick(window->ribbon().button("Fit")->face(), Qt::LeftButton);
    // The panel outlives its closing: the same pointer is used at the end to see it hidden and
    // shown again.
    auto* panel = window->findChild<QWidget*>(QStringLiteral("FitPanel"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible() && named<QLineEdit>("Printer offset"); }));
    EXPECT_EQ(labelNamed("gap:Slide")->text(), "0.2 mm");

    enter(named<QLineEdit>("Printer offset"), "-0.2");
    EXPECT_EQ(document().fitSettings().offset, -0.2);
    // The offset is added to the gap: Slide's 0.2 with -0.2 gives 0 mm. Loose and Print-in-place
    // follow at 0.1 and 0.2 mm.
    ASSERT_TRUE(waitFor([&] { return labelNamed("gap:Slide") && labelNamed("gap:Slide")->text() == "0 mm"; }));
    EXPECT_EQ(labelNamed("gap:Loose")->text(), "0.1 mm");
    EXPECT_EQ(labelNamed("gap:Print-in-place")->text(), "0.2 mm");
    // “inf” reads as a number in many parsers, but an offset has to be finite. The entry is
    // refused and -0.2 stays.
    enter(named<QLineEdit>("Printer offset"), "inf");
    EXPECT_EQ(document().fitSettings().offset, -0.2);

    QTest::mouseClick(named<QToolButton>("From a printed Fit test"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return labelNamed("FitTestResult") != nullptr; }));
    // The proposed offset is the hole's gap less Slide's 0.2 mm, here 0.2 - 0.2 = 0. The project's
    // present offset of -0.2 plays no part in it.
    EXPECT_EQ(labelNamed("FitTestResult")->text(), "Hole 2 has 0.2 mm a side: offset 0 mm");
    auto* hole = named<QComboBox>("Hole");
    // The arrow keys step through a closed menu's choices.
    hole->setFocus();
    ASSERT_TRUE(waitForKeyboard(*hole));
    QTest::keyClick(hole, Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return labelNamed("FitTestResult")->text().startsWith("Hole 1"); }));
    // Hole 1 has the first gap itself, so the proposal becomes -0.5 - 0.2 = -0.7 mm.
    enter(named<QLineEdit>("First gap"), "-0.5");
    ASSERT_TRUE(waitFor([&] { return labelNamed("FitTestResult")->text().endsWith("offset -0.7 mm"); }));
    screenshot(panel, "fit-panel");
    QTest::mouseClick(named<QPushButton>("Set"), Qt::LeftButton);
    // The proposal of -0.7 is shown as computed, but the stored offset stops at -0.5.
    EXPECT_EQ(document().fitSettings().offset, -0.5);

    QTest::mouseClick(named<QToolButton>("Close"), Qt::LeftButton);
    EXPECT_FALSE(window->editor().fitPanelOpen.get());
    ASSERT_TRUE(waitFor([&] { return !panel->isVisible(); }));
    QTest::mouseClick(window->ribbon().button("Fit")->face(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    // Opened again, the panel has its printed-test part folded away. This is checked without
    // waiting, so the old result must be gone by the time the panel is visible.
    EXPECT_FALSE(labelNamed("FitTestResult"));
}

} // namespace
} // namespace Quarvel
