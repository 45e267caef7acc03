// A print-ready split: a bin from the Part Library, its wall changed in the script panel, the
// thin wall the print check then finds thickened by its fix, the bin split in two with pins
// although it fits the bed, and both pieces exported to one 3MF file that the slicer opens.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/shell/ExportSheet.h"
#include "app/shell/LibraryWindow.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/ScriptPanelView.h"
#include "app/shell/Viewport.h"
#include "app/shell/sessions/Session.h"

namespace Quarvel::Sessions {

namespace {

/// A camera move of the view, with time to spare.
constexpr Milliseconds cameraMove{int(Editor::cameraMoveDuration * 1000) * 2};
/// How long the slicer may take to read the file.
constexpr int slicerTimeout = 120000;

// Adds up every body, as the bin becomes two after the split. Each body must have a shape, so it
// is called once a rebuild has ended.
double volumeOf(const Editor& editor) {
    double volume = 0;
    for (const auto& body : editor.result->bodies) volume += body.shape->volume();
    return volume;
}

// Looks for the exact name in the project's own steps, not in the chips the window shows.
bool hasStep(const TolvaCore::Project& project, const std::string& name) {
    return std::ranges::any_of(project.features, [&](const TolvaCore::Feature& f) { return f.name == name; });
}

} // namespace

// Works in the window the session starts with, whose project is not saved along the way; the
// export sheet therefore proposes the name Untitled. Each step needs the result of the one before,
// and ASSERT_TRUE ends the test at the first failure.
TEST(WindowSessions, PrintReadySplit) {
    Session s;
    ProjectWindow& w = s.window();
    Editor& editor = w.editor();
    s.settle();
    if (!w.viewport().renderer()) GTEST_SKIP() << "no OpenGL 3.3 here";

    s.step(QStringLiteral("Part Library ▸ Gridfinity-compatible bin"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("File"), QStringLiteral("Part Library…")}));
    LibraryWindow* library = nullptr;
    // The condition sets the pointer at each try, so once the wait has succeeded it is neither
    // null nor hidden. The script panel, the export sheet and the file dialog below are found in
    // the same way.
    ASSERT_TRUE(s.waitFor([&] { return (library = w.findChild<LibraryWindow*>()) && library->isVisible(); },
                          QStringLiteral("the Part Library did not open")));
    s.click(*library->search(), library->search()->rect().center());
    s.type(QStringLiteral("gridfinity"));
    QListView* cards = library->cards();
    // Waiting for the count makes sure that the search has been applied before rows are read. The
    // number depends on the library: another part that matches "gridfinity" would change it.
    ASSERT_TRUE(s.waitFor([&] { return cards->model()->rowCount() == 2; },
                          QStringLiteral("the search did not find the two grid parts")));
    // Starts out invalid and stays so if no card bears the name, which the check below catches.
    // The card is found by its text, so its place in the list does not matter.
    QModelIndex bin;
    for (int row = 0; row < cards->model()->rowCount(); ++row)
        if (cards->model()->index(row, 0).data().toString() == QStringLiteral("Gridfinity-compatible bin"))
            bin = cards->model()->index(row, 0);
    ASSERT_TRUE(s.check(bin.isValid(), QStringLiteral("no card shows the bin")));
    // visualRect() is given in the coordinates of the list's viewport, so the click has to go to
    // the viewport and not to the list itself.
    s.click(*cards->viewport(), cards->visualRect(bin).center());
    ASSERT_TRUE(s.waitFor(
        [&] {
            // A preview that exists may still be about to be replaced, so the library must also
            // have stopped building and the editor must have stopped regenerating before OK is
            // clicked.
            const auto& c = editor.command.get();
            return c && c->library && c->library->preview && !c->library->building && !editor.regenerating.get();
        },
        QStringLiteral("the bin's preview was not built")));
    ASSERT_TRUE(s.click(QStringLiteral("OK")));
    // The command can end before the model is rebuilt. Waiting for both means that the bodies
    // counted next come from the finished build.
    ASSERT_TRUE(s.waitFor([&] { return !editor.command.get() && !editor.regenerating.get(); },
                          QStringLiteral("OK did not place the bin")));
    ASSERT_TRUE(s.check(w.document().libraryParts().size() == 1 && editor.result->bodies.size() == 1,
                        QStringLiteral("the project does not hold the one bin")));
    // The bin stands beside the view's middle: the user frames it.
    const Camera before = editor.camera.get();
    ASSERT_TRUE(s.click(QStringLiteral("Fit all")));
    // First shows that the button started a move at all; a pause alone would also pass if the
    // camera stood still.
    ASSERT_TRUE(s.waitFor([&] { return !(editor.camera.get() == before); }, QStringLiteral("the view did not move")));
    (void)s.waitUntil([] { return false; }, cameraMove);
    s.shot(QStringLiteral("bin-placed"));

    s.step(QStringLiteral("Script panel: the wall 1.2 → 0.5 and Run"));
    // Taken before the script is touched, as the measure for the thinner wall.
    const double placed = volumeOf(editor);
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("File"), QStringLiteral("Script Editor")}));
    ScriptPanelView* script = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (script = w.findChild<ScriptPanelView*>()) && script->isVisible(); },
                          QStringLiteral("the script panel did not open")));
    QPlainTextEdit* text = script->text();
    const QString wall = QStringLiteral("wall 1.2");
    // indexOf gives -1 when the text is missing, so the check has to come before the number is
    // used as a position in the document.
    const int at = int(text->toPlainText().indexOf(wall));
    ASSERT_TRUE(s.check(at >= 0, QStringLiteral("the script has no “%1”").arg(wall)));
    QTextCursor end(text->document());
    // Moves past the whole of "wall 1.2", eight characters, so the cursor stands right behind the
    // 2. cursorRect() then turns that position into a point in the viewport to click on.
    end.setPosition(at + int(wall.size()));
    // The pointer goes just after the value, then the value is typed anew.
    s.click(*text->viewport(), text->cursorRect(end).center());
    // Three presses remove the three characters of "1.2" and leave "wall " for the new value. A
    // default value of another length would need another count.
    for (int i = 0; i < 3; ++i) s.press(Qt::Key_Backspace);
    s.type(QStringLiteral("0.5"));
    // Shows that the keys reached the script and that nothing has been rebuilt yet. The status
    // texts are compared whole, so a change to their wording has to be made here too.
    ASSERT_TRUE(s.check(script->statusText() == QStringLiteral("Edited – press Run to rebuild the part."),
                        QStringLiteral("the status reads “%1”").arg(script->statusText())));
    ASSERT_TRUE(s.click(QStringLiteral("Run")));
    ASSERT_TRUE(
        s.waitFor([&] { return script->statusText() == QStringLiteral("Rebuilt from the script. Ctrl+Z undoes it."); },
                  QStringLiteral("the script run did not end in its rebuild")));
    s.settle();
    // Serves twice: it must be below the volume as placed, and the thickened wall must later bring
    // the volume above it again.
    const double thinned = volumeOf(editor);
    ASSERT_TRUE(
        s.check(thinned < placed,
                QStringLiteral("the thinner wall left the volume at %1 mm³ from %2 mm³").arg(thinned).arg(placed)));
    s.shot(QStringLiteral("thin-wall"));
    ASSERT_TRUE(s.click(QStringLiteral("Close the script")));

    s.step(QStringLiteral("Inspect ▸ Print Check, Thicken, OK"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Inspect"), QStringLiteral("Print Check")}));
    // A finished check means both that none is running and that there is a report; just after the
    // menu is chosen, neither alone would show that.
    ASSERT_TRUE(s.waitFor([&] { return !editor.printChecking.get() && editor.printReport.get(); },
                          QStringLiteral("the print check did not finish")));
    s.settle();
    ASSERT_TRUE(s.check(s.find(QStringLiteral("1 is borderline.")) != nullptr,
                        QStringLiteral("the check does not say the thin wall is borderline")));
    s.shot(QStringLiteral("print-check"));
    ASSERT_TRUE(s.click(QStringLiteral("Thicken")));
    // Thicken does not change the part by itself. It opens an ordinary Offset Face command with
    // the distance filled in, which still has to be confirmed with OK.
    ASSERT_TRUE(
        s.waitFor([&] { return editor.command.get() && editor.command.get()->kind == Command::Kind::offsetFaces; },
                  QStringLiteral("Thicken opened no Offset Face command")));
    s.settle();
    // The fix brings the wall to two lines of the 0.4 mm nozzle: 0.5 + 0.3.
    ASSERT_TRUE(
        s.check(qobject_cast<QLineEdit*>(s.find(QStringLiteral("Distance"))) &&
                    qobject_cast<QLineEdit*>(s.find(QStringLiteral("Distance")))->text() == QStringLiteral("0.3"),
                QStringLiteral("the offset is not the fix's 0.3 mm")));
    s.shot(QStringLiteral("thicken-preview"));
    // The button is looked up at each try, not kept in a pointer, and tested for null before it is
    // asked whether it is enabled. A click on a disabled OK would do nothing.
    ASSERT_TRUE(s.waitFor([&] { return s.find(QStringLiteral("OK")) && s.find(QStringLiteral("OK"))->isEnabled(); },
                          QStringLiteral("the offset cannot be made")));
    ASSERT_TRUE(s.click(QStringLiteral("OK")));
    ASSERT_TRUE(s.waitFor([&] { return !editor.command.get() && !editor.regenerating.get(); },
                          QStringLiteral("OK did not make the offset")));
    ASSERT_TRUE(s.check(hasStep(w.document(), "Offset Face 1"), QStringLiteral("the timeline has no Offset Face 1")));
    ASSERT_TRUE(s.check(volumeOf(editor) > thinned, QStringLiteral("the thickened wall added nothing")));
    ASSERT_TRUE(s.click(QStringLiteral("Close")));
    s.settle();

    s.step(QStringLiteral("Arrange ▸ Split to Bed, two pieces along Y with pins"));
    ASSERT_TRUE(s.click(QStringLiteral("Arrange")));
    ASSERT_TRUE(s.waitFor([&] { return s.find(QStringLiteral("Split to Bed")) != nullptr; },
                          QStringLiteral("the Arrange tab shows no Split to Bed")));
    ASSERT_TRUE(s.click(QStringLiteral("Split to Bed")));
    ASSERT_TRUE(s.waitFor([&] { return editor.command.get() && editor.command.get()->kind == Command::Kind::split; },
                          QStringLiteral("no split command opened")));
    s.settle();
    // The bin fits the bed whole: the panel says so, and the user asks for two pieces anyway.
    ASSERT_TRUE(s.check(s.find(QStringLiteral("The body already fits the bed (84 × 42 × 42 mm). Set more pieces "
                                              "to split it anyway.")) != nullptr,
                        QStringLiteral("the panel does not say that the bin fits the bed")));
    // Only the count along Y is changed. Two pieces there and one along X make the two that the
    // layout must show.
    ASSERT_TRUE(s.click(QStringLiteral("Pieces along Y")));
    s.press(Qt::Key_A, Qt::ControlModifier);
    s.type(QStringLiteral("2"));
    s.press(Qt::Key_Return);
    s.settle();
    // Finds the layout that the last build stored under the id of the command's draft. It gives
    // nullopt without a command, without a draft or before such a build, so it is of use only
    // until OK is clicked.
    const auto layout = [&]() -> std::optional<TolvaCore::BedLayout> {
        const auto& c = editor.command.get();
        if (!c || !c->draft) return std::nullopt;
        const auto found = editor.result->bedLayouts.find(c->draft->id);
        if (found == editor.result->bedLayouts.end()) return std::nullopt;
        return found->second;
    };
    ASSERT_TRUE(s.waitFor([&] { return layout() && layout()->labels.size() == 2; },
                          QStringLiteral("the split does not make two pieces")));
    // Asks for at least one pin and not for a fixed number. layout() can be read directly here,
    // because the wait just above has shown that it holds a value.
    ASSERT_TRUE(s.check(layout()->connectors >= 1, QStringLiteral("the pieces have no pins")));
    ASSERT_TRUE(s.waitFor([&] { return s.find(QStringLiteral("OK")) && s.find(QStringLiteral("OK"))->isEnabled(); },
                          QStringLiteral("the split cannot be made")));
    s.shot(QStringLiteral("split-two"));
    ASSERT_TRUE(s.click(QStringLiteral("OK")));
    ASSERT_TRUE(s.waitFor([&] { return !editor.command.get() && !editor.regenerating.get(); },
                          QStringLiteral("OK did not split the bin")));
    // The single bin is now two bodies, the two pieces the export has to carry.
    ASSERT_TRUE(s.check(editor.result->bodies.size() == 2,
                        QStringLiteral("the split left %1 bodies").arg(editor.result->bodies.size())));
    ASSERT_TRUE(s.check(hasStep(w.document(), "Split 1"), QStringLiteral("the timeline has no Split 1")));

    s.step(QStringLiteral("File ▸ Export…, 3MF, both pieces in one file"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("File"), QStringLiteral("Export…")}));
    ExportSheet* sheet = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (sheet = w.findChild<ExportSheet*>()) && sheet->isVisible(); },
                          QStringLiteral("the export sheet did not open")));
    ASSERT_TRUE(s.click(QStringLiteral("3MF")));
    ASSERT_TRUE(s.click(QStringLiteral("One file")));
    // Counts the bodies ticked in the sheet by the prefix of their accessible names. The session
    // ticks none itself, so this shows that both pieces are chosen from the start.
    int kept = 0;
    for (QAbstractButton* body : sheet->findChildren<QAbstractButton*>())
        if (body->accessibleName().startsWith(QStringLiteral("export.body.")) && body->isChecked()) ++kept;
    ASSERT_TRUE(s.check(kept == 2, QStringLiteral("%1 pieces are chosen, not 2").arg(kept)));
    // The sheet prepares the file before it lets the user export it, so the enabled button is the
    // sign that the work is done.
    ASSERT_TRUE(s.waitFor([&] { return sheet->exportButton()->isEnabled(); },
                          QStringLiteral("the 3MF file was not prepared: %1").arg(sheet->status()->text())));
    // Only the start is compared, since more text follows the comma.
    ASSERT_TRUE(s.check(sheet->status()->text().startsWith(QStringLiteral("Untitled.3mf, ")),
                        QStringLiteral("the sheet says “%1”").arg(sheet->status()->text())));
    s.shot(QStringLiteral("split-export-sheet"));
    ASSERT_TRUE(s.click(QStringLiteral("Export…")));
    QFileDialog* saving = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (saving = w.findChild<QFileDialog*>()) && saving->isVisible(); },
                          QStringLiteral("no file panel asked where to export")));
    const std::filesystem::path file = s.files() / "Bin.3mf";
    // Replaces the name the dialog proposes with a full path, so the file lands in the session's
    // own folder whatever folder the dialog shows.
    s.press(Qt::Key_A, Qt::ControlModifier);
    s.type(QString::fromStdString(file.string()));
    s.press(Qt::Key_Return);
    // Waits for the dialog to be gone as well as for the file, so the slicer does not start while
    // the export is still being confirmed.
    ASSERT_TRUE(s.waitFor([&] { return std::filesystem::exists(file) && !w.findChild<QFileDialog*>(); },
                          QStringLiteral("nothing was written to %1").arg(QString::fromStdString(file.string()))));

    s.step(QStringLiteral("prusa-slicer --info"));
    // Empty when the program is not on the search path. That fails the session instead of skipping
    // it, as reading the file in a slicer is part of what is tested.
    const QString slicer = QStandardPaths::findExecutable(QStringLiteral("prusa-slicer"));
    ASSERT_TRUE(s.check(!slicer.isEmpty(), QStringLiteral("prusa-slicer is not installed (package prusa-slicer)")));
    QProcess info;
    info.start(slicer, {QStringLiteral("--info"), QString::fromStdString(file.string())});
    // waitForFinished() is false when the program does not start or takes longer than two minutes
    // (120000 ms). It comes first because the exit code means something only once the program has
    // ended.
    ASSERT_TRUE(s.check(info.waitForFinished(slicerTimeout) && info.exitCode() == 0,
                        QStringLiteral("prusa-slicer failed: %1").arg(QString::fromUtf8(info.readAllStandardError()))));
    const QString report = QString::fromUtf8(info.readAllStandardOutput());
    // Printed before the check, so the report is in the test's output whether the check passes or
    // not.
    std::printf("%s\n", qUtf8Printable(report));
    // Expects one "manifold = yes" for each piece; pieces merged into one object would give only
    // one. The second condition rules out a further object that is not closed.
    ASSERT_TRUE(s.check(report.count(QStringLiteral("manifold = yes")) == 2 &&
                            !report.contains(QStringLiteral("manifold = no")),
                        QStringLiteral("the slicer does not read two manifold objects:\n%1").arg(report)));
    s.finish();
}

} // namespace Quarvel::Sessions
