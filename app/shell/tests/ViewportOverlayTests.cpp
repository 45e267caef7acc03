// What floats over the 3D view, driven by real mouse and key events in a shown window: the view
// cube in the top-right corner, the sketch's heads-up row beside a line being drawn, the value
// box of an open extrude, and the view options panel with the print check in the bottom-left
// corner. The pictures are kept for a look in the temporary folder.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/commands/CanvasFields.h"
#include "app/commands/CommandStarts.h"
#include "app/inspector/NumberField.h"
#include "app/shell/FloatingParts.h"
#include "app/shell/InstalledHooks.h"
#include "app/shell/PrintCheckPanel.h"
#include "app/shell/CanvasInputs.h"
#include "app/shell/ValueBox.h"
#include "app/shell/ViewCube.h"
#include "app/shell/ViewOptionsPanel.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Viewport.h"
#include "app/shell/tests/WindowFixtures.h"
#include "app/viewport/CanvasLayout.h"
#include "core/document/Extrude.h"
#include "core/document/Hole.h"
#include "core/document/Primitive.h"
#include "core/sketch/Sketch.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using namespace WindowFixtures;
using TolvaKernel::Vec2;

// A shown window on `project`, regenerated; `drawn` is false where no OpenGL 3.3 view can be made.
struct ShownWindow {
    // The window is built on the services and the services on the settings, so they are declared
    // in that order: members are destroyed in reverse, and the window goes first while what it
    // uses still stands.
    QtSettings settings;
    ShellServices services{settings};
    std::unique_ptr<ProjectWindow> window;
    // Without an argument the window opens on an empty project. The tests read bodies and place
    // clicks as soon as this returns, so it waits for the window to be active and for the first
    // regeneration to end.
    explicit ShownWindow(TolvaCore::Project project = {}) {
        window = std::make_unique<ProjectWindow>(std::move(project), std::nullopt, services);
        window->show();
        waitUntilActive(*window);
        waitFor([&] { return !editor().regenerating.get(); });
    }
    Editor& editor() { return window->editor(); }
    Viewport& view() { return window->viewport(); }
    // Each test that needs the view asks this first and skips itself when there is no renderer, so
    // a machine without the graphics support reports a skip and not a failure.
    bool drawn() { return view().renderer() != nullptr; }
    void save(QWidget& what, const std::string& name) {
        // Made once, on the first picture, and shared by all tests of the run. Picture names
        // therefore have to differ between tests, or a later one overwrites an earlier one.
        static const fs::path folder = freshFolder("overlays");
        QApplication::processEvents(); // the boxes follow the editor after each event
        // The result of saving is dropped: the pictures are for looking at, and no test depends on
        // them.
        what.grab().save(QString::fromStdString((folder / name).string()));
    }
};

TEST(ViewCube, SitsTopRightAndTurnsTheViewWhenClicked) {
    ShownWindow w;
    if (!w.drawn()) GTEST_SKIP() << "no OpenGL 3.3 here";
    ViewCube& cube = *w.view().viewCube();
    EXPECT_TRUE(cube.isVisible());
    // QRect::right() is x + width - 1, the last column inside the rectangle, hence the extra 1. In
    // a view 800 wide with a margin of 10 it would be 789.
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
    // The projection gives no outline for a face that cannot be seen, so the test stops here if
    // the default camera does not show this one.
    const auto front = model.projectedFace(ViewCubeModel::faceTable()[0]);
    ASSERT_TRUE(front);
    // Corners 0 and 2 lie opposite each other in the outline, so half their sum is its middle,
    // well away from the edges and corners of the face.
    const Vec2 middle = (front->outline[0] + front->outline[2]) * 0.5;
    QTest::mouseClick(&cube, Qt::LeftButton, Qt::NoModifier, cube.cubePoint(middle));
    // The camera travels there over several frames. The comparison is exact, so the move has to
    // end on the very rotation and not merely near it.
    ASSERT_TRUE(waitFor([&] { return w.editor().camera->rotation == Camera::rotationLookingFrom({0, -1, 0}); }));

    QTest::mouseClick(cube.projectionButton(), Qt::LeftButton);
    EXPECT_TRUE(w.editor().camera->orthographic); // at once, without a camera move
    EXPECT_EQ(cube.projectionButton()->toolTip(), "Orthographic (click for perspective)");
    w.save(cube, "cube-front-orthographic.png");

    // A drag on the cube orbits.
    const Camera before = w.editor().camera;
    // The press, ten moves of 2 pixels each and the release make a drag of 20 pixels. Only a
    // change of rotation is checked, not its size, so the orbit speed can be tuned without
    // touching this test.
    const QPoint start = cube.cubePoint({56, 56});
    QTest::mousePress(&cube, Qt::LeftButton, Qt::NoModifier, start);
    for (int dx = 2; dx <= 20; dx += 2) QTest::mouseMove(&cube, start + QPoint(dx, 0));
    QTest::mouseRelease(&cube, Qt::LeftButton, Qt::NoModifier, start + QPoint(20, 0));
    EXPECT_NE(w.editor().camera->rotation, before.rotation);
}

TEST(SketchHUD, TypingLocksTheLengthAndReturnPlacesThePoint) {
    TolvaCore::Project project;
    // The rectangle brings four lines into the sketch, which is what the count of five entities
    // further down rests on.
    const UUID sketch = project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                                         TolvaCore::Sketch::rectangle({-30, -20}, {-5, 0})});
    ShownWindow w(project);
    if (!w.drawn()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();
    // The sketch is entered before the tool is picked, and the clicks wait for the camera to stop:
    // a point clicked while it still turns would land elsewhere on the plane.
    editor.enterSketch(sketch);
    editor.selectTool(SketchTool::line);
    // Sketch mode turns the camera to look at the plane.
    ASSERT_TRUE(waitFor([&] { return editor.camera->rotation == Quat::identity(); }));
    Viewport& view = w.view();
    const QPoint first(view.width() / 2 - 200, view.height() / 2 + 40);
    QTest::mouseMove(&view, first);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, first);
    // One click gives the draft its first point only. The line gets its second when the point is
    // placed with Return.
    ASSERT_EQ(editor.draft->size(), 1u);
    // Widget y grows downwards, so this is 150 to the right and 60 up. It gives the line a
    // direction, which the typed length then keeps to.
    QTest::mouseMove(&view, first + QPoint(150, -60));
    SketchHUDView& hud = *view.canvasInputs()->hud();
    const std::optional<Vec2> anchor = hudAnchor(editor);
    ASSERT_TRUE(anchor);
    // The 2 is the number of boxes in the row, checked against the real row below; the centre
    // depends on how wide the row is.
    const Vec2 centre = hudRowCentre(*anchor, 2);
    // Centred 148 points right of the cursor and 34 below it, once it has followed the pointer.
    EXPECT_TRUE(waitFor([&] {
        // QRectF keeps the half pixel that QRect::center() rounds away: a row 301 wide at x = 10
        // has its middle at 160.5, not 160. The remaining tolerance of one pixel covers placing
        // the row on whole pixels.
        const QPointF at = QRectF(hud.geometry()).center();
        return hud.isVisible() && std::abs(at.x() - centre.x) <= 1 && std::abs(at.y() - centre.y) <= 1;
    }));
    ASSERT_EQ(hud.boxes().size(), 2u); // length and angle
    w.save(*w.window, "sketch-line.png");
    w.save(view, "sketch-hud.png");

    // The digit is sent to the view, not to a box: typing over the view has to move the keyboard
    // into the length box without losing that first character.
    QTest::keyClick(&view, Qt::Key_4);
    ASSERT_TRUE(waitForKeyboard(*hud.boxes()[0]->field()));
    EXPECT_EQ(hud.boxes()[0]->field()->text(), "4");
    // The lock follows each keystroke and does not wait for Return: 4 first, then 40 after the
    // next digit. The angle has no entry, so it stays with the pointer.
    EXPECT_EQ(editor.hudLocks.get(), (SketchHUD::Locks{{HUDField::length, 4}}));
    QTest::keyClick(hud.boxes()[0]->field(), Qt::Key_0);
    EXPECT_EQ(editor.hudLocks.get(), (SketchHUD::Locks{{HUDField::length, 40}}));
    w.save(view, "sketch-hud-typed.png");
    QTest::keyClick(hud.boxes()[0]->field(), Qt::Key_Return);
    EXPECT_TRUE(editor.hudLocks->empty());
    ASSERT_EQ(editor.editingSketch()->entities.size(), 5u); // the rectangle and the new line
    // A new entity is added at the end of the list, so the last one is the line just placed.
    const auto& placed =
        editor.editingSketch()->entities.back().geometry.get<TolvaCore::SketchEntity::Geometry::Line>();
    // The end point is worked out from a length and a direction in floating point, so the length
    // is compared within a tiny tolerance.
    EXPECT_NEAR(TolvaKernel::length(placed.b - placed.a), 40, 1e-9);

    // Escape in a box backs out of the line being drawn.
    QTest::keyClick(&view, Qt::Key_5);
    // The row answers typing again straight after the placement, so there is a draft for Escape to
    // clear.
    ASSERT_TRUE(waitForKeyboard(*hud.boxes()[0]->field()));
    QTest::keyClick(hud.boxes()[0]->field(), Qt::Key_Escape);
    // The draft is emptied at once, while the row is hidden on a later refresh, which is why only
    // the second check waits.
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
    // Reads the distance from the open command on every call, so it shows the present value. It
    // must not be called without a command open.
    const auto distance = [&] { return editor.command->value().draft->operation.get<TolvaCore::Extrude>().distance; };
    const double start = distance();
    CanvasInputs& canvas = *w.view().canvasInputs();
    ValueBox* box = nullptr;
    // Centred on the label's place, once the view has settled (the inspector goes while a command is open).
    const auto placed = [&] {
        // Looked up again on each try, because the box may not exist yet when the waiting starts.
        // Once the wait succeeds, the outer pointer is set for the rest of the test.
        box = canvas.box(ValueKey::extrudeDistance);
        const std::optional<ViewRect> frame = placedCanvasField(editor, canvasFields(editor).at(0));
        if (!box || !box->isVisible() || !frame) return false;
        const QPointF middle = QRectF(box->geometry()).center();
        // 78 and 15 are half of the box's 156 by 30, so this compares the box's middle with the
        // middle of a box of that size standing at the frame's top left corner.
        return std::abs(middle.x() - (frame->left() + 78)) <= 1 && std::abs(middle.y() - (frame->top() + 15)) <= 1;
    };
    ASSERT_TRUE(waitFor(placed));
    EXPECT_EQ(box->size(), QSize(156, 30));
    w.save(*w.window, "extrude.png");

    // Text that is no number changes nothing and the box shows the value again.
    QTest::mouseClick(box->field(), Qt::LeftButton);
    // The old text is selected so that typing replaces it; otherwise the letters would be mixed
    // into the number already there.
    box->field()->selectAll();
    QTest::keyClicks(box->field(), "abc");
    QTest::keyClick(box->field(), Qt::Key_Return);
    // An exact comparison is right here: the rejected text must leave the stored number untouched,
    // not recompute it.
    EXPECT_EQ(distance(), start);
    EXPECT_FALSE(box->isEditing());
    box->field()->selectAll();
    // The comma counts as a decimal mark, so this is 2 times 7.5, which makes 15. Both numbers are
    // exact in binary, so the result can be compared without a tolerance.
    QTest::keyClicks(box->field(), "2*7,5");
    w.save(w.view(), "extrude-typing.png");
    QTest::keyClick(box->field(), Qt::Key_Return);
    EXPECT_EQ(distance(), 15);
    // The new distance sets off another regeneration; the picture waits for it so that it shows
    // the longer body.
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get(); }));
    w.save(*w.window, "extrude-typed.png");

    // Looking away from the label's anchor: the box goes.
    Camera away = editor.camera;
    // With the target at z = 500, a distance of 10 and a look from below, the eye is at z = 490
    // facing up. The extrude, within 15 mm of the plane z = 0, is then behind the camera.
    away.target = {0, 0, 500};
    away.distance = 10;
    away.rotation = Camera::rotationLookingFrom({0, 0, -1});
    editor.camera = away;
    // The box is taken away altogether and not just hidden, so the pointer kept above must not be
    // used from here on.
    EXPECT_TRUE(waitFor([&] { return canvas.box(ValueKey::extrudeDistance) == nullptr; }));
}

// The settings the print check measures against are kept for the next window: each test starts
// from the defaults and leaves them so.
struct DefaultPrintSettings {
    // Held by reference, so an object of this type has to be declared after the window: it is then
    // destroyed first, while the editor is still there to take the defaults.
    Editor& editor;
    explicit DefaultPrintSettings(Editor& e) : editor(e) { editor.setPrintSettings(TolvaCore::PrintSettings{}); }
    // A failed ASSERT returns from the test early, and the destructor still runs then, so the next
    // test does not inherit changed settings.
    ~DefaultPrintSettings() { editor.setPrintSettings(TolvaCore::PrintSettings{}); }
};

/// Clicks into the field, types over its text and presses Return.
void typeInto(NumberField& field, const char* text) {
    // Return commits the text, and the callers read the editor right after this without waiting,
    // so a field has to write its value during the key press.
    QTest::mouseClick(field.field(), Qt::LeftButton);
    field.field()->selectAll();
    QTest::keyClicks(field.field(), text);
    QTest::keyClick(field.field(), Qt::Key_Return);
}

/// The rectangle from (-10, -5) to (10, 5) extruded 10 mm, and the body's id.
std::pair<TolvaCore::Project, UUID> extrudedBlock() {
    TolvaCore::Project project;
    // The sketch goes in first because the extrude refers to it by its id.
    const UUID sketch = project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                                         TolvaCore::Sketch::rectangle({-10, -5}, {10, 5})});
    const UUID body = project.append(TolvaCore::Extrude{sketch, {{0, 0}}, {}, 10, false});
    // The id of the extrude also names the body it makes, so callers can use it as the key into
    // the project's bodies.
    return {project, body};
}

std::vector<QPushButton*> buttonsTitled(QWidget& in, const QString& title) {
    std::vector<QPushButton*> found;
    // The search goes through all levels below the widget. Hidden buttons are left out, but Qt
    // still calls a button visible when it is merely scrolled out of sight, so rows further down a
    // scroll area count too.
    for (QPushButton* b : in.findChildren<QPushButton*>())
        if (b->text() == title && b->isVisible()) found.push_back(b);
    return found;
}

TEST(ViewOptionsPanel, SitsBottomLeftWithARowPerAidThatTunesOrHidesIt) {
    ShownWindow w(extrudedBlock().first);
    if (!w.drawn()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();
    DefaultPrintSettings defaults(editor);
    Viewport& view = w.view();
    ViewOptionsPanel& panel = *view.viewOptions();
    // With no aid switched on there is no row to show, and so no panel.
    EXPECT_FALSE(panel.isVisible());

    // The aids as the ribbon switches them on; the print check through its shortcut.
    editor.showOverhangs = true;
    editor.showLayers = true;
    // Plane, offset and whether it is flipped, in that order; the controls below change one of the
    // three at a time.
    editor.section = SectionView{TolvaCore::StandardPlane::xz, 0, false};
    QTest::keyClick(w.window.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(editor.printCheck.get());
    // The panel and the report arrive on later turns of the event loop, the report only when the
    // check is done.
    ASSERT_TRUE(waitFor([&] { return editor.printReport->has_value() && panel.isVisible(); }));
    for (QWidget* row :
         {static_cast<QWidget*>(panel.printCheckPanel()), panel.overhangRow(), panel.layerRow(), panel.sectionRow()})
        EXPECT_TRUE(row->isVisible());
    EXPECT_FALSE(panel.noticeRow()->isVisible());
    EXPECT_FALSE(panel.fitPanel()->isVisible());
    EXPECT_TRUE(waitFor([&] {
        return panel.x() == ViewOptionsPanel::margin &&
               panel.geometry().bottom() == view.height() - 1 - ViewOptionsPanel::margin;
    }));
    w.save(*w.window, "view-options.png");
    w.save(panel, "view-options-panel.png");

    // The limit is kept between 10 and 89 degrees: 5 becomes 10 and 95 becomes 89. The field is
    // rewritten too, so it never goes on showing a number that was not taken.
    typeInto(*panel.overhangField(), "5");
    EXPECT_EQ(editor.overhangLimit.get(), 10);
    EXPECT_EQ(panel.overhangField()->field()->text(), "10");
    typeInto(*panel.overhangField(), "95");
    EXPECT_EQ(editor.overhangLimit.get(), 89);
    // Both layer fields edit the one layer height.
    typeInto(*panel.layerField(), "0.5");
    EXPECT_DOUBLE_EQ(editor.printSettings()->layer, 0.32);
    // The height typed in the layer row was cut from 0.5 to 0.32, and the print check's own field
    // shows the cut value after its next refresh.
    EXPECT_TRUE(waitFor([&] { return panel.printCheckPanel()->layerField()->field()->text() == "0.32"; }));

    EXPECT_EQ(panel.planeButton(0)->text(), "XY");
    EXPECT_EQ(panel.planeButton(1)->text(), "XZ");
    EXPECT_EQ(panel.planeButton(2)->text(), "YZ");
    // XZ is checked because the section was set to that plane above, not because it is a default.
    EXPECT_TRUE(panel.planeButton(1)->isChecked());
    QTest::mouseClick(panel.planeButton(2), Qt::LeftButton);
    typeInto(*panel.offsetField(), "-12.5");
    QTest::mouseClick(panel.flipButton(), Qt::LeftButton);
    // Plane, offset and side were changed by three separate controls; comparing the whole section
    // shows that no control resets what another has set.
    EXPECT_EQ(editor.section.get(), (SectionView{TolvaCore::StandardPlane::yz, -12.5, true}));
    EXPECT_TRUE(waitFor([&] { return panel.planeButton(2)->isChecked(); }));
    QTest::mouseClick(panel.flipButton(), Qt::LeftButton);
    // Flipping is a switch: the second click takes back the first.
    EXPECT_FALSE(editor.section->value().flipped);
    EXPECT_EQ(panel.flipButton()->accessibleName(), "Flip");

    // The fit panel stands above the print check while it is open.
    editor.fitPanelOpen = true;
    EXPECT_TRUE(waitFor([&] { return panel.fitPanel()->isVisible(); }));
    EXPECT_EQ(panel.fitPanel()->objectName(), "FitPanel");
    // Widget y grows downwards, so a bottom edge smaller than the other's top means that the fit
    // panel is above and the two do not overlap.
    EXPECT_LT(panel.fitPanel()->geometry().bottom(), panel.printCheckPanel()->y());
    // A negative x would mean the fit panel is cut off at the left.
    EXPECT_GE(panel.fitPanel()->x(), 0);
    w.save(panel, "view-options-fit.png");
    editor.fitPanelOpen = false;

    // Each row goes with its aid; the panel with its last row.
    QTest::mouseClick(panel.hideOverhangs(), Qt::LeftButton);
    EXPECT_FALSE(editor.showOverhangs.get());
    EXPECT_TRUE(waitFor([&] { return !panel.overhangRow()->isVisible(); }));
    QTest::mouseClick(panel.hideLayers(), Qt::LeftButton);
    EXPECT_FALSE(editor.showLayers.get());
    QTest::mouseClick(panel.hideSection(), Qt::LeftButton);
    // Hiding the section clears it whole, with its plane and offset, where the other two rows only
    // switch a flag off.
    EXPECT_EQ(editor.section.get(), std::nullopt);
    // The print check is still open, so the panel has to stay with that as its last row.
    EXPECT_TRUE(panel.isVisible());
    QTest::mouseClick(panel.printCheckPanel()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.printCheck.get());
    // Closing the check drops its report at once, so no old spots are left for the next time it is
    // opened.
    EXPECT_FALSE(editor.printReport->has_value());
    EXPECT_TRUE(waitFor([&] { return !panel.isVisible(); }));
}

TEST(ViewOptionsPanel, NamesTheBodyTooBigForTheBedAndSplitsIt) {
    installCommandHooks();
    TolvaCore::Project project;
    // Appends a box and names its body; the body is found under the id of the feature that makes
    // it.
    const auto box = [&](TolvaKernel::Vec3 size, TolvaKernel::Vec2 at, const char* name) {
        const UUID id = project.append(TolvaCore::Primitive{
            {TolvaCore::Primitive::Kind::Box{size}}, TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), at});
        project.bodies[id].name = name;
        return id;
    };
    // Rail comes first and is the longest, yet the notice below names Bracket. So neither order
    // nor length alone decides: lying flat and turned by 40 degrees, Rail takes only about 243 by
    // 208 mm, while Bracket stands 260 mm tall.
    box({300, 20, 10}, {0, 0}, "Rail");
    const UUID bracket = box({20, 20, 260}, {0, 60}, "Bracket");
    ShownWindow w(project);
    if (!w.drawn()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();
    DefaultPrintSettings defaults(editor);
    // A copy of the present settings with only the printer changed, so the other values stay at
    // their defaults.
    auto mk4 = editor.printSettings().get();
    mk4.printer = "prusa-mk4";
    editor.setPrintSettings(mk4);
    ViewOptionsPanel& panel = *w.view().viewOptions();
    EXPECT_FALSE(panel.isVisible());
    // The printer was chosen before, but the notice is awaited only from here, once the bed is
    // shown.
    editor.showBed = true;
    ASSERT_TRUE(waitFor([&] { return panel.isVisible(); }));
    EXPECT_EQ(panel.noticeText()->text(), "Bracket is too big for the Prusa MK4");
    w.save(*w.window, "over-bed.png");
    QTest::mouseClick(panel.splitButton(), Qt::LeftButton);
    ASSERT_TRUE(editor.command->has_value());
    // The command opens with the named body already filled in, not with the first body of the
    // project.
    EXPECT_EQ(editor.command->value().draft->operation.get<TolvaCore::Split>().body, bracket);
    // No notice while a command is open.
    EXPECT_TRUE(waitFor([&] { return !panel.isVisible(); }));
    EXPECT_FALSE(panel.noticeRow()->isVisible());
}

TEST(PrintCheckPanel, EditsItsSettingsListsTheSpotsAndOffersTheirFixes) {
    installCommandHooks();
    auto [project, body] = extrudedBlock();
    // The name is set before the window is made, because the window gets its own copy: later
    // changes to this project would not reach the editor.
    project.bodies[body].name = "Block";
    ShownWindow w(project);
    if (!w.drawn()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();
    DefaultPrintSettings defaults(editor);
    QTest::keyClick(w.window.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    PrintCheckPanel& check = *w.view().viewOptions()->printCheckPanel();
    // The spinner stops with the first report.
    ASSERT_TRUE(
        waitFor([&] { return editor.printReport->has_value() && check.isVisible() && !check.spinner()->isVisible(); }));

    // Each edit checks again: the spinner turns until the new report is in.
    typeInto(*check.bridgeField(), "500");
    // The longest bridge is capped at 200, so 500 is cut to that, and the footnote below names
    // 200.
    EXPECT_EQ(editor.printSettings()->bridge, 200);
    ASSERT_TRUE(editor.printChecking.get());
    // The panel's own refresh, before the check's report can arrive.
    QCoreApplication::sendPostedEvents(w.view().viewOptions(), QEvent::MetaCall);
    // Only queued calls to the panel itself were delivered. Running the whole event loop instead
    // could let the report in and stop the spinner before this line sees it turn.
    EXPECT_TRUE(check.spinner()->isVisible());
    EXPECT_TRUE(waitFor([&] { return !check.spinner()->isVisible(); }));
    QTest::mouseClick(check.nozzlePicker(), Qt::LeftButton);
    // The open list has the keyboard, so the keys go to the list and not to the picker. Up moves
    // to the entry above the current one and Return takes it.
    QTest::keyClick(check.nozzlePicker()->view(), Qt::Key_Up);
    QTest::keyClick(check.nozzlePicker()->view(), Qt::Key_Return);
    EXPECT_EQ(editor.printSettings()->nozzle, 0.25);
    EXPECT_TRUE(waitFor([&] { return check.nozzlePicker()->currentText() == "0.25 mm"; }));
    typeInto(*check.layerField(), "0.3");
    // The highest layer follows the nozzle: with 0.25 mm it is 0.2, where the default nozzle
    // allowed 0.32 in the panel test above.
    EXPECT_DOUBLE_EQ(editor.printSettings()->layer, 0.2);
    // No check may be under way from here on, since its report would replace the one made by hand
    // below. The spinner is waited for as well because it stops a little after the flag.
    ASSERT_TRUE(waitFor([&] { return !editor.printChecking.get() && !check.spinner()->isVisible(); }));
    EXPECT_EQ(check.footnote()->text().toStdString(),
              "Walls under 0.19 mm and gaps under 0.12 mm across, or under one layer up and down, will not print. "
              "Bridges over 200 mm sag; steps under one layer barely show.");
    // Wrapped, never cut short.
    EXPECT_GT(check.footnote()->height(), 2 * check.footnote()->fontMetrics().height());

    // A report as the check gives it: a thin wall on the block's top and six more spots.
    const auto spot = [&](TolvaCore::PrintIssue::Kind kind, int id) {
        TolvaCore::PrintSpot s;
        s.id = id;
        s.kind = kind;
        s.body = body;
        // On the block's top face, at z = 10, and off the middle, so that moving to the spot has
        // to change the camera's target.
        s.centre = {2, 1, 10};
        s.normal = {0, 0, 1};
        s.value = 0.1;
        return s;
    };
    TolvaCore::PrintReport report;
    report.spots.push_back(spot(TolvaCore::PrintIssue::Kind::tooThin, 0));
    // Runs from 1 to 5, which with the thin wall makes six spots, each with an id of its own.
    for (int i = 1; i < 6; ++i) report.spots.push_back(spot(TolvaCore::PrintIssue::Kind::longBridge, i));
    editor.printReport = report;
    ASSERT_TRUE(waitFor([&] { return buttonsTitled(check, "Show").size() == 6u; }));
    // Six spots still stand in the panel without scrolling; the seventh, added next, is what
    // brings the scroller.
    EXPECT_EQ(check.spotScroller(), nullptr);
    w.save(*w.view().viewOptions(), "print-check-six.png");
    report.spots.push_back(spot(TolvaCore::PrintIssue::Kind::gapTight, 6));
    editor.printReport = report;
    ASSERT_TRUE(waitFor([&] { return check.spotScroller() != nullptr; }));
    // The scroller has a fixed height, so the panel stops growing however long the list gets.
    EXPECT_EQ(check.spotScroller()->height(), PrintCheckPanel::spotsHeight);
    EXPECT_TRUE(waitFor([&] { return buttonsTitled(*check.spotScroller()->widget(), "Show").size() == 7u; }));
    w.save(*w.window, "print-check-window.png");
    w.save(*w.view().viewOptions(), "print-check-seven.png");

    const Camera before = editor.camera;
    // All the spots were given the same centre, so it does not matter which of the buttons comes
    // first.
    QTest::mouseClick(buttonsTitled(check, "Show").front(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return editor.camera->target != before.target; }));
    // Among the seven spots only the thin wall offers this fix; the bridges and the gap have no
    // such button.
    ASSERT_EQ(buttonsTitled(check, "Thicken").size(), 1u);
    QTest::mouseClick(buttonsTitled(check, "Thicken").front(), Qt::LeftButton);
    ASSERT_TRUE(editor.command->has_value());
    EXPECT_EQ(editor.command->value().kind, Command::Kind::offsetFaces);
    // The command was opened only to see its kind, so it is dropped before the project is changed
    // below.
    editor.cancelCommand();

    // A round-topped hole lying on its side, as the regeneration reports it.
    editor.updateProject([](TolvaCore::Project& p) {
        // On the XZ plane the hole runs along y, so it lies on its side. The point (0, 5) is x = 0
        // and z = 5, half way up the 10 mm block.
        TolvaCore::Hole hole =
            TolvaCore::Hole::make(TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xz), {{0, 5}});
        hole.roof = TolvaCore::Hole::Roof::round;
        p.append(hole, "Hole 1");
    });
    // The regeneration has to end first: its result would otherwise replace the one edited by hand
    // below.
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get(); }));
    const UUID hole = editor.project->features.back().id;
    // A copy is changed and then set back whole, so that the panel is told of a new result.
    TolvaCore::RegenResult result = editor.result;
    result.sidewaysHoles[hole] = 3;
    editor.result = result;
    ASSERT_TRUE(waitFor([&] { return buttonsTitled(check, "Make Teardrop").size() == 1u; }));
    w.save(*w.view().viewOptions(), "print-check-hole.png");
    QTest::mouseClick(buttonsTitled(check, "Make Teardrop").front(), Qt::LeftButton);
    // This fix changes the hole in the project directly, without opening a command, so the new
    // roof can be read right after the click.
    EXPECT_EQ(editor.project.get()[hole]->operation.get<TolvaCore::Hole>().roof, TolvaCore::Hole::Roof::teardrop);
    // The message names the hole by the name it was appended with.
    EXPECT_EQ(editor.message.get(), "Hole 1 has a pointed top now: it prints without support.");
}

} // namespace
} // namespace Quarvel
