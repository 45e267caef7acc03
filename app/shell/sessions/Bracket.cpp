// A bracket designed from an empty project: a plate sketched and extruded, holes cut at its
// corners, its edges rounded, a counterbored hole, undo and redo, saved and opened again.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/editor/Editor.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/Ribbon.h"
#include "app/shell/Shell.h"
#include "app/shell/Viewport.h"
#include "app/shell/sessions/Session.h"

namespace Quarvel::Sessions {

namespace {

using TolvaKernel::Vec3;

/// The names on the timeline's chips, left to right, as the user reads them.
QStringList timeline(const ProjectWindow& window) {
    // findChildren walks the object tree, so it returns hidden chips too and says nothing of where
    // a chip stands. Only the visible ones are kept, and the sort below puts them in reading
    // order.
    QList<QToolButton*> chips;
    for (QToolButton* chip : window.findChildren<QToolButton*>(QStringLiteral("TimelineChip")))
        if (chip->isVisible()) chips.append(chip);
    // Left edges are compared in screen coordinates, so the order holds even when chips have
    // different parents. Sorting by each chip's own x() would work only among siblings.
    std::ranges::sort(
        chips, [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    QStringList names;
    for (QToolButton* chip : chips) names.append(chip->accessibleName());
    return names;
}

using Circle = TolvaCore::SketchEntity::Geometry::Circle;

// These feed the expected volumes only; the session types the same sizes as text ("60", "40", "6")
// and clicks at points worked out from them. A change here needs the same change in those places.
constexpr double plateWidth = 60, plateDepth = 40, plateThickness = 6;

/// The bounds of a sketch's lines.
QRectF lineExtent(const TolvaCore::Sketch& sketch) {
    // The bounds start inside out, so the first end point sets all four of them. A sketch without
    // lines keeps the infinities and so matches no real rectangle. Circles do not count towards
    // the extent.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const TolvaCore::SketchEntity& e : sketch.entities)
        if (const auto* line = std::get_if<TolvaCore::SketchEntity::Geometry::Line>(&e.geometry.value))
            for (const TolvaKernel::Vec2 p : {line->a, line->b}) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
    // QRectF takes a corner and a size, not two corners: ends at (-30, -20) and (30, 20) give x
    // -30, y -20, width 60, height 40.
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// Gives 0 unless the project holds exactly one body with a shape. A plate cut into pieces, or one
// that was not built, therefore fails a comparison through near() instead of passing on a partial
// sum.
double volume(const Editor& editor) {
    const auto& bodies = editor.result->bodies;
    return bodies.size() == 1 && bodies.front().shape ? bodies.front().shape->volume() : 0;
}

/// Within what the faceting of round faces takes or adds.
bool near(double volume, double expected) {
    // A share of the expected volume, which must be above zero for anything to pass. At about
    // 13929 mm³ it allows some 28 mm³ either way, while one missing Ø 5 hole would make a
    // difference of about 118 mm³.
    constexpr double faceting = 0.002;
    return std::abs(volume - expected) < faceting * expected;
}

// Reads the distance from the open command's draft, not from the panel. It gives 0 when no command
// is open, when there is no draft yet or when the draft is no extrude, so callers must compare
// with a distance other than 0.
double draftDistance(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->draft || !open->draft->operation.is<TolvaCore::Extrude>()) return 0;
    return open->draft->operation.get<TolvaCore::Extrude>().distance;
}

// A hidden or missing bar gives an empty string, so a text left in a hidden bar cannot pass for a
// hint the user sees.
QString hint(const ProjectWindow& window) {
    const auto* bar = window.findChild<QLabel*>(QStringLiteral("HintBar"));
    return bar && bar->isVisible() ? bar->text() : QString();
}

// Asks for the window and its command anew at each call, which lets the waits below use it as
// their condition.
bool commandOpen(Session& s) { return s.window().editor().command.get().has_value(); }

/// Starts the tool a ribbon button names and waits for its panel's command.
bool start(Session& s, const QString& tool) {
    // Needs no command open beforehand: the wait asks only whether there is one, so a command left
    // over from an earlier step would meet it at once. That is why the steps end each command with
    // commit() or OK before the next start().
    if (!s.click(tool) ||
        !s.waitFor([&] { return commandOpen(s); }, QStringLiteral("“%1” opened no command").arg(tool)))
        return false;
    s.settle();
    return true;
}

/// Types into a panel's field as a user does: into it, all of it chosen, the text, then Return;
/// the field shows the text after the panel has taken it.
bool enter(Session& s, const QString& field, const QString& text) {
    if (!s.click(field)) return false;
    // Without choosing the old text first, the typed digits would join the value the field already
    // shows.
    s.press(Qt::Key_A, Qt::ControlModifier);
    s.type(text);
    s.press(Qt::Key_Return);
    s.settle();
    // Looks only inside the command panel, so a field of the same name elsewhere in the window is
    // not mistaken for this one. Without a panel the list is empty, `shown` stays null and the
    // check fails with an empty text in its message.
    const auto* panel = s.window().findChild<QWidget*>(QStringLiteral("CommandPanel"));
    const QLineEdit* shown = nullptr;
    for (const QLineEdit* edit : panel ? panel->findChildren<QLineEdit*>() : QList<QLineEdit*>())
        if (edit->isVisible() && edit->accessibleName() == field) shown = edit;
    // The text is compared as written, not as a number: a panel that turned "6" into "6.0" would
    // fail here. Callers must type a value the way the panel displays it.
    return s.check(shown && shown->text() == text,
                   QStringLiteral("the panel's “%1” shows “%2”").arg(field, shown ? shown->text() : QString()));
}

/// OK in the panel, and the command gone.
bool commit(Session& s) {
    // Waits for the command to go, which does not tell what it made; the callers check the volume,
    // the timeline or both afterwards.
    if (!s.click(QStringLiteral("OK")) ||
        !s.waitFor([&] { return !commandOpen(s); }, QStringLiteral("OK did not end the command")))
        return false;
    s.settle();
    return true;
}

/// Create Sketch on the plane or face shown at `at`, and the sketch open.
bool sketchOn(Session& s, const TolvaKernel::Vec3& at) {
    // The conditions below run in order and stop at the first that fails, so no click lands on a
    // window in the wrong state. In the wait, commandOpen() has to come before the look at
    // `plane`, because the command is an optional that may be empty.
    Editor& editor = s.window().editor();
    if (!s.click(QStringLiteral("Sketch")) || !start(s, QStringLiteral("Create Sketch")) || !s.clickAt(at) ||
        !s.waitFor([&] { return commandOpen(s) && editor.command.get()->plane; },
                   QStringLiteral("the click picked no plane")))
        return false;
    s.shot(QStringLiteral("plane-picked"));
    // commit() would not do here, as it waits only for the command to end. The steps that follow
    // draw, so this waits until the editor's mode names an open sketch.
    if (!s.click(QStringLiteral("OK")) ||
        !s.waitFor([&] { return editor.mode->sketchID().has_value(); }, QStringLiteral("no sketch opened")))
        return false;
    s.settle();
    return true;
}

/// The open sketch when it has `curves` curves.
std::optional<TolvaCore::Sketch> sketchOf(Session& s, size_t curves) {
    // No open sketch counts as 0 curves, so a caller that asks for one or more gets a failed check
    // and nullopt. The sketch is held by value, and the caller can examine it after the editor has
    // moved on.
    std::optional<TolvaCore::Sketch> sketch = s.window().editor().editingSketch();
    const size_t count = sketch ? sketch->entities.size() : 0;
    if (!s.check(count == curves, QStringLiteral("the sketch has %1 curves").arg(count))) return std::nullopt;
    return sketch;
}

bool finishSketch(Session& s) {
    // The reverse of the wait in sketchOn(): the sketch is finished once the mode no longer names
    // one. Extrude is started only after that.
    if (!s.click(QStringLiteral("Finish Sketch")) ||
        !s.waitFor([&] { return !s.window().editor().mode->sketchID(); }, QStringLiteral("the sketch is still open")))
        return false;
    s.settle();
    return true;
}

} // namespace

// The steps build on one another, and ASSERT_TRUE leaves the test at the first one that fails, so
// no later step runs on a model that is already wrong. The helpers above return bool because
// ASSERT_TRUE can be used only in functions that return void.
TEST(WindowSessions, Bracket) {
    Session s;
    ProjectWindow* made = s.newProject();
    ASSERT_TRUE(made);
    ProjectWindow& w = *made;
    Editor& editor = w.editor();
    // Most steps pick points of the model in the 3D view. Without a renderer there is nothing to
    // pick, so the session is skipped and not reported as failed.
    if (!w.viewport().renderer()) GTEST_SKIP() << "no OpenGL 3.3 here";
    ASSERT_TRUE(s.check(w.windowTitle().startsWith(QStringLiteral("Untitled")),
                        QStringLiteral("the title is “%1”").arg(w.windowTitle())));
    ASSERT_TRUE(s.check(w.ribbon().isVisible(), QStringLiteral("the ribbon is not shown")));
    s.shot(QStringLiteral("empty-window"));

    s.step(QStringLiteral("Create Sketch on the XY plane"));
    // Inside the XY plane's square, clear of the other two planes.
    ASSERT_TRUE(sketchOn(s, Vec3{5, -5, 0}));
    s.shot(QStringLiteral("sketch-open"));

    s.step(QStringLiteral("A 60 × 40 rectangle"));
    ASSERT_TRUE(s.click(QStringLiteral("Rectangle")));
    ASSERT_TRUE(s.clickAt(Vec3{-30, -20, 0}));
    // The pointer goes right of and above the first corner, the side the typed sizes are to grow
    // to: from (-30, -20), 60 and 40 put the opposite corner at (30, 20) and the origin in the
    // middle of the plate.
    ASSERT_TRUE(s.hoverAt(Vec3{10, 5, 0}));
    s.type(QStringLiteral("60"));
    s.press(Qt::Key_Tab);
    s.type(QStringLiteral("40"));
    s.shot(QStringLiteral("rectangle-typed"));
    // Read before Return, while the rectangle still waits for its second corner and the tool's
    // hint is due.
    ASSERT_TRUE(s.check(hint(w) == QStringLiteral("Tap two opposite corners."),
                        QStringLiteral("the hint bar says “%1”").arg(hint(w))));
    s.press(Qt::Key_Return);
    s.settle();
    s.shot(QStringLiteral("rectangle"));
    const std::optional<TolvaCore::Sketch> sketch = sketchOf(s, 4);
    ASSERT_TRUE(sketch);
    // Four curves could still lie in the wrong place. The later clicks on the holes at ±25, ±15
    // and on the edges at ±30, ±20 count on exactly this position.
    ASSERT_TRUE(
        s.check(lineExtent(*sketch) == QRectF(-30, -20, 60, 40), QStringLiteral("the rectangle is not 60 × 40")));

    s.step(QStringLiteral("Finish Sketch"));
    ASSERT_TRUE(finishSketch(s));
    s.shot(QStringLiteral("sketch-finished"));

    s.step(QStringLiteral("Extrude 6"));
    ASSERT_TRUE(start(s, QStringLiteral("Extrude")));
    s.shot(QStringLiteral("extrude-open"));
    // Return hands the value on; OK ends the command.
    ASSERT_TRUE(enter(s, QStringLiteral("Distance"), QStringLiteral("6")));
    // enter() has shown that the field displays 6; this shows that the number also reached the
    // operation about to be made.
    ASSERT_TRUE(s.check(draftDistance(editor) == 6, QStringLiteral("the typed distance did not reach the extrude")));
    s.shot(QStringLiteral("extrude-typed"));
    ASSERT_TRUE(commit(s));
    s.shot(QStringLiteral("extruded"));
    ASSERT_TRUE(s.check(timeline(w) == QStringList({"Sketch 1", "Extrude 1"}),
                        QStringLiteral("the timeline shows %1").arg(timeline(w).join(", "))));

    s.step(QStringLiteral("Sketch on the top face"));
    // The plate was extruded from z = 0 by 6, so its top lies at z = 6, and (10, 5) is well inside
    // its outline. The check that follows makes sure that the face was taken and not an origin
    // plane.
    ASSERT_TRUE(sketchOn(s, Vec3{10, 5, 6}));
    ASSERT_TRUE(s.check(editor.editingSketch() && editor.editingSketch()->plane.is<TolvaCore::PlaneRef::Face>(),
                        QStringLiteral("the sketch is not on the face")));
    s.shot(QStringLiteral("face-sketch-open"));

    s.step(QStringLiteral("Four circles Ø 5 at the corners"));
    ASSERT_TRUE(s.click(QStringLiteral("Circle")));
    // Each centre lies 5 mm in from two sides of the plate: 30 - 5 = 25 and 20 - 5 = 15. A radius
    // of 2.5 then leaves 2.5 mm of material towards either side.
    for (const Vec3 corner : {Vec3{-25, -15, 6}, Vec3{25, -15, 6}, Vec3{25, 15, 6}, Vec3{-25, 15, 6}}) {
        ASSERT_TRUE(s.clickAt(corner));
        ASSERT_TRUE(s.hoverAt(corner + Vec3{2, 1, 0}));
        s.type(QStringLiteral("5"));
        s.press(Qt::Key_Return);
        s.settle();
    }
    s.shot(QStringLiteral("circles"));
    const std::optional<TolvaCore::Sketch> holes = sketchOf(s, 4);
    ASSERT_TRUE(holes);
    // The typed 5 is a diameter, so the stored radius must be 2.5, a value a double holds exactly.
    // all_of would also pass on an empty list, but sketchOf() has already held the count at four.
    ASSERT_TRUE(s.check(std::ranges::all_of(holes->entities,
                                            [](const TolvaCore::SketchEntity& e) {
                                                const auto* c = std::get_if<Circle>(&e.geometry.value);
                                                return c && c->radius == 2.5;
                                            }),
                        QStringLiteral("the circles are not all Ø 5")));

    s.step(QStringLiteral("Extrude the circles as a cut through"));
    ASSERT_TRUE(finishSketch(s));
    ASSERT_TRUE(start(s, QStringLiteral("Extrude")));
    // The same four centres as in the sketch: a click in the middle of a circle picks the profile
    // it encloses.
    for (const Vec3 corner : {Vec3{-25, -15, 6}, Vec3{25, -15, 6}, Vec3{25, 15, 6}, Vec3{-25, 15, 6}}) {
        ASSERT_TRUE(s.clickAt(corner));
        s.settle();
    }
    s.shot(QStringLiteral("cut-profiles"));
    ASSERT_TRUE(enter(s, QStringLiteral("Distance"), QStringLiteral("6")));
    // The sketch lies on the top face, so the cut has to run downwards. Flip turns the typed 6
    // into -6, which goes from z = 6 to z = 0, just the thickness of the plate. It comes after
    // enter(), which expects the field to show the text as typed.
    ASSERT_TRUE(s.click(QStringLiteral("Flip")));
    ASSERT_TRUE(
        s.waitFor([&] { return draftDistance(editor) == -6; }, QStringLiteral("Flip did not turn the distance")));
    s.settle();
    s.shot(QStringLiteral("cut-typed"));
    ASSERT_TRUE(commit(s));
    s.shot(QStringLiteral("cut"));
    // In numbers: 60 × 40 × 6 = 14400 mm³ for the plate, less 4 × π × 2.5² × 6 ≈ 471 mm³ for the
    // holes, leaves about 13929 mm³.
    const double plate = plateWidth * plateDepth * plateThickness;
    const double corners = 4 * std::numbers::pi * 2.5 * 2.5 * plateThickness;
    ASSERT_TRUE(
        s.check(near(volume(editor), plate - corners), QStringLiteral("the cut left %1 mm³").arg(volume(editor))));

    s.step(QStringLiteral("Fillet the four vertical edges 3"));
    ASSERT_TRUE(start(s, QStringLiteral("Fillet")));
    // Each point is the middle of a vertical edge: a corner of the 60 × 40 outline at z = 3, half
    // the thickness, and so away from the horizontal edges that meet at its ends.
    for (const Vec3 edge : {Vec3{-30, -20, 3}, Vec3{30, -20, 3}, Vec3{30, 20, 3}, Vec3{-30, 20, 3}}) {
        ASSERT_TRUE(s.clickAt(edge));
        s.settle();
        s.shot(QStringLiteral("fillet-pick"));
    }
    // Checked before the radius is typed, so that a missed pick shows up as such and not as a
    // wrong volume later. The command and its draft are tested first because either may be empty.
    ASSERT_TRUE(s.check(editor.command.get() && editor.command.get()->draft &&
                            editor.command.get()->draft->operation.is<TolvaCore::Fillet>() &&
                            editor.command.get()->draft->operation.get<TolvaCore::Fillet>().edges.size() == 4,
                        QStringLiteral("the fillet did not take the four edges")));
    ASSERT_TRUE(enter(s, QStringLiteral("Radius"), QStringLiteral("3")));
    s.shot(QStringLiteral("fillet-typed"));
    ASSERT_TRUE(commit(s));
    s.shot(QStringLiteral("filleted"));
    // Each rounded corner takes a square of the radius less a quarter circle, the plate high.
    const double rounded = 4 * (9 - std::numbers::pi * 9 / 4) * plateThickness;
    // The four corners lose 4 × (9 - 7.07) × 6 ≈ 46 mm³, which leaves about 13882 mm³. The
    // tolerance there is about 28 mm³, so a plate whose edges stayed sharp would not pass.
    ASSERT_TRUE(s.check(near(volume(editor), plate - corners - rounded),
                        QStringLiteral("the fillet left %1 mm³").arg(volume(editor))));

    s.step(QStringLiteral("A counterbored hole for M4 on the top face"));
    ASSERT_TRUE(start(s, QStringLiteral("Hole")));
    // One click takes the face and puts the hole there; off the origin planes, which are picked
    // where they stand in front of the face.
    ASSERT_TRUE(s.clickAt(Vec3{10, 5, 6}));
    s.settle();
    s.shot(QStringLiteral("hole-placed"));
    ASSERT_TRUE(s.click(QStringLiteral("For")));
    ASSERT_TRUE(s.choose(QStringLiteral("Socket head screw")));
    s.settle();
    ASSERT_TRUE(s.click(QStringLiteral("Size")));
    ASSERT_TRUE(s.choose(QStringLiteral("M4")));
    s.settle();
    s.shot(QStringLiteral("hole-m4"));
    ASSERT_TRUE(commit(s));
    s.shot(QStringLiteral("holed"));
    ASSERT_TRUE(s.check(volume(editor) < plate - corners - rounded, QStringLiteral("the hole took nothing")));
    // The whole history in order, each name numbered within its kind. The undo steps compare with
    // the front of this list: the first five end at Fillet 1, the first four at Extrude 2.
    const QStringList finished = {"Sketch 1", "Extrude 1", "Sketch 2", "Extrude 2", "Fillet 1", "Hole 1"};
    ASSERT_TRUE(s.check(timeline(w) == finished, QStringLiteral("the timeline shows %1").arg(timeline(w).join(", "))));
    s.shot(QStringLiteral("bracket-timeline"));

    s.step(QStringLiteral("Undo twice, redo once"));
    const auto timelineIs = [&](const QStringList& steps) {
        return s.waitFor([&] { return timeline(w) == steps; },
                         QStringLiteral("the timeline shows %1, not %2").arg(timeline(w).join(", "), steps.join(", ")));
    };
    // The first undo uses the keys and the second the Edit menu, so both ways to it are tried. The
    // timeline goes from six steps to five, then four, and the redo brings back the fillet.
    s.press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(timelineIs(finished.mid(0, 5)));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Edit"), QStringLiteral("Undo Edit")}));
    ASSERT_TRUE(timelineIs(finished.mid(0, 4)));
    s.settle();
    s.shot(QStringLiteral("undone"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Edit"), QStringLiteral("Redo Edit")}));
    // The hole stays undone from here on, so the project that is saved and reopened has these five
    // steps.
    const QStringList kept = finished.mid(0, 5);
    ASSERT_TRUE(timelineIs(kept));
    s.settle();
    // Kept as the reference for the reopened project. It is first held against the worked-out
    // volume without the hole, so that a wrong redo cannot become the reference.
    const double redone = volume(editor);
    ASSERT_TRUE(s.check(near(redone, plate - corners - rounded), QStringLiteral("the redo left %1 mm³").arg(redone)));

    s.step(QStringLiteral("Save As a package"));
    const std::filesystem::path package = s.files() / "Bracket.quarvel";
    // Set up before the menu item is chosen, because it answers the next dialog to appear. The
    // lambda runs later and refers to `s` and `package`, which must still exist then.
    s.answerNextDialog([&](QWidget&) {
        s.type(QString::fromStdString(package.string()));
        s.press(Qt::Key_Return);
    });
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("File"), QStringLiteral("Save As…")}));
    // The package is a folder, so the wait looks for the project file inside it; the folder alone
    // would not show that the project was written.
    ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(package / "project.json"); },
                          QStringLiteral("no package was written")));
    // "[*]" is Qt's placeholder for the mark of unsaved changes. windowTitle() returns it
    // unreplaced, so it belongs to the expected text.
    ASSERT_TRUE(s.waitFor([&] { return w.windowTitle() == QStringLiteral("Bracket[*] — Quarvel"); },
                          QStringLiteral("the title is “%1”").arg(w.windowTitle())));

    s.step(QStringLiteral("Close, then reopen from Open Recent"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("File"), QStringLiteral("Close")}));
    // One window is left, the one the session had before newProject(). `w` and `editor` refer to
    // the closed window and must not be used below; the remaining steps go through s.window().
    ASSERT_TRUE(s.waitFor([&] { return s.shell().windows().size() == 1; }, QStringLiteral("the window did not close")));
    ASSERT_TRUE(s.chooseMenu(
        {QStringLiteral("File"), QStringLiteral("Open Recent"), QString::fromStdString(package.string())}));
    ASSERT_TRUE(s.waitFor([&] { return s.window().windowTitle().startsWith(QStringLiteral("Bracket")); },
                          QStringLiteral("the package did not open")));
    ProjectWindow& reopened = s.window();
    s.settle();
    // The step names alone would not show that the geometry has been rebuilt, so the wait also
    // asks for bodies before the volume is read.
    ASSERT_TRUE(s.waitFor([&] { return timeline(reopened) == kept && !reopened.editor().result->bodies.empty(); },
                          QStringLiteral("the reopened timeline shows %1").arg(timeline(reopened).join(", "))));
    // Compared exactly, unlike the checks through near(): those hold a faceted body against an
    // ideal formula, this one holds two builds of the same steps against each other.
    ASSERT_TRUE(s.check(volume(reopened.editor()) == redone,
                        QStringLiteral("the volume is %1, not %2").arg(volume(reopened.editor())).arg(redone)));
    s.shot(QStringLiteral("reopened"));
    s.finish();
}

} // namespace Quarvel::Sessions
