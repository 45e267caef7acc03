// What floats over the 3D view, driven by real mouse and key events in a shown window: the view
// cube in the top-right corner, the sketch's heads-up row beside a line being drawn and the value
// box of an open extrude. The pictures are kept for a look in the temporary folder.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/commands/CanvasFields.h"
#include "app/commands/CommandStarts.h"
#include "app/shell/CanvasInputs.h"
#include "app/shell/ValueBox.h"
#include "app/shell/ViewCube.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Viewport.h"
#include "app/shell/tests/WindowFixtures.h"
#include "app/viewport/CanvasLayout.h"
#include "core/sketch/Sketch.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using namespace WindowFixtures;
using TolvaKernel::Vec2;

// A shown window on `project`, regenerated; `drawn` is false where no OpenGL 3.3 view can be made.
struct ShownWindow {
    QtSettings settings;
    ShellServices services{settings};
    std::unique_ptr<ProjectWindow> window;
    explicit ShownWindow(TolvaCore::Project project = {}) {
        window = std::make_unique<ProjectWindow>(std::move(project), std::nullopt, services);
        window->show();
        window->activateWindow();
        waitFor([&] { return QTest::qWaitForWindowActive(window.get(), 50) && !editor().regenerating.get(); });
    }
    Editor& editor() { return window->editor(); }
    Viewport& view() { return window->viewport(); }
    bool drawn() { return view().renderer() != nullptr; }
    void save(QWidget& what, const std::string& name) {
        static const fs::path folder = freshFolder("overlays");
        QApplication::processEvents(); // the boxes follow the editor after each event
        what.grab().save(QString::fromStdString((folder / name).string()));
    }
};

TEST(ViewCube, SitsTopRightAndTurnsTheViewWhenClicked) {
    ShownWindow w;
    if (!w.drawn()) GTEST_SKIP() << "no OpenGL 3.3 here";
    ViewCube& cube = *w.view().viewCube();
    EXPECT_TRUE(cube.isVisible());
    EXPECT_EQ(cube.geometry().right(), w.view().width() - 1 - ViewCube::margin);
    EXPECT_EQ(cube.y(), ViewCube::margin);
    for (QToolButton* b : {cube.homeButton(), cube.fitButton(), cube.projectionButton()}) {
        EXPECT_TRUE(b->isVisible());
        EXPECT_FALSE(b->icon().isNull());
    }
    EXPECT_EQ(cube.projectionButton()->toolTip(), "Perspective (click for orthographic)");
    w.save(*w.window, "cube-window.png");
    w.save(cube, "cube.png");

    // The middle of FRONT as the default camera sees it.
    const ViewCubeModel model{w.editor().camera->rotation, ViewCube::cubeSize};
    const auto front = model.projectedFace(ViewCubeModel::faceTable()[0]);
    ASSERT_TRUE(front);
    const Vec2 middle = (front->outline[0] + front->outline[2]) * 0.5;
    QTest::mouseClick(&cube, Qt::LeftButton, Qt::NoModifier, cube.cubePoint(middle));
    ASSERT_TRUE(waitFor([&] { return w.editor().camera->rotation == Camera::rotationLookingFrom({0, -1, 0}); }));

    QTest::mouseClick(cube.projectionButton(), Qt::LeftButton);
    EXPECT_TRUE(w.editor().camera->orthographic); // at once, without a camera move
    EXPECT_EQ(cube.projectionButton()->toolTip(), "Orthographic (click for perspective)");
    w.save(cube, "cube-front-orthographic.png");

    // A drag on the cube orbits.
    const Camera before = w.editor().camera;
    const QPoint start = cube.cubePoint({56, 56});
    QTest::mousePress(&cube, Qt::LeftButton, Qt::NoModifier, start);
    for (int dx = 2; dx <= 20; dx += 2) QTest::mouseMove(&cube, start + QPoint(dx, 0));
    QTest::mouseRelease(&cube, Qt::LeftButton, Qt::NoModifier, start + QPoint(20, 0));
    EXPECT_NE(w.editor().camera->rotation, before.rotation);
}

TEST(SketchHUD, TypingLocksTheLengthAndReturnPlacesThePoint) {
    TolvaCore::Project project;
    const UUID sketch = project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                                         TolvaCore::Sketch::rectangle({-30, -20}, {-5, 0})});
    ShownWindow w(project);
    if (!w.drawn()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();
    editor.enterSketch(sketch);
    editor.selectTool(SketchTool::line);
    // Sketch mode turns the camera to look at the plane.
    ASSERT_TRUE(waitFor([&] { return editor.camera->rotation == Quat::identity(); }));
    Viewport& view = w.view();
    const QPoint first(view.width() / 2 - 200, view.height() / 2 + 40);
    QTest::mouseMove(&view, first);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, first);
    ASSERT_EQ(editor.draft->size(), 1u);
    QTest::mouseMove(&view, first + QPoint(150, -60));
    SketchHUDView& hud = *view.canvasInputs()->hud();
    const std::optional<Vec2> anchor = hudAnchor(editor);
    ASSERT_TRUE(anchor);
    const Vec2 centre = hudRowCentre(*anchor, 2);
    // Centred 148 points right of the cursor and 34 below it, once it has followed the pointer.
    EXPECT_TRUE(waitFor([&] {
        const QPointF at = QRectF(hud.geometry()).center();
        return hud.isVisible() && std::abs(at.x() - centre.x) <= 1 && std::abs(at.y() - centre.y) <= 1;
    }));
    ASSERT_EQ(hud.boxes().size(), 2u); // length and angle
    w.save(*w.window, "sketch-line.png");
    w.save(view, "sketch-hud.png");

    QTest::keyClick(&view, Qt::Key_4);
    ASSERT_TRUE(waitFor([&] { return hud.boxes()[0]->field()->hasFocus(); }));
    EXPECT_EQ(hud.boxes()[0]->field()->text(), "4");
    EXPECT_EQ(editor.hudLocks.get(), (SketchHUD::Locks{{HUDField::length, 4}}));
    QTest::keyClick(hud.boxes()[0]->field(), Qt::Key_0);
    EXPECT_EQ(editor.hudLocks.get(), (SketchHUD::Locks{{HUDField::length, 40}}));
    w.save(view, "sketch-hud-typed.png");
    QTest::keyClick(hud.boxes()[0]->field(), Qt::Key_Return);
    EXPECT_TRUE(editor.hudLocks->empty());
    ASSERT_EQ(editor.editingSketch()->entities.size(), 5u); // the rectangle and the new line
    const auto& placed =
        editor.editingSketch()->entities.back().geometry.get<TolvaCore::SketchEntity::Geometry::Line>();
    EXPECT_NEAR(TolvaKernel::length(placed.b - placed.a), 40, 1e-9);

    // Escape in a box backs out of the line being drawn.
    QTest::keyClick(&view, Qt::Key_5);
    ASSERT_TRUE(waitFor([&] { return hud.boxes()[0]->field()->hasFocus(); }));
    QTest::keyClick(hud.boxes()[0]->field(), Qt::Key_Escape);
    EXPECT_TRUE(editor.draft->empty());
    EXPECT_TRUE(waitFor([&] { return !hud.isVisible(); }));
}

TEST(CanvasInputs, AnExtrudeShowsItsArrowAndAValueBoxThatTakesArithmetic) {
    TolvaCore::Project project;
    project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                     TolvaCore::Sketch::rectangle({-15, -10}, {15, 10})});
    ShownWindow w(project);
    if (!w.drawn()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();
    beginExtrude(editor);
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get(); }));
    const auto distance = [&] { return editor.command->value().draft->operation.get<TolvaCore::Extrude>().distance; };
    const double start = distance();
    CanvasInputs& canvas = *w.view().canvasInputs();
    ValueBox* box = nullptr;
    // Centred on the label's place, once the view has settled (the inspector goes while a command is open).
    const auto placed = [&] {
        box = canvas.box(ValueKey::extrudeDistance);
        const std::optional<ViewRect> frame = placedCanvasField(editor, canvasFields(editor).at(0));
        if (!box || !box->isVisible() || !frame) return false;
        const QPointF middle = QRectF(box->geometry()).center();
        return std::abs(middle.x() - (frame->left() + 78)) <= 1 && std::abs(middle.y() - (frame->top() + 15)) <= 1;
    };
    ASSERT_TRUE(waitFor(placed));
    EXPECT_EQ(box->size(), QSize(156, 30));
    w.save(*w.window, "extrude.png");

    // Text that is no number changes nothing and the box shows the value again.
    QTest::mouseClick(box->field(), Qt::LeftButton);
    box->field()->selectAll();
    QTest::keyClicks(box->field(), "abc");
    QTest::keyClick(box->field(), Qt::Key_Return);
    EXPECT_EQ(distance(), start);
    EXPECT_FALSE(box->isEditing());
    box->field()->selectAll();
    QTest::keyClicks(box->field(), "2*7,5");
    w.save(w.view(), "extrude-typing.png");
    QTest::keyClick(box->field(), Qt::Key_Return);
    EXPECT_EQ(distance(), 15);
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get(); }));
    w.save(*w.window, "extrude-typed.png");

    // Looking away from the label's anchor: the box goes.
    Camera away = editor.camera;
    away.target = {0, 0, 500};
    away.distance = 10;
    away.rotation = Camera::rotationLookingFrom({0, 0, -1});
    editor.camera = away;
    EXPECT_TRUE(waitFor([&] { return canvas.box(ValueKey::extrudeDistance) == nullptr; }));
}

} // namespace
} // namespace Quarvel
