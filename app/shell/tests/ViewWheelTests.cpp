// The mouse wheel over the 3D view and over the panels floating on it, turned as the window system
// delivers it: to the window at the pointer, from where the widget under the pointer gets it and,
// while none has a use for it, each of its parents in turn.
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include "app/commands/CommandStarts.h"
#include "app/shell/PrintCheckPanel.h"
#include "app/shell/ViewCube.h"
#include "app/shell/ViewOptionsPanel.h"
#include "app/shell/tests/PanelWindow.h"

namespace Quarvel {
namespace {

using namespace WindowFixtures;

// Turns the wheel by `notches`, away from the user where positive, with the pointer at `at` in `over`.
void turnWheel(QWidget& over, QPoint at, int notches) {
    QWidget& window = *over.window();
    const QPointF inWindow = over.mapTo(&window, QPointF(at));
    QWheelEvent wheel(inWindow, window.mapToGlobal(inWindow), {}, {0, notches * 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(window.windowHandle(), &wheel);
}

// Create > Box open in a window of `size`, the print check beside it, the view at rest.
struct BoxWindow : PanelWindow {
    explicit BoxWindow(QSize size) : PanelWindow({}, size) {
        beginPrimitive(editor(), {TolvaCore::Primitive::Kind::Box{{20, 20, 20}}});
        editor().setPrintCheck(true);
        EXPECT_TRUE(waitFor([&] {
            return panel()->isVisible() && view().viewOptions()->isVisible() && !editor().regenerating.get() &&
                   !editor().printChecking.get();
        }));
        QApplication::processEvents();
    }
    ~BoxWindow() { editor().setPrintCheck(false); }
    Viewport& view() { return window.viewport(); }
    QScrollBar& rowsBar() { return *panel()->findChild<QScrollArea*>()->verticalScrollBar(); }
};

TEST(ViewWheel, OverWhatFloatsOnTheViewItLeavesTheCameraAndOverTheViewItZooms) {
    BoxWindow w(QSize(1500, 950));
    Editor& editor = w.editor();
    ASSERT_FALSE(w.rowsBar().isVisible()) << "the rows should stand in the panel";
    QLineEdit* width = w.control<QLineEdit>("Width");
    ASSERT_TRUE(width);
    const QString widthText = width->text();
    const Camera before = editor.camera.get();

    struct Part {
        const char* name;
        QWidget* widget;
    };
    const Part parts[] = {
        {"the command panel's title", w.panel()->findChild<QLabel*>("CommandTitle")},
        {"a value field of the command panel", width},
        {"the command panel's rim", w.panel()},
        {"the print check", w.view().viewOptions()->printCheckPanel()->footnote()},
        {"the view cube", w.view().viewCube()},
    };
    for (const Part& part : parts) {
        ASSERT_TRUE(part.widget && part.widget->isVisible()) << part.name;
        const QPoint at = part.widget == w.panel() ? QPoint(3, w.panel()->height() / 2) : part.widget->rect().center();
        for (const int notches : {1, -1, -3}) turnWheel(*part.widget, at, notches);
        EXPECT_EQ(editor.camera.get(), before) << part.name;
    }
    EXPECT_EQ(width->text(), widthText);

    // Below the middle of the view, clear of the box's value boxes.
    const QPoint bare(w.view().width() / 2, w.view().height() - 30);
    ASSERT_EQ(w.view().childAt(bare), nullptr);
    const double distance = editor.camera->distance;
    turnWheel(w.view(), bare, 1);
    EXPECT_LT(editor.camera->distance, distance);
}

TEST(ViewWheel, ATallPanelScrollsToItsEndAndThereLeavesTheCamera) {
    BoxWindow w(QSize(1500, 620));
    QScrollBar& bar = w.rowsBar();
    ASSERT_TRUE(bar.isVisible()) << "the rows should scroll in a short window";
    const Camera before = w.editor().camera.get();
    // Over the rows' titles, which take no wheel of their own.
    QWidget& rows = *w.panel()->findChild<QScrollArea*>()->viewport();
    const QPoint at(4, rows.height() / 2);
    turnWheel(rows, at, -1);
    EXPECT_GT(bar.value(), 0);
    for (int i = 0; i < 50 && bar.value() < bar.maximum(); ++i) turnWheel(rows, at, -1);
    ASSERT_EQ(bar.value(), bar.maximum());
    turnWheel(rows, at, -3);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(w.editor().camera.get(), before);
    turnWheel(rows, at, 1);
    EXPECT_LT(bar.value(), bar.maximum());
    EXPECT_EQ(w.editor().camera.get(), before);
}

} // namespace
} // namespace Quarvel
