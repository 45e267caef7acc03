// The command panel as the user meets it: real key presses and clicks on its widgets, the rows
// updated in place, and grabbed pictures checked by their pixels. The pictures are kept in the
// temporary folder for a look.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands/TypedValues.h"
#include "app/panelviews/CommandPanel.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Viewport.h"
#include "app/shell/tests/WindowFixtures.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
namespace fs = std::filesystem;

using namespace WindowFixtures;

// The pictures of all cases, kept for a look.
const fs::path& screens() {
    // Static, so the folder is made on the first call and shared by the later ones.
    static const fs::path dir = freshFolder("command-panel");
    return dir;
}

// A panel over a stand-in viewport, shown in an active window so that fields take the focus.
struct PanelWindow {
    QWidget viewport;
    // Never deleted here: the panel is created with the viewport as its parent argument, and a Qt
    // parent deletes its children.
    CommandPanel* panel;

    PanelWindow(std::shared_ptr<Editor> editor, const CommandLayer& commands) {
        // The cases below count on this size: the panel's right edge and its lowest allowed bottom
        // are both worked out from 900.
        viewport.resize(900, 900);
        panel = new CommandPanel(std::move(editor), commands, &viewport);
        viewport.show();
        // EXPECT and not ASSERT, because a failing ASSERT returns from the function, which does
        // not compile in a constructor.
        EXPECT_TRUE(waitUntilActive(viewport));
        settle();
    }
    static void settle() {
        // processEvents need not deliver deferred deletes, so they are sent by hand; a null
        // receiver means those of all objects. Without this, widgets the panel has given up
        // through deleteLater could still be found by the next lookup.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Finds a control by the name a screen reader would say. The result is null when the control
    // is missing and also when it is hidden, so EXPECT_FALSE on it covers both. Look a control up
    // again after its row may have been rebuilt, as the old pointer may be gone.
    template <class Control>
    Control* control(const QString& name) const {
        for (Control* c : panel->findChildren<Control*>())
            if (c->accessibleName() == name && c->isVisible()) return c;
        return nullptr;
    }
    // Row keys such as "value:Layer" are the object names of the row widgets. Unlike control(),
    // this also finds hidden rows, so a null result means that the row does not exist at all.
    QWidget* row(const QString& key) const { return panel->findChild<QWidget*>(key); }
    QImage grab(const std::string& file) const {
        // The picture is saved before any check runs on it, so a failing case leaves its picture
        // behind.
        const QImage image = panel->grab().toImage();
        image.save(QString::fromStdString((screens() / file).string()));
        return image;
    }
    // Types into a field, then lets the panel rebuild.
    void type(QLineEdit& field, const QString& text, Qt::Key finish = Qt::Key_Return) const {
        typeInto(field, text, finish);
        settle();
    }
};

// A pill's colour at its opacity over the panel's background.
QColor blended(const QColor& color, const QColor& over, double alpha) {
    // Each channel is weighted by the opacity and rounded to the nearest step: 255 at 46/255 over
    // 240 gives 46 + 196.7, so 243.
    const auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(color.red(), over.red()), mix(color.green(), over.green()), mix(color.blue(), over.blue()));
}

TEST(CommandPanel, ShowsOnlyWhileACommandIsOpenAtItsPlaceOverTheView) {
    Harness h;
    auto editor = h.make();
    PanelWindow w(editor, h.commands);
    EXPECT_FALSE(w.panel->isVisible());
    // The command is set after the panel exists, so the panel has to notice the change by itself;
    // settle() gives it the time to do so.
    editor->command = commandOf(Kind::shell, Shell{});
    w.settle();
    ASSERT_TRUE(w.panel->isVisible());
    EXPECT_EQ(w.panel->width(), 300);
    // QRect::right() is left + width - 1. With a width of 300 and a margin of 12 in a view of 900,
    // the panel starts at 588 and right() is 887.
    EXPECT_EQ(w.panel->geometry().right(), 900 - 12 - 1);
    EXPECT_EQ(w.panel->y(), 186);
    editor->command = std::nullopt;
    w.settle();
    EXPECT_FALSE(w.panel->isVisible());
}

TEST(CommandPanel, RowsScrollOnlyWhenTheViewIsTooShortForThem) {
    Harness h;
    auto editor = h.make();
    Hole hole;
    // A counterbore with a bridge layer brings extra rows, enough to overflow a view 500 high but
    // not one 900 high.
    hole.kind = Hole::Kind::counterbore;
    hole.bridgeLayer = 0.2;
    editor->command = commandOf(Kind::hole, hole);
    PanelWindow w(editor, h.commands);
    const auto scrollBar = [&] { return w.panel->findChild<QScrollArea*>()->verticalScrollBar()->isVisible(); };
    EXPECT_FALSE(scrollBar());
    EXPECT_LE(w.panel->geometry().bottom(), 900 - 12);
    // Only the viewport is resized; the panel has to follow and shorten itself.
    w.viewport.resize(900, 500);
    w.settle();
    EXPECT_TRUE(scrollBar());
    EXPECT_LE(w.panel->geometry().bottom(), 500 - 12);
    w.grab("scrolling.png");
}

TEST(CommandPanel, AFailingDraftShowsARedBannerAndOkIsOff) {
    Harness h;
    // With the command ready, a disabled OK below can come only from the failed status.
    h.commands.ready = true;
    auto editor = h.make();
    editor->command = commandOf(Kind::shell, Shell{UUID::random(), {2}});
    // The status is filed under the draft's id, so the command must be set before this. Both are
    // in place before the panel is built, which tests the banner in the first layout; the later
    // failure tests it in a panel already shown.
    editor->result.modify([&](RegenResult& r) {
        r.status[editor->command.get()->draft->id] = FeatureStatus::failed("The wall is thicker than the body.");
    });
    PanelWindow w(editor, h.commands);
    const QImage image = w.grab("failing-draft.png");
    // The same red and tolerance must give no pixel at all once the failure is cleared, so nothing
    // else in this panel may be drawn near this red.
    EXPECT_GT(pixelsNear(image, QColor(255, 59, 48), 40), 40);
    QPushButton* ok = w.control<QPushButton>("OK");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->isEnabled());

    editor->result.modify([&](RegenResult& r) { r.status.clear(); });
    w.settle();
    // This is the button found before the update. The panel has to change it in place, since
    // replacing it would leave this pointer dangling.
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(pixelsNear(w.grab("fixed-draft.png"), QColor(255, 59, 48), 40), 0);

    // A failure that comes while the panel is shown gets room of its own between the rows and
    // the buttons, not drawn over the last row.
    editor->result.modify([&](RegenResult& r) {
        r.status[editor->command.get()->draft->id] = FeatureStatus::failed("The faces cannot move that far.");
    });
    w.settle();
    w.grab("failing-again.png");
    // The banner carries its sentence as its accessible name, so this finds the new failure and
    // not the one cleared above.
    QWidget* banner = w.control<QWidget>("The faces cannot move that far.");
    ASSERT_TRUE(banner);
    // A widget's own geometry is relative to its parent. Mapping the banner's corner to the panel
    // puts it in the coordinates it is compared in below.
    const QRect shown(banner->mapTo(w.panel, QPoint()), banner->size());
    const QWidget* rows = w.panel->findChild<QScrollArea*>();
    EXPECT_GE(shown.top(), rows->geometry().bottom()) << "over the rows";
    EXPECT_LE(shown.bottom(), ok->geometry().top()) << "over the buttons";
}

TEST(CommandPanel, PicksShowOrangeUntilPickedAndAccentOnceTheyAre) {
    Harness h;
    auto editor = h.make();
    // Two bodies and no plane: one input is picked and one is still open, so a single picture
    // holds both colours.
    editor->command = commandOf(Kind::mirror, Mirror{{UUID::random(), UUID::random()}});
    PanelWindow w(editor, h.commands);
    const QImage image = w.grab("pills.png");
    // The background is sampled near the top edge, where the panel is expected to be bare, instead
    // of being written down here. The check then holds for light and dark palettes alike.
    const QColor background = image.pixelColor(image.width() / 2, 4);
    const QColor accent = w.panel->palette().color(QPalette::Highlight);
    // The pills are tints and not full colours. At 46/255, about 0.18, orange over white comes out
    // as (255, 236, 209), so a search for the pure orange would miss it.
    EXPECT_GT(pixelsNear(image, blended(QColor(255, 149, 0), background, 46 / 255.0), 6), 100);
    EXPECT_GT(pixelsNear(image, blended(accent, background, 46 / 255.0), 6), 100);
    // The picked bodies can be cleared; the missing plane cannot.
    EXPECT_TRUE(w.control<QToolButton>("Clear Bodies"));
    EXPECT_FALSE(w.control<QToolButton>("Clear Plane"));
}

TEST(CommandPanel, ACounterboresRowsAndEveryControlHaveNames) {
    Harness h;
    auto editor = h.make();
    Hole hole = Hole::make(PlaneRef::standard(StandardPlane::xy), {{0, 0}, {8, 0}});
    hole.kind = Hole::Kind::counterbore;
    hole.fit = Fit::slide;
    hole.bridgeLayer = 0.2;
    Command command = commandOf(Kind::hole, hole);
    // The active field belongs to the command, so it is set before the command is handed to the
    // editor and the first layout already shows the frame.
    command.activeField = Field::points;
    editor->command = command;
    PanelWindow w(editor, h.commands);
    const QImage image = w.grab("counterbore.png");
    // The active input is framed in the accent colour.
    EXPECT_GT(pixelsNear(image, w.panel->palette().color(QPalette::Highlight), 40), 200);
    for (const char* key : {"value:Bore Ø", "value:Bore depth", "toggle:Bridge layer", "value:Layer", "note:fit"})
        EXPECT_TRUE(w.row(key) && w.row(key)->isVisible()) << key;
    // row() finds hidden rows too, so this asks that the row was never built for a counterbore.
    EXPECT_FALSE(w.row("value:Sink angle"));
    // The rows' text was drawn: many dark pixels.
    EXPECT_GT(pixelsNear(image, QColor(30, 30, 30), 30), 800);

    // Walks all the widgets, so a control added to one of these rows later is checked without a
    // change here. QAbstractButton covers push buttons, tool buttons and check boxes.
    for (QWidget* c : w.panel->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c);
        if (control && c->isVisible()) {
            // There is no name to print when this fails, so the message gives the widget's class.
            EXPECT_FALSE(c->accessibleName().isEmpty()) << c->metaObject()->className();
        }
    }
    QCheckBox* bridge = w.control<QCheckBox>("Bridge layer");
    ASSERT_TRUE(bridge);
    EXPECT_FALSE(bridge->toolTip().isEmpty());
}

TEST(CommandPanel, AFieldKeepsWhatIsTypedWhileADragChangesTheValue) {
    Harness h;
    auto editor = h.make();
    editor->command = commandOf(Kind::offsetFaces, OffsetFaces{UUID::random(), {1}, 12.345});
    PanelWindow w(editor, h.commands);
    QLineEdit* field = w.control<QLineEdit>("Distance");
    ASSERT_TRUE(field);
    // The field shows two decimals while the draft keeps 12.345. Text and value differ on purpose:
    // a field that wrote its text back on leaving would change the value.
    EXPECT_EQ(field->text(), "12.35");

    // Into the field and out again without typing: nothing is written.
    const int* writes = countAnnouncements(editor->command);
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForKeyboard(*field));
    QPushButton* flip = w.control<QPushButton>("Flip");
    // Moving the focus to another control makes the field lose it, which is one of the ways a
    // typed value is committed.
    flip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitForKeyboard(*flip));
    w.settle();
    EXPECT_EQ(*writes, 0);
    // Writing the rounded text back would show up twice: in the count of announcements and as
    // 12.35 here.
    EXPECT_EQ(draftRecord<OffsetFaces>(editor).distance, 12.345);

    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForKeyboard(*field));
    // Selecting all first makes the 4 replace the text instead of being added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "4");
    setValue(*editor, 11, ValueKey::faceOffset); // a drag of the arrow
    w.settle();
    EXPECT_EQ(field->text(), "4");
    // Return commits the field and nothing else: the command stays open.
    QTest::keyClick(field, Qt::Key_Return);
    w.settle();
    // The typed 4 wins over the 11 that the drag wrote in the meantime.
    EXPECT_EQ(draftRecord<OffsetFaces>(editor).distance, 4);
    EXPECT_EQ(h.commands.commits, 0);
    ASSERT_TRUE(editor->command.get());

    // Text typed for one command does not reach the next one, even in a field of the same name.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "7");
    // The 7 is still uncommitted when the next command arrives. It must not be written to the new
    // draft, which has a Distance of its own.
    editor->command = commandOf(Kind::offsetFaces, OffsetFaces{UUID::random(), {1}, 2});
    w.settle();
    EXPECT_EQ(draftRecord<OffsetFaces>(editor).distance, 2);
    // The new command may have brought a new field, so the old pointer is not used again.
    field = w.control<QLineEdit>("Distance");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "2");

    // Text that is no number is put back.
    w.type(*field, "1.2.3", Qt::Key_Tab);
    EXPECT_EQ(field->text(), "2");
    EXPECT_EQ(draftRecord<OffsetFaces>(editor).distance, 2);
}

TEST(CommandPanel, ReturnAndEscapeActOnTheCommandWhileThePanelHasTheFocus) {
    Harness h;
    auto editor = h.make();
    editor->command = commandOf(Kind::mirror, Mirror{{UUID::random()}, PlaneRef::standard(StandardPlane::xy)});
    PanelWindow w(editor, h.commands);
    QCheckBox* join = w.control<QCheckBox>("Join to the original");
    ASSERT_TRUE(join);
    // The focus goes to a check box and not to a text field, because Return in a field commits the
    // field's text and leaves the command alone.
    join->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitForKeyboard(*join));
    QTest::keyClick(join, Qt::Key_Return);
    w.settle();
    EXPECT_EQ(h.commands.commits, 0) << "OK is off until the command is ready";
    h.commands.ready = true;
    // Setting ready does not tell the panel anything. This modify changes nothing but announces
    // the command again, so the panel works out OK anew before the next Return.
    editor->command.modify([](std::optional<Command>&) {});
    w.settle();
    QTest::keyClick(join, Qt::Key_Return);
    w.settle();
    EXPECT_EQ(h.commands.commits, 1);
    QTest::keyClick(join, Qt::Key_Escape);
    w.settle();
    EXPECT_EQ(h.commands.cancels, 1);
}

TEST(CommandPanel, UseAChamferInsteadRebuildsTheRowsUnderTheClick) {
    Harness h;
    auto editor = h.make();
    editor->command = commandOf(Kind::fillet, FeatureOperation::fillet({UUID::random(), {1, 2}, 5}));
    // The finding is put straight into the result under the draft's id; it is what makes the panel
    // offer the chamfer.
    editor->result.modify([&](RegenResult& r) {
        r.bedFillets[editor->command.get()->draft->id] = PrintAware::BedFillet{UUID::random(), {1, 2}, true, 5};
    });
    PanelWindow w(editor, h.commands);
    w.grab("bed-fillet.png");
    QPushButton* instead = w.control<QPushButton>("Use a Chamfer Instead");
    ASSERT_TRUE(instead);
    QTest::mouseClick(instead, Qt::LeftButton);
    // The click removes the row that holds the clicked button, so the pointer to it must not be
    // used after this.
    w.settle();
    EXPECT_EQ(editor->command.get()->kind, Kind::chamfer);
    EXPECT_TRUE(w.control<QPushButton>("Edges on the Bed"));
    EXPECT_TRUE(w.control<QLineEdit>("Distance"));
    EXPECT_FALSE(w.control<QLineEdit>("Radius"));
}

TEST(CommandPanel, PickersAndSegmentsWriteTheDraft) {
    Harness h;
    auto editor = h.make();
    editor->command = commandOf(Kind::pattern, BodyPattern{});
    PanelWindow w(editor, h.commands);
    QToolButton* z = w.control<QToolButton>("Direction 2 Z");
    ASSERT_TRUE(z);
    QTest::mouseClick(z, Qt::LeftButton);
    w.settle();
    // The direction is stored as the index of the axis: Z is 2.
    EXPECT_EQ(draftRecord<BodyPattern>(editor).direction2, 2);
    EXPECT_TRUE(w.control<QToolButton>("Direction 2 Z")->isChecked());

    // The pattern is replaced without being closed first, so the same panel has to swap all its
    // rows.
    editor->command = commandOf(Kind::hole, Hole{});
    w.settle();
    QComboBox* type = w.control<QComboBox>("Type");
    ASSERT_TRUE(type);
    type->setFocus();
    ASSERT_TRUE(waitForKeyboard(*type));
    // Down on the closed box picks the next entry at once: counterbore follows the kind a fresh
    // Hole starts with.
    QTest::keyClick(type, Qt::Key_Down);
    w.settle();
    EXPECT_EQ(draftRecord<Hole>(editor).kind, Hole::Kind::counterbore);
    EXPECT_TRUE(w.row("value:Bore Ø"));
}

// The whole road in the real window: E for an extrude of a sketched rectangle, 5 typed into its
// distance, Return, OK; the timeline gains the step.
TEST(CommandPanel, AnExtrudeTypedInThePanelBecomesATimelineStep) {
    // Settings, services and project are declared before the window and so outlive it.
    QtSettings settings;
    ShellServices services{settings};
    Project project;
    const UUID sketch =
        project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({-10, -5}, {10, 5})));
    ProjectWindow window(project, std::nullopt, services);
    window.show();
    Editor& editor = window.editor();
    // Being idle does not prove that the sketch has been worked out; the regions in the result do.
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get() && editor.result->sketchRegions.contains(sketch); }));
    editor.selectedFeature = sketch;
    // The ribbon's key starts the extrude.
    window.viewport().setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitForKeyboard(window.viewport()));
    QTest::keyClick(&window.viewport(), Qt::Key_E);
    auto* panel = window.viewport().findChild<CommandPanel*>();
    ASSERT_TRUE(panel);
    // The panel can be found while it is still hidden, so its visibility is waited for separately.
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));

    QLineEdit* distance = nullptr;
    for (QLineEdit* field : panel->findChildren<QLineEdit*>())
        if (field->accessibleName() == "Distance") distance = field;
    ASSERT_TRUE(distance);
    QTest::mouseClick(distance, Qt::LeftButton);
    distance->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForKeyboard(*distance));
    QTest::keyClick(distance, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(distance, "5");
    QTest::keyClick(distance, Qt::Key_Return);
    // OK goes on only when the new distance has been regenerated. The model is tested before it is
    // read, as it can be null.
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get() && panel->model() && panel->model()->okEnabled; }));
    EXPECT_EQ(editor.command.get()->draft->operation.get<Extrude>().distance, 5);
    panel->grab().save(QString::fromStdString((screens() / "extrude.png").string()));
    window.grab().save(QString::fromStdString((screens() / "extrude-window.png").string()));

    QPushButton* ok = nullptr;
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->accessibleName() == "OK") ok = button;
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !editor.command.get() && !editor.regenerating.get(); }));
    // ASSERT, because the next line reads entry 1: the sketch is entry 0 and the extrude must be
    // the only step added.
    ASSERT_EQ(window.document().features.size(), 2u);
    EXPECT_EQ(window.document().features[1].operation.get<Extrude>().distance, 5);
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
} // namespace Quarvel
