// The gear-system and flow-lines tools in a real window: started from the ribbon, a driven gear
// swung with the mouse in the view, the train spun, the flow lines stood on a face by a click.
// The pictures are kept in the temporary folder for a look.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandPick.h"
#include "app/features/GearCommand.h"
#include "app/features/GearSpin.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonButton.h"
#include "app/shell/Viewport.h"
#include "app/shell/tests/PanelWindow.h"
#include "core/document/Primitive.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using namespace WindowFixtures;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

// Runs a real ProjectWindow over a given project and drives it with clicks and hand-made mouse
// events. Members are built in declaration order, since services needs settings and window needs
// services, and they are destroyed in reverse, so the window goes before what it was built on.
struct ToolWindow : StartUpHooks {
    QtSettings settings;
    ShellServices services{settings};
    std::unique_ptr<ProjectWindow> window;
    // The window is shown before settled(), which waits for it to become active. A constructor
    // cannot return that result, so tests that depend on it ask settled() again.
    explicit ToolWindow(TolvaCore::Project project = {}) {
        window = std::make_unique<ProjectWindow>(std::move(project), std::nullopt, services);
        window->resize(1300, 850);
        window->show();
        settled();
    }
    Editor& editor() { return window->editor(); }
    Viewport& view() { return window->viewport(); }
    // Waits for any regeneration to end, and only if that succeeded for the window to become
    // active. False means one of the two waits failed.
    bool settled() {
        return waitFor([&] { return !editor().regenerating.get(); }) && waitUntilActive(*window);
    }
    // The tab is switched and the events processed before the button is looked up, so the ribbon
    // can follow. A missing button fails the test but only leaves this method, so callers check
    // editor.command themselves afterwards.
    void click(const QString& tool) {
        editor().ribbonTab = RibbonTab::generate;
        QApplication::processEvents();
        RibbonButton* button = window->ribbon().button(tool);
        ASSERT_TRUE(button) << tool.toStdString();
        QTest::mouseClick(button->face(), Qt::LeftButton);
        settled();
    }
    // Changes a copy of the camera and writes it back whole, so the view gets target, distance and
    // rotation in one step. The identity rotation looks straight down on the xy plane.
    void lookDown(Vec3 target, double distance) {
        Camera top = editor().camera.get();
        top.target = target;
        top.distance = distance;
        top.rotation = Quat::identity();
        editor().camera = top;
        QApplication::processEvents();
    }
    // Turns a point of the model into the nearest whole pixel of the view. The projection is read
    // without a check, so p must be a point the present camera can project.
    QPoint point(Vec3 p) {
        const auto v = editor().camera->project(p, editor().viewSize.get());
        return QPointF(v->x, v->y).toPoint();
    }
    // sendEvent delivers at once, so the editor's state can be checked on return. As is usual in
    // Qt, buttons holds what is still down after the event: the left one for press and move, none
    // for a release.
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view().mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view(), &event);
    }
    void save(const std::string& name) {
        // Being static, the folder is made once, at the first picture, and shared by the tests of
        // this run. Picture names must therefore differ between tests.
        static const fs::path folder = freshFolder("gears");
        QApplication::processEvents();
        window->grab().save(QString::fromStdString((folder / name).string()));
    }
};

TEST(GearWindow, TheRibbonStartsAGearSystemWhoseDrivenGearTheMouseSwingsAndWhichSpins) {
    ToolWindow w;
    if (!w.view().renderer()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();
    w.click("Gears");
    ASSERT_TRUE(editor.command.get());
    ASSERT_EQ(editor.command.get()->kind, Command::Kind::gearSystem);
    EXPECT_EQ(editor.command.get()->draft->name, "Gear System 1");
    ASSERT_TRUE(w.settled());
    const auto layout = gearLayout(editor);
    ASSERT_TRUE(layout);
    // A copy, so the module, layers and width used below stay those from before the swing.
    const TolvaCore::GearSystem system = *draftGearSystem(editor);
    w.lookDown({20, 0, 0}, 260);
    ASSERT_TRUE(w.settled());
    w.save("gears.png");

    // Press beside the bore of the driven gear's top, where no other gear lies over it, and drag it
    // round its driver by 40°.
    int shaft = -1;
    // Stops at the first shaft that has an entry gear, the gear through which another one drives
    // it. With none, shaft stays -1 and the check below ends the test before it is used as an
    // index.
    for (size_t s = 0; s < layout->shafts.size() && shaft < 0; ++s)
        if (layout->entryGear(int(s))) shaft = int(s);
    ASSERT_GE(shaft, 0);
    const auto& gear = layout->gears[size_t(*layout->entryGear(shaft))];
    const Vec2 centre = layout->shafts[size_t(shaft)].position;
    // From the shaft to its entry gear, to the gear driving that one, to the shaft carrying the
    // driver.
    const Vec2 driver =
        layout->shafts[size_t(layout->gears[size_t(*layout->driver(*layout->entryGear(shaft)))].shaft)].position;
    // The root radius of a standard gear, less 1 to stay inside the tooth gaps. With module 2 and
    // 20 teeth this is 2 * (10 - 1.25) - 1 = 16.5.
    const double r = system.module * (gear.teeth / 2.0 - 1.25) - 1;
    const double top = system.layerBottom(gear.layer) + system.width;
    std::optional<QPoint> press;
    // Tries twelve places 30° apart, from k = 0 along x, and keeps the first whose picked face
    // belongs to this shaft. Places covered by another gear are passed over that way.
    for (int k = 0; k < 12 && !press; ++k) {
        const QPoint at =
            w.point(Vec3(centre.x + r * std::cos(k * M_PI / 6), centre.y + r * std::sin(k * M_PI / 6), top));
        // Picks at the rounded pixel, because that is exactly where the press will be sent.
        const auto pick = commandPick(editor, {double(at.x()), double(at.y())});
        if (pick && pick->is<Pick::Face>() &&
            commandHooks().hoveredGearShaft(editor, pick->get<Pick::Face>().body) == shaft)
            press = at;
    }
    ASSERT_TRUE(press);
    // The goal lies on the circle round the driver through the gear's centre, so the distance
    // between the shafts stays the same. With the driver at the origin and the centre at (30, 0),
    // 40° further is about (23.0, 19.3).
    const double before = std::atan2(centre.y - driver.y, centre.x - driver.x);
    const double after = before + 40 * M_PI / 180;
    const double reach = TolvaKernel::distance(centre, driver);
    const QPoint end = w.point(Vec3(driver.x + reach * std::cos(after), driver.y + reach * std::sin(after), top));
    w.send(QEvent::MouseButtonPress, *press, Qt::LeftButton);
    // Multiplying before dividing keeps rounding errors from adding up. Over 100 pixels the moves
    // go to 17, 33, 50, 67, 83 and 100, so the last one lands on end.
    for (int step = 1; step <= 6; ++step) w.send(QEvent::MouseMove, *press + (end - *press) * step / 6, Qt::LeftButton);
    w.send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    EXPECT_FALSE(editor.gearDrag.get());
    EXPECT_EQ(editor.selectedShaft.get(), shaft);
    ASSERT_TRUE(draftGearSystem(editor)->layout);
    const auto angle = gearInputAngle(editor, shaft);
    ASSERT_TRUE(angle);
    // The expected angle is taken to the nearest half degree: 40.3 becomes 80.6, then 81, then
    // 40.5. The tolerance leaves room for mouse positions in whole pixels.
    EXPECT_NEAR(*angle, std::round(after * 180 / M_PI * 2) / 2, 1.5);
    ASSERT_TRUE(w.settled());
    w.save("gear-swung.png");

    // Spinning: the picture changes from frame to frame without a regeneration.
    toggleGearSpin(editor);
    ASSERT_TRUE(editor.gearSpin.get());
    // qWait keeps the event loop running, so the spin can advance; a plain sleep would hold it
    // still.
    QTest::qWait(300);
    const QImage first = w.view().grabFramebuffer();
    QTest::qWait(400);
    const QImage later = w.view().grabFramebuffer();
    EXPECT_NE(first, later);
    EXPECT_FALSE(editor.regenerating.get());
    w.save("gears-spinning.png");
    // The spin shows the command's draft, so cancelling the command has to end it too.
    editor.cancelCommand();
    EXPECT_FALSE(editor.gearSpin.get());
}

// The inspector's spin button of the step shown, by its title; null when it has none.
QPushButton* spinButton(ProjectWindow& window, const QString& title) {
    // Asking for the direct parent's name leaves out buttons with the same title elsewhere in the
    // window.
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == title && b->parent() && b->parent()->objectName() == "FeatureSummary")
            return b;
    return nullptr;
}

TEST(GearWindow, TheInspectorsPlaySpinsTheSelectedGearSystem) {
    ToolWindow w;
    Editor& editor = w.editor();
    w.click("Gears");
    ASSERT_TRUE(w.settled());
    // Committing leaves the new step selected, which is what makes the inspector show its summary
    // and button.
    editor.commitCommand();
    ASSERT_TRUE(w.settled());
    const auto step = editor.selectedFeature.get();
    ASSERT_TRUE(step);
    QPushButton* play = nullptr;
    // The lambda stores the button and returns it as the condition, so play is set once the wait
    // succeeds.
    ASSERT_TRUE(waitFor([&] { return (play = spinButton(*w.window, QStringLiteral("Play"))); }));
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(editor.gearSpin.get());
    EXPECT_EQ(editor.gearSpin.get()->feature, *step);
    EXPECT_FALSE(editor.gearSpin.get()->paused);
    QPushButton* pause = nullptr;
    // Only an EXPECT, so that a missing button still lets the test reach stopGearSpin; hence the
    // check of pause below.
    EXPECT_TRUE(waitFor([&] { return (pause = spinButton(*w.window, QStringLiteral("Pause"))); }));
    w.save("inspector-spinning.png");
    if (pause) {
        QTest::mouseClick(pause, Qt::LeftButton);
        EXPECT_TRUE(editor.gearSpin.get()->paused);
    }
    // Pausing keeps the spin in place with paused set, so it must be ended separately.
    stopGearSpin(editor);
}

TEST(GearWindow, TheRibbonStartsFlowLinesThatAClickStandsOnAFace) {
    TolvaCore::Project project;
    const UUID box = project.append(TolvaCore::Primitive{{TolvaCore::Primitive::Kind::Box{{80, 60, 10}}},
                                                         TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy)});
    ToolWindow w(project);
    if (!w.view().renderer()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();
    w.click("Flow Lines");
    ASSERT_TRUE(editor.command.get());
    ASSERT_EQ(editor.command.get()->kind, Command::Kind::flowLines);
    EXPECT_EQ(editor.command.get()->draft->name, "Lattice Shade 1");
    w.lookDown({0, 0, 0}, 420);
    // The "Stand on" row waits for a click.
    editor.command.modify([](std::optional<Command>& c) { c->activeField = Command::Field::plane; });
    // The height 10 is the box's upper face, and 30 and 20 stay short of 40 and 30, half its
    // sides, so the click lands well inside the face.
    const QPoint corner = w.point({30, 20, 10});
    w.send(QEvent::MouseButtonPress, corner, Qt::LeftButton);
    w.send(QEvent::MouseButtonRelease, corner, Qt::NoButton);
    const auto& lines = editor.command.get()->draft->operation.get<TolvaCore::FlowLines>();
    ASSERT_TRUE(lines.plane.is<TolvaCore::PlaneRef::Face>());
    // One click does three things: it sets the plane to the face, makes its body the target and
    // moves the active field on to the centre.
    EXPECT_EQ(lines.plane.get<TolvaCore::PlaneRef::Face>().body, box);
    EXPECT_EQ(lines.target, box);
    EXPECT_EQ(editor.command.get()->activeField, Command::Field::center);
    ASSERT_TRUE(w.settled());
    Camera side = editor.camera.get();
    side.rotation = Camera::defaultRotation();
    editor.camera = side;
    w.save("flow-lines-on-a-box.png");
}

} // namespace
} // namespace Quarvel
