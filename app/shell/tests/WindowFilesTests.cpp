// The window's file panels driven as a user drives them: requests open the importer for their
// kind, a chosen file reaches the editor or the alert, the export sheet prepares its files and
// the exporter writes them where the user typed.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <future>
#include <memory>

#include "app/commands/CommandHooks.h"
#include "app/commands/Measure.h"
#include "app/inspector/InspectorPanel.h"
#include "app/shell/ExportSheet.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/SVGImportSheet.h"
#include "app/shell/WindowFiles.h"
#include "app/shell/tests/PanelWindow.h"
#include "app/shell/tests/WindowFixtures.h"
#include "core/document/MeshImport.h"
#include "core/document/Primitive.h"
#include "core/document/StepImport.h"
#include "core/maps/MapImport.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
namespace Exporter = TolvaCore::Exporter;
using namespace WindowFixtures;

// The path's bytes are read as UTF-8, so names with umlauts or other non-ASCII letters reach the
// panels unchanged where paths are UTF-8.
QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

// The stream is a temporary that closes at the end of the statement, so the bytes have been handed
// to the system before the caller opens the file again. An older file of the same name is emptied
// first, and binary mode keeps line ends as given.
void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that is not there reads as an empty string, so comparing the result with the expected
// bytes also fails when nothing was written.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each char becomes an unsigned byte modulo 256, so bytes above 127 keep their bit pattern and can
// be compared with stored file data.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A cube with all three sides equal, placed on the standard xy plane. It asks for a new body, so
// two of these in one project give two bodies to export instead of being joined.
TolvaCore::Primitive box(double side, TolvaKernel::Vec2 at) {
    return {{TolvaCore::Primitive::Kind::Box{{side, side, side}}},
            TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
            at,
            TolvaCore::ResultMode::newBody,
            std::nullopt};
}

// The settings come before the window because members are built in order and destroyed in reverse:
// the window is built with the settings and is gone before they are.
struct FilesWindow {
    QtSettings settings;
    ProjectWindow window;

    // The window has to be active before the tests send it keys. The check is an EXPECT because an
    // ASSERT returns from its function, which a constructor does not allow.
    explicit FilesWindow(TolvaCore::Project project = {}, std::optional<fs::path> path = std::nullopt)
        : window(std::move(project), std::move(path), ShellServices{settings}) {
        window.show();
        EXPECT_TRUE(waitUntilActive(window));
    }
    Editor& editor() { return window.editor(); }
    WindowFiles& files() { return window.files(); }

    /// Types a file name into a file panel in `folder` and presses Return.
    static void choose(QFileDialog* panel, const fs::path& folder, const QString& name) {
        // An ASSERT that fails here leaves this helper and not the test that called it, so the
        // callers check for the file or alert they expect afterwards.
        ASSERT_TRUE(panel);
        ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
        // The folder is set before the name is typed, since the panel resolves a bare name against
        // the folder it shows.
        panel->setDirectory(qpath(folder));
        // This is the object name of the name field in Qt's own file dialog. A native panel of the
        // platform has no such child, and the next check would fail.
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(field);
        // The exporter opens with a proposed name in the field. Selecting it makes the typed name
        // replace it instead of being added to it.
        field->selectAll();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
    }
    /// Chooses `file` in the importer.
    void import(const fs::path& file) {
        // An importer must be open already, through a request or openImporter; choose fails on a
        // null panel.
        choose(files().importer(), file.parent_path(), QString::fromStdString(file.filename().string()));
        // Runs what the panel posted when it was accepted. It does not wait for a reading on
        // another thread, so callers wait for the outcome of those themselves.
        QApplication::processEvents();
    }
    bool regenerated() {
        return waitFor([&] { return !editor().regenerating.get(); });
    }
};

/// The window with the command hooks the program installs, which read photos.
struct Hooked : StartUpHooks, FilesWindow {};

TEST(WindowFiles, RequestsOpenTheImporterForTheirKindAgainAndAgain) {
    FilesWindow w;
    Editor& e = w.editor();
    // The request sets one of the editor's properties, and setBack tells whether that same
    // property has been cleared again.
    struct Case {
        const char* name;
        std::function<void()> request;
        ImportKind kind;
        std::function<bool()> setBack;
    };
    const Case cases[] = {
        {"mesh", [&] { e.importFileRequest = true; }, ImportKind::mesh, [&] { return !e.importFileRequest.get(); }},
        {"map", [&] { e.mapFileRequest = true; }, ImportKind::map, [&] { return !e.mapFileRequest.get(); }},
        {"data", [&] { e.dataFileRequest = true; }, ImportKind::data, [&] { return !e.dataFileRequest.get(); }},
        {"photo", [&] { e.photoFileRequest = true; }, ImportKind::photo, [&] { return !e.photoFileRequest.get(); }},
        {"script", [&] { e.scriptRequest = ScriptRequest::runFile; }, ImportKind::runScript,
         [&] { return !e.scriptRequest.get(); }},
    };
    // The second round shows that cancelling leaves nothing behind that would stop the same
    // request from opening the importer again.
    for (const Case& c : cases)
        for (int time = 0; time < 2; ++time) {
            SCOPED_TRACE(std::string(c.name) + (time ? " again" : ""));
            c.request();
            // Checked without a wait: the assignment itself has to open the importer and clear the
            // request. A request left set could not signal a second time.
            EXPECT_TRUE(c.setBack());
            EXPECT_EQ(w.files().importKind(), c.kind);
            QFileDialog* importer = w.files().importer();
            ASSERT_TRUE(importer);
            ASSERT_TRUE(waitFor([&] { return importer->isVisible(); }));
            // Window modality blocks the project window under the panel but leaves other windows
            // of the program usable.
            EXPECT_EQ(importer->windowModality(), Qt::WindowModal);
            QTest::keyClick(importer, Qt::Key_Escape);
            // Escape starts the closing, but the importer may go a few events later. The next
            // round must not find the old one still there.
            ASSERT_TRUE(waitFor([&] { return !w.files().importer(); }));
            // Cancelled: no kind, and the last one remembered.
            EXPECT_FALSE(w.files().importKind());
            EXPECT_EQ(w.files().openedImport(), c.kind);
        }
}

TEST(WindowFiles, AStepFileInCapitalsImportsAsStep) {
    FilesWindow w;
    const fs::path folder = freshFolder("import-step");
    // The copy's extension is in capitals, so the importer has to choose its reader without regard
    // to case, both when the panel filters names and when the file is read.
    fs::copy_file(fs::path(QUARVEL_TEST_DATA) / "cylinder.step", folder / "x.STP");
    w.editor().importFileRequest = true;
    w.import(folder / "x.STP");
    // Read away from the window's thread.
    ASSERT_TRUE(waitFor([&] { return !w.editor().project->features.empty() || w.files().fileError(); }))
        << "the STEP file was never read";
    EXPECT_FALSE(w.files().fileError()) << w.files().fileError()->message.toStdString();
    // An ASSERT, because the next line reads the first feature and would run past the end of an
    // empty list.
    ASSERT_EQ(w.editor().project->features.size(), 1u);
    EXPECT_TRUE(w.editor().project->features[0].operation.is<TolvaCore::StepImport>());
    // Compares addresses: after the import the window must show the very project the editor holds,
    // not an earlier one or a copy.
    EXPECT_EQ(w.window.document(), w.editor().project.get());
}

TEST(WindowFiles, FailedImportsNameTheFileInOneAlertAndChangeNothing) {
    // Needs the hooks because one of the cases is a photo.
    Hooked w;
    const fs::path folder = freshFolder("import-failed");
    writeFile(folder / "broken.stl", "solid nothing\nendsolid\n");
    writeFile(folder / "empty.step", "");
    writeFile(folder / "notes.png", "not a picture");
    // The bytes FC and DF are ü and ß in Latin-1 and cannot stand like this in UTF-8. The literal
    // is split because a hex escape takes in all hex digits that follow, so the e would otherwise
    // become part of it.
    writeFile(folder / "latin1.txt", "box 10, 10, 10 # Gr\xFC\xDF"
                                     "e\n");
    // 1001 rows of 1000 numbers: more cells than any body is built from.
    std::string row = "1";
    // The row starts with one number and the loop adds 999, which makes 1000. With 1001 rows the
    // table has 1,001,000 cells, one row beyond the limit of 1,000,000 that the message names.
    for (int c = 1; c < 1000; ++c) row += ",1";
    std::string big;
    for (int r = 0; r < 1001; ++r) big += row + "\n";
    writeFile(folder / "big.csv", big);
    struct Case {
        std::function<void()> request;
        fs::path file;
        std::string message;
    };
    // The messages are compared whole, so a change of wording in a reader has to be made here too.
    const Case cases[] = {
        {[&] { w.editor().importFileRequest = true; }, folder / "broken.stl", "The file has no triangles."},
        {[&] { w.editor().importFileRequest = true; }, folder / "empty.step", "The file is empty."},
        {[&] { w.editor().photoFileRequest = true; }, folder / "notes.png",
         "This file is not a picture that can be read."},
        {[&] { w.editor().scriptRequest = ScriptRequest::runFile; }, folder / "latin1.txt",
         "The file “latin1.txt” is not UTF-8 text."},
        {[&] { w.editor().dataFileRequest = true; }, folder / "big.csv",
         "The table has more than 1000000 cells, too many to build a body from."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        c.request();
        w.import(c.file);
        // Meshes, STEP files, photos and tables are read away from the window's thread.
        ASSERT_TRUE(waitFor([&] { return w.files().fileError().has_value(); })) << "no alert came";
        EXPECT_EQ(w.files().fileError()->title, QStringLiteral("Import failed"));
        EXPECT_EQ(w.files().fileError()->message.toStdString(), c.message);
        // The alert has to show the same text as the error it stands for.
        EXPECT_EQ(w.files().alert()->text().toStdString(), c.message);
        // From here to the command check, nothing may be half begun: no script waiting to run, no
        // sheet, no step in the project and no open command.
        EXPECT_FALSE(w.files().scriptToRun());
        EXPECT_FALSE(w.files().runSheet());
        EXPECT_TRUE(w.editor().project->features.empty());
        EXPECT_FALSE(w.editor().command.get());
        // The alert stays until OK.
        QApplication::processEvents();
        ASSERT_TRUE(w.files().alert() && w.files().alert()->isVisible());
        QTest::keyClick(w.files().alert(), Qt::Key_Return);
        // The alert has to be gone before the next case starts. Otherwise that case's wait would
        // be satisfied by this error and compare the wrong message.
        ASSERT_TRUE(waitFor([&] { return !w.files().alert(); }));
        EXPECT_FALSE(w.files().fileError());
    }
    // A file that went between choosing and reading.
    w.files().importFile(qpath(folder / "gone.stl"));
    ASSERT_TRUE(waitFor([&] { return w.files().fileError().has_value(); })) << "no alert came";
    EXPECT_EQ(w.files().fileError()->message.toStdString(), "The file “gone.stl” does not exist.");
}

// Whatever the path chosen names, the import answers at once with a sentence naming it: a named
// pipe blocked the window until something wrote to it, a link to a device that never ends took
// memory until the program aborted, and a file larger than its kind takes was read whole first.
TEST(WindowFiles, AnImportOfWhatIsNoFileOrTooLargeIsRefusedAtOnce) {
    Hooked w;
    const fs::path folder = freshFolder("import-no-file");
    // Nobody writes to this pipe, and opening such a pipe for reading in the usual way waits for a
    // writer. An import that opens before it looks at the file's type would hang here.
    ASSERT_EQ(::mkfifo((folder / "pipe.stl").c_str(), 0600), 0);
    // The link checks two things: that the type is taken from what the link leads to, and that the
    // message still names the link the user chose.
    fs::create_symlink(folder / "pipe.stl", folder / "to-pipe.qvscript");
    // A device reports no useful length and never reaches an end, so neither a size limit nor
    // reading to the end would stop this import. Its type has to be looked at first.
    fs::create_symlink("/dev/zero", folder / "zero.stl");
    fs::create_symlink("/dev/zero", folder / "zero.csv");
    writeFile(folder / "huge.png", "");
    // Growing an empty file sets its length without storing the bytes, so the test needs next to
    // no disk space. 2,500,000,000 bytes are shown as 2.5 GB, counted in powers of ten, and pass
    // the 2 GB limit for photos.
    fs::resize_file(folder / "huge.png", 2'500'000'000); // sparse
    writeFile(folder / "huge.txt", "");
    // 9,000,000 bytes are 9 MB in the same decimal units, just above the 8 MB allowed for a
    // script. The limits differ by kind, so both are tried.
    fs::resize_file(folder / "huge.txt", 9'000'000);
    struct Case {
        std::function<void()> request;
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {[&] { w.editor().importFileRequest = true; }, "pipe.stl", "“pipe.stl” is a named pipe, not a file."},
        {[&] { w.editor().scriptRequest = ScriptRequest::runFile; }, "to-pipe.qvscript",
         "“to-pipe.qvscript” is a named pipe, not a file."},
        {[&] { w.editor().importFileRequest = true; }, "zero.stl", "“zero.stl” is a device, not a file."},
        {[&] { w.editor().dataFileRequest = true; }, "zero.csv", "“zero.csv” is a device, not a file."},
        {[&] { w.editor().photoFileRequest = true; }, "huge.png",
         "The file “huge.png” is too large: it holds 2.5 GB, and a file of its kind may hold at most 2 GB."},
        {[&] { w.editor().scriptRequest = ScriptRequest::runFile; }, "huge.txt",
         "The file “huge.txt” is too large: it holds 9 MB, and a file of its kind may hold at most 8 MB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.request();
        w.import(folder / c.file);
        ASSERT_TRUE(waitFor([&] { return w.files().fileError().has_value(); })) << "no alert came";
        EXPECT_EQ(w.files().fileError()->title, QStringLiteral("Import failed"));
        // The message comes before any content is looked at: the two large files hold nothing but
        // zeros, yet they are refused for their size and not as unreadable.
        EXPECT_EQ(w.files().fileError()->message.toStdString(), c.message);
        EXPECT_TRUE(w.editor().project->features.empty());
        EXPECT_FALSE(w.editor().command.get());
        QTest::keyClick(w.files().alert(), Qt::Key_Return);
        // Each case needs the last alert gone, or it would read the old error as its own.
        ASSERT_TRUE(waitFor([&] { return !w.files().alert(); }));
    }
}

TEST(WindowFiles, AScriptFileIsRunUnderItsNameWithoutExtension) {
    FilesWindow w;
    const fs::path folder = freshFolder("import-script");
    // The comment in the script holds ö and ß in UTF-8, so the check of the source below shows
    // that the text was decoded and not taken byte by byte.
    writeFile(folder / "gear.txt", "box 10, 10, 10 # Größe\n");
    w.editor().scriptRequest = ScriptRequest::runFile;
    w.import(folder / "gear.txt");
    // There is no wait here, unlike for meshes or drawings: the script has to be ready once import
    // has let the pending events run.
    ASSERT_TRUE(w.files().scriptToRun());
    EXPECT_EQ(w.files().scriptToRun()->name, QStringLiteral("gear"));
    EXPECT_EQ(w.files().scriptToRun()->source, QStringLiteral("box 10, 10, 10 # Größe\n"));
    ASSERT_TRUE(w.files().runSheet());
    // Dismissing the sheet has to drop the script as well, and at once, or it would still count as
    // waiting to be run.
    w.files().runSheet()->reject();
    EXPECT_FALSE(w.files().scriptToRun());
}

TEST(WindowFiles, AnSVGIsInsertedAtTheWidthTyped) {
    FilesWindow w;
    const fs::path folder = freshFolder("import-svg");
    // The view box is 40 by 10 units on 40 mm by 10 mm, so one unit is one millimetre. The drawing
    // holds a rectangle and a circle, which the last check counts as sketch entities.
    writeFile(folder / "plate.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="10mm" viewBox="0 0 40 10">)"
              R"(<rect x="0" y="0" width="40" height="10"/><circle cx="20" cy="5" r="3"/></svg>)");
    // The ribbon's SVG import opens the importer.
    w.files().openImporter(ImportKind::svg);
    // As no property of the editor requests a drawing here, the importer was opened by a direct
    // call; from the choice on, the path is that of the other kinds.
    w.import(folder / "plate.svg");
    // The drawing is read on a thread of its own.
    ASSERT_TRUE(waitFor([&] { return w.files().svgSheet() || w.files().fileError(); }));
    ASSERT_FALSE(w.files().fileError()) << w.files().fileError()->message.toStdString();
    SVGImportSheet* sheet = w.files().svgSheet();
    ASSERT_TRUE(sheet);
    // Typing needs the keyboard: Tab hands the width on only as the field loses it, which a field
    // of a window that is not active never does.
    ASSERT_TRUE(waitUntilActive(*sheet)) << "the sheet never took the keyboard";
    // The sheet starts at the size the file states, which is the base for the scaling below.
    EXPECT_DOUBLE_EQ(sheet->size().width(), 40);
    QLineEdit* widthField = nullptr;
    // The field is found by its accessible name, which has to stay the same in the sheet for this
    // test to find it.
    for (QLineEdit* f : sheet->findChildren<QLineEdit*>())
        if (f->accessibleName() == QStringLiteral("Width")) widthField = f;
    ASSERT_TRUE(widthField);
    widthField->setFocus();
    ASSERT_TRUE(waitForKeyboard(*widthField));
    widthField->selectAll();
    QTest::keyClicks(widthField, QStringLiteral("80"));
    QTest::keyClick(widthField, Qt::Key_Tab);
    // The sheet keeps the drawing's proportions: 40 by 10 is four to one, so a width of 80 gives a
    // height of 20.
    EXPECT_DOUBLE_EQ(sheet->size().height(), 20);
    sheet->grab().save(qpath(freshFolder("svg-sheet") / "svg-sheet.png"));
    // Return inserts.
    QTest::keyClick(sheet, Qt::Key_Return);
    // The sketch is looked at once the sheet has gone, when the insertion is complete.
    ASSERT_TRUE(waitFor([&] { return !w.files().svgSheet(); }));
    const auto sketch = w.editor().editingSketch();
    ASSERT_TRUE(sketch);
    // Four lines from the rectangle and one circle make five entities.
    EXPECT_EQ(sketch->entities.size(), 5u);
}

/// A project saved as Bracket with two boxes, Bracket and Lid.
struct TwoBoxes {
    // Tests give a copy of this project to their window, so the ids below stay usable for finding
    // the same bodies there.
    TolvaCore::Project project;
    UUID bracket, lid;
    TwoBoxes() {
        // The id returned for a step is also the key of the body that step makes, as the lines
        // below use it. The boxes are 40 apart and at most 20 wide, so they do not touch.
        bracket = project.append(box(20, {0, 0}), "Bracket");
        lid = project.append(box(10, {40, 0}), "Lid");
        // Export files take their names from the bodies, so these give Bracket.stl and Lid.stl
        // when each body has its own file.
        project.bodies[bracket].name = "Bracket";
        project.bodies[lid].name = "Lid";
    }
};

/// Presses a button of a dialog with the mouse.
void click(QAbstractButton* button) {
    // The finders below return null when they find nothing, so a missing button fails here and not
    // as a crash in the click.
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Returns the first button whose text matches exactly, whether it is visible or not, and null if
// there is none. Callers that care check visibility themselves.
QPushButton* buttonNamed(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// The sheet gives each body's box an accessible name made of a fixed start and the body's name,
// for example export.body.Lid. Null means that no such body is listed.
QCheckBox* bodyBox(QWidget* sheet, const QString& name) {
    for (QCheckBox* box : sheet->findChildren<QCheckBox*>())
        if (box->accessibleName() == "export.body." + name) return box;
    return nullptr;
}

/// Keeps the thread that reads drawings busy until opened, so that a reading waits on it.
class HeldReader {
public:
    explicit HeldReader(Editor& editor) {
        // The job waits on the shared future and does nothing else. Jobs handed to the same thread
        // afterwards queue behind it, which gives a test time to look at the window while a
        // reading is pending. The shared future can be copied along with the job and stays valid
        // after the promise has gone.
        editor.host().print.run([opened = opened_.get_future().share()] { opened.wait(); });
    }
    // Opens on the way out too. A failed ASSERT leaves the test early, and a thread still waiting
    // here would keep the window from shutting its threads down. For that reason the holder is
    // declared after the window and so destroyed before it.
    ~HeldReader() { open(); }
    void open() {
        // Setting a promise twice throws, and open runs again in the destructor after a test has
        // called it. The flag makes the second call do nothing.
        if (!open_) opened_.set_value();
        open_ = true;
    }

private:
    std::promise<void> opened_;
    bool open_ = false;
};

/// Waits until every job handed to the reading thread so far has run, and their answers with it.
bool readerDone(Editor& editor) {
    // The flag is shared with the job: if the wait below gives up, the job may still run later and
    // must not write to a variable of a function that has returned.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    // Jobs run in the order they were handed over, so once this one has run, those before it have
    // run too.
    editor.host().print.run([ran] { *ran = true; });
    const bool done = waitFor([&] { return ran->load(); });
    // The earlier jobs have posted their answers to the window's thread by now. One pass over the
    // events delivers them, so a caller can check that an answer changed nothing.
    QApplication::processEvents();
    return done;
}

TEST(WindowFiles, AnSVGTooLongToImportIsRefusedWhileTheWindowGoesOn) {
    FilesWindow w;
    const fs::path folder = freshFolder("import-svg-long");
    // A million and one lines.
    std::string path = "M0 0 h1";
    // The first h1 is one line and each of the 500,000 rounds adds two, which makes 1,000,001: one
    // more than the limit named in the message.
    for (int i = 0; i < 500000; ++i) path += " h1 v1";
    writeFile(folder / "stairs.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><path d=")" + path + R"("/></svg>)");
    // Held before the file is chosen, so the reading cannot finish before the sheet has been
    // looked at, however fast the machine is.
    HeldReader held(w.editor());
    w.files().openImporter(ImportKind::svg);
    w.import(folder / "stairs.svg");
    // While the reading waits, the window runs on and shows that it reads.
    ASSERT_TRUE(waitFor([&] { return w.files().reading() && w.files().reading()->isVisible(); }));
    ASSERT_TRUE(w.files().reading()->findChild<QLabel*>());
    EXPECT_EQ(w.files().reading()->findChild<QLabel*>()->text(), QStringLiteral("Reading “stairs.svg”…"));
    EXPECT_EQ(w.files().reading()->windowModality(), Qt::WindowModal);
    // Nothing can have been refused yet, as the reader has not started on the file.
    EXPECT_FALSE(w.files().fileError());
    const fs::path screens = freshFolder("import-svg-long-screens");
    // The pictures are for people to look at; no check depends on them.
    w.window.screen()->grabWindow(0).save(qpath(screens / "reading.png"));
    held.open();
    // Now the reader gets to the file, and the refusal comes back to the window as an error.
    ASSERT_TRUE(waitFor([&] { return w.files().fileError().has_value(); }));
    EXPECT_EQ(w.files().fileError()->message.toStdString(),
              "This SVG file has more than 1000000 lines and curves, too many to import.");
    // The reading sheet has to be gone by the time the error is set, so the alert does not appear
    // behind another sheet.
    EXPECT_FALSE(w.files().reading());
    EXPECT_FALSE(w.files().svgSheet());
    EXPECT_TRUE(w.editor().project->features.empty());
    ASSERT_TRUE(waitFor([&] { return w.files().alert() && w.files().alert()->isVisible(); }));
    w.window.screen()->grabWindow(0).save(qpath(screens / "refused.png"));
}

/// An elevation tile of 1201 × 1201 samples, 2.9 MB, rising to the east.
void writeTile(const fs::path& path) {
    constexpr int side = 1201;
    std::string bytes;
    // Two bytes a sample give 1201 × 1201 × 2 = 2,884,802 bytes, reserved at once to avoid growing
    // the string again and again.
    bytes.reserve(size_t(side) * side * 2);
    // The height of a sample is its column number, from 0 to 1200, written with the high byte
    // first. Column 300, for example, becomes the bytes 1 and 44, since 1 × 256 + 44 = 300.
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) bytes += {char(column >> 8), char(column & 0xff)};
    writeFile(path, bytes);
}

/// A file whose reading leaves the window's thread: the importer it is chosen in and what the
/// reading sheet is titled.
struct ReadAway {
    ImportKind kind;
    // The name the file is written under, which may differ from its source. It also appears in the
    // text of the reading sheet, and its extension matters to the importer.
    std::string file;
    // Held as UTF-8 and turned into a QString where it is compared.
    const char* title;
    /// Writes the file into a folder.
    std::function<void(const fs::path&)> write;
};

const ReadAway svgFile{ImportKind::svg, "plate.svg", "Insert SVG", [](const fs::path& path) {
                           writeFile(path,
                                     R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="40" height="10"/></svg>)");
                       }};
// A tile of this format is bare samples without a header, and by convention its name gives the
// south-west corner: here 45° north and 6° east. Another name would lose its place on the map.
const ReadAway mapFile{ImportKind::map, "N45E006.hgt", "Import Map", writeTile};
// STEP files and meshes share one importer and one title, and are told apart after the choice. The
// copy may overwrite, because the cancelling test writes each file twice into the same folder.
const ReadAway stepFile{ImportKind::mesh, "cylinder.step", "Import STEP, STL or 3MF", [](const fs::path& path) {
                            fs::copy_file(fs::path(QUARVEL_TEST_DATA) / "cylinder.step", path,
                                          fs::copy_options::overwrite_existing);
                        }};
const ReadAway meshFile{ImportKind::mesh, "corner.stl", "Import STEP, STL or 3MF", [](const fs::path& path) {
                            // A tetrahedron.
                            std::string text = "solid corner\n";
                            // The corners of each facet run counter-clockwise seen from outside,
                            // and each edge is shared by two facets in opposite directions, so the
                            // four triangles close into a solid.
                            const char* corners[4][3] = {{"0 0 0", "0 1 0", "1 0 0"},
                                                         {"0 0 0", "1 0 0", "0 0 1"},
                                                         {"0 0 0", "0 0 1", "0 1 0"},
                                                         {"1 0 0", "0 1 0", "0 0 1"}};
                            for (const auto& facet : corners) {
                                // A normal of zero states no direction, so the facing has to come
                                // from the order of the corners.
                                text += "facet normal 0 0 0\nouter loop\n";
                                for (const char* corner : facet) text += std::string("vertex ") + corner + "\n";
                                text += "endloop\nendfacet\n";
                            }
                            writeFile(path, text + "endsolid corner\n");
                        }};
const ReadAway photoFile{ImportKind::photo, "keys.png", "Import Photo Outline", [](const fs::path& path) {
                             // The editor's tests keep the photos.
                             fs::copy_file(fs::path(QUARVEL_TEST_DATA) /
                                               "../../../tests/data/photo/one-object-and-a-speck.png",
                                           path, fs::copy_options::overwrite_existing);
                         }};

// A line of headings and three rows of data, which is why the table is expected to count three
// rows.
const ReadAway dataFile{ImportKind::data, "sales.csv", "Data to 3D",
                        [](const fs::path& path) { writeFile(path, "month,sold\nJan,12\nFeb,30\nMar,18\n"); }};

/// Chooses the file of `c`, written into `folder`, in its importer and waits for the reading sheet.
bool startReading(FilesWindow& w, const ReadAway& c, const fs::path& folder) {
    // The caller has to hold the reader first. Without that, a small file could be read and its
    // sheet gone before the wait here ever saw it. A false result means that the sheet never
    // showed.
    c.write(folder / c.file);
    w.files().openImporter(c.kind);
    w.import(folder / c.file);
    return waitFor([&] { return w.files().reading() && w.files().reading()->isVisible(); });
}

TEST(WindowFiles, CancellingTheReadingOfAFileLeavesNothing) {
    Hooked w;
    const fs::path folder = freshFolder("import-cancel");
    // Both ways of dismissing a sheet are tried, since a button and a key can take different paths
    // to the same end.
    const std::pair<const char*, std::function<void(QDialog*)>> ways[] = {
        {"Cancel", [](QDialog* sheet) { click(buttonNamed(sheet, QStringLiteral("Cancel"))); }},
        {"Escape", [](QDialog* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); }},
    };
    // Six files and two ways make twelve rounds in one window, so anything a cancelled reading
    // left behind would show up in the rounds after it too.
    for (const ReadAway& c : {svgFile, mapFile, stepFile, meshFile, photoFile, dataFile})
        for (const auto& [name, cancel] : ways) {
            SCOPED_TRACE(c.file + ", " + name);
            HeldReader held(w.editor());
            ASSERT_TRUE(startReading(w, c, folder)) << "no reading sheet came";
            cancel(w.files().reading());
            // The reader is still held here, so the sheet has to close at once and not wait for
            // the reading to end.
            ASSERT_TRUE(waitFor([&] { return !w.files().reading(); })) << "the reading sheet stayed";
            held.open();
            // The cancelled reading is now allowed to finish. Its answer arrives when nobody wants
            // it any more, and checking before that would miss a late result slipping into the
            // project.
            ASSERT_TRUE(readerDone(w.editor())) << "the reading never ended";
            EXPECT_FALSE(w.files().svgSheet());
            EXPECT_FALSE(w.files().fileError());
            EXPECT_FALSE(w.editor().editingSketch());
            EXPECT_FALSE(w.editor().command.get());
            EXPECT_TRUE(w.editor().project->features.empty());
            // Attachments are checked apart from the steps: a file's bytes could stay in the
            // project although no step uses them.
            EXPECT_TRUE(w.editor().project->attachments.empty());
        }
}

TEST(WindowFiles, FilesAreReadAwayFromTheWindowThenGoIntoTheProject) {
    Hooked w;
    const fs::path folder = freshFolder("import-read-away");
    struct Case {
        ReadAway file;
        /// Whether what was read went in, once it did.
        std::function<bool()> done;
        std::function<void()> check;
    };
    // The return type is written out so that a reference comes back; without it the lambda would
    // return a copy of the feature on each call.
    const auto lastStep = [&]() -> const TolvaCore::Feature& { return w.editor().project->features.back(); };
    // The order matters, because the cases share one project. The map is cancelled, so the STEP
    // file gives the first step and the mesh the second, which is what their counts of 1 and 2
    // rely on. The commands for the photo and the table are cancelled in turn.
    const Case cases[] = {
        {mapFile, [&] { return w.editor().command.get().has_value(); },
         [&] {
             const auto& command = *w.editor().command.get();
             EXPECT_EQ(command.kind, Command::Kind::map);
             ASSERT_TRUE(command.attachment);
             EXPECT_EQ(command.attachment->name, "N45E006.hgt");
             // Read as elevations: the raster was read before the command began.
             ASSERT_TRUE(command.draft && command.draft->operation.is<TolvaCore::MapImport>());
             EXPECT_TRUE(
                 command.draft->operation.get<TolvaCore::MapImport>().values.is<TolvaCore::MapImport::Values::Data>());
             // Ends the command, so that the cases which wait for a command do not find this one
             // already open.
             w.editor().cancelCommand();
         }},
        {stepFile, [&] { return w.editor().project->features.size() == 1; },
         [&] {
             ASSERT_TRUE(lastStep().operation.is<TolvaCore::StepImport>());
             // The file's own bytes are kept with the project.
             const auto& step = lastStep().operation.get<TolvaCore::StepImport>();
             EXPECT_EQ(step.file, "cylinder.step");
             // The attachment is compared byte for byte with the source, so the file must be kept
             // as it was and not written anew from what was read.
             EXPECT_EQ(w.editor().project->attachments.at(step.file),
                       bytesOf(readFile(fs::path(QUARVEL_TEST_DATA) / "cylinder.step")));
             // A newly imported step becomes the selected one.
             EXPECT_EQ(w.editor().selectedFeature.get(), std::optional(lastStep().id));
         }},
        {meshFile, [&] { return w.editor().project->features.size() == 2; },
         [&] {
             ASSERT_TRUE(lastStep().operation.is<TolvaCore::MeshImport>());
             // One triangle for each of the four facets written above.
             EXPECT_EQ(lastStep().operation.get<TolvaCore::MeshImport>().triangleCount(), 4u);
             // The body is named after the file without its extension, and is found under the id
             // of its step.
             EXPECT_EQ(w.editor().project->bodies.at(lastStep().id).name, "corner");
         }},
        {photoFile, [&] { return w.editor().command.get().has_value(); },
         [&] {
             EXPECT_EQ(w.editor().command.get()->kind, Command::Kind::photoOutline);
             w.editor().cancelCommand();
         }},
        {dataFile, [&] { return w.editor().command.get().has_value(); },
         [&] {
             // The table read away from the window is the one the panel shows.
             const auto table = commandHooks().draftDataTable(w.editor());
             // Three rows leave out the line of headings. The second comparison is of the tables'
             // identity as the command holds it, so the panel does not have to read the file
             // again.
             EXPECT_TRUE(table && table->rowCount() == 3 && table == w.editor().command.get()->dataTable);
             w.editor().cancelCommand();
         }},
    };
    const fs::path screens = freshFolder("import-read-away-screens");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.file);
        HeldReader held(w.editor());
        // While the reading waits, the window runs on and shows that it reads.
        ASSERT_TRUE(startReading(w, c.file, folder)) << "no reading sheet came";
        EXPECT_EQ(w.files().reading()->windowTitle(), QString::fromUtf8(c.file.title));
        ASSERT_TRUE(w.files().reading()->findChild<QLabel*>());
        EXPECT_EQ(w.files().reading()->findChild<QLabel*>()->text(),
                  QStringLiteral("Reading “%1”…").arg(QString::fromStdString(c.file.file)));
        EXPECT_EQ(w.files().reading()->windowModality(), Qt::WindowModal);
        // Shows that the wait after opening measures this reading and not something left over from
        // the case before.
        EXPECT_FALSE(c.done());
        w.window.screen()->grabWindow(0).save(qpath(screens / (c.file.file + ".png")));
        held.open();
        // Both are required: the reading sheet has gone and the result is in. A failed reading
        // would meet the first alone.
        ASSERT_TRUE(waitFor([&] { return !w.files().reading() && c.done(); })) << "what was read never went in";
        EXPECT_FALSE(w.files().fileError());
        c.check();
    }
}

TEST(WindowFiles, TwoBodiesInOne3MFAreProposedUnderTheProjectsName) {
    TwoBoxes sample;
    const fs::path folder = freshFolder("export-3mf");
    // The project is given a path, and the part before the extension is what the export proposes
    // as its name.
    FilesWindow w(sample.project, folder / "Bracket.quarvel");
    // The bodies to export come from the regenerated result, so the sheet is not opened before
    // both exist.
    ASSERT_TRUE(waitFor([&] { return !w.editor().regenerating.get() && w.editor().result->bodies.size() == 2; }));
    // The format and the choice of one file are stored before the sheet opens, as the sheet takes
    // its starting options from the settings.
    w.settings.set(Editor::exportFormatKey, std::string("3mf"));
    w.settings.set(Editor::exportFilePerBodyKey, false);

    QTest::keyClick(&w.window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ExportSheet* sheet = w.files().exportSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(w.files().exportPreset());
    // The request is cleared as soon as the sheet is up, so the shortcut can ask again later.
    EXPECT_FALSE(w.editor().exportRequest.get());
    // The files are made before the user presses Export; until then the sheet has no size to show.
    ASSERT_TRUE(waitFor([&] { return sheet->model().files().has_value(); }));
    EXPECT_TRUE(sheet->status()->text().startsWith(QStringLiteral("Bracket.3mf, ")))
        << sheet->status()->text().toStdString();
    EXPECT_TRUE(sheet->status()->text().endsWith(QStringLiteral(" kB"))) << sheet->status()->text().toStdString();
    EXPECT_TRUE(sheet->exportButton()->isEnabled());
    const fs::path screens = freshFolder("export-sheet");
    w.window.screen()->grabWindow(0).save(qpath(screens / "over-window.png"));
    sheet->grab().save(qpath(screens / "sheet.png"));

    click(sheet->exportButton());
    ASSERT_TRUE(waitFor([&] { return !w.files().exportSheet(); }));
    EXPECT_FALSE(w.files().exportPreset());
    QFileDialog* exporter = w.files().exporter();
    ASSERT_TRUE(exporter);
    ASSERT_TRUE(waitFor([&] { return exporter->isVisible(); }));
    EXPECT_EQ(exporter->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("Bracket.3mf"));
    // The name is typed without an extension, and the file still appears as Bracket.3mf because
    // the exporter adds it.
    FilesWindow::choose(exporter, folder, QStringLiteral("Bracket"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "Bracket.3mf"); }));
    EXPECT_FALSE(w.files().fileError());
    // The choices are remembered for the next export.
    EXPECT_EQ(w.settings.string(Editor::exportFormatKey), "3mf");
    EXPECT_EQ(w.settings.string(Editor::exportQualityKey), "normal");
    EXPECT_TRUE(w.settings.value(Editor::exportFilePerBodyKey));
}

TEST(WindowFiles, SeveralFilesGoIntoAFolderNamedAfterAProjectNeverSaved) {
    TwoBoxes sample;
    // No path is passed, so the project has no name of its own and the proposal below falls back
    // to Untitled.
    FilesWindow w(sample.project);
    ASSERT_TRUE(waitFor([&] { return !w.editor().regenerating.get() && w.editor().result->bodies.size() == 2; }));
    w.settings.set(Editor::exportFormatKey, std::string("stl"));
    w.settings.set(Editor::exportFilePerBodyKey, true);
    // The toolbar's Export button.
    auto* bar = w.window.findChild<QToolBar*>(QStringLiteral("Toolbar"));
    // The action is found by its text and then its button through the toolbar, so the click takes
    // the way of a user's mouse and not a direct trigger.
    QAction* exportAction = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == QStringLiteral("Export")) exportAction = action;
    ASSERT_TRUE(exportAction);
    click(qobject_cast<QToolButton*>(bar->widgetForAction(exportAction)));
    ExportSheet* sheet = w.files().exportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->model().files().has_value(); }));
    // Two bodies with a file for each make two files, which need a folder to go into.
    EXPECT_TRUE(sheet->status()->text().startsWith(QStringLiteral("2 files in a folder, ")));
    click(sheet->exportButton());
    QFileDialog* exporter = w.files().exporter();
    ASSERT_TRUE(exporter);
    ASSERT_TRUE(waitFor([&] { return exporter->isVisible(); }));
    // The folder's name joins the project's name and the format, as there is no extension to tell
    // the format.
    EXPECT_EQ(exporter->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("Untitled STL"));
    const fs::path folder = freshFolder("export-folder");
    FilesWindow::choose(exporter, folder, QStringLiteral("Untitled STL"));
    // The typed name becomes the folder, and the bodies' names become the files in it.
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "Untitled STL" / "Lid.stl"); }));
    EXPECT_TRUE(fs::exists(folder / "Untitled STL" / "Bracket.stl"));
}

TEST(WindowFiles, TheSheetWantsABodyAndDropsStalePreparations) {
    TwoBoxes sample;
    // Both bodies are hidden, so the preset for visible bodies below starts with nothing chosen.
    sample.project.bodies[sample.bracket].hidden = true;
    sample.project.bodies[sample.lid].hidden = true;
    FilesWindow w(sample.project);
    ASSERT_TRUE(waitFor([&] { return !w.editor().regenerating.get() && w.editor().result->bodies.size() == 2; }));
    w.settings.set(Editor::exportFormatKey, std::string("stl"));
    w.settings.set(Editor::exportFilePerBodyKey, false);
    // Sets the editor's property directly; the sheet has to be there when the assignment returns,
    // as the next line looks for it without a wait.
    w.editor().exportRequest = Exporter::Preset{Exporter::Preset::Kind::visible, {}};
    ExportSheet* sheet = w.files().exportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->status()->text(), QStringLiteral("Choose at least one body to export."));
    EXPECT_FALSE(sheet->exportButton()->isEnabled());
    EXPECT_FALSE(bodyBox(sheet, "Bracket")->isChecked());

    // A body switched on and off again before its files are made leaves no files behind.
    click(bodyBox(sheet, "Lid"));
    EXPECT_EQ(sheet->status()->text(), QStringLiteral("Preparing…"));
    click(bodyBox(sheet, "Lid"));
    click(bodyBox(sheet, "Bracket"));
    ASSERT_TRUE(waitFor([&] { return sheet->model().files().has_value(); }));
    // Gives a late answer for Lid time to arrive. If it were accepted, it would replace the files
    // for Bracket and the next check would see its name.
    QTest::qWait(100);
    // Takes the part before the first comma, which is the file's name, and leaves out the size
    // that follows it.
    EXPECT_EQ(sheet->status()->text().section(',', 0, 0), QStringLiteral("Bracket.stl"));

    // All: two bodies in one STL file draw the remark.
    click(buttonNamed(sheet, QStringLiteral("All")));
    EXPECT_EQ(sheet->model().options().bodies.size(), 2u);
    // The label may exist while hidden, so it has to be found and be visible as well.
    bool remarkShown = false;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("STL has no objects")) && label->isVisible()) remarkShown = true;
    EXPECT_TRUE(remarkShown);
    EXPECT_TRUE(buttonNamed(sheet, QStringLiteral("One file per body"))->isVisible());
    click(buttonNamed(sheet, QStringLiteral("STEP")));
    // The fineness of triangles has no meaning for STEP, which stores the surfaces themselves, so
    // the choice is hidden.
    EXPECT_FALSE(buttonNamed(sheet, QStringLiteral("Fine"))->isVisible());
    sheet->grab().save(qpath(freshFolder("export-sheet-step") / "sheet.png"));
    // Cancel forgets the changes.
    click(buttonNamed(sheet, QStringLiteral("Cancel")));
    ASSERT_TRUE(waitFor([&] { return !w.files().exportSheet(); }));
    EXPECT_FALSE(w.files().exportPreset());
    // STEP was chosen in the sheet, but the stored format is still the one set before it opened.
    EXPECT_EQ(w.settings.string(Editor::exportFormatKey), "stl");
}

// The prepared file may be as large as memory allows: it is handed on, not copied, and written
// away from the window's thread, however long that takes.
TEST(WindowFiles, ExportHandsOnThePreparedBytesThemselves) {
    TwoBoxes sample;
    FilesWindow w(sample.project);
    ASSERT_TRUE(waitFor([&] { return !w.editor().regenerating.get() && w.editor().result->bodies.size() == 2; }));
    const uint8_t* handed = nullptr;
    // The sheet is made here directly, with a handler of the test's own in place of the window's,
    // so the bytes can be seen at the moment they are handed over.
    ExportSheet sheet(
        w.editor(), "Parts", w.editor().exportOptions({}),
        [&](std::vector<Exporter::File> files, const Exporter::Options&) { handed = files.front().data.data(); },
        &w.window);
    sheet.show();
    ASSERT_TRUE(waitFor([&] { return sheet.model().files().has_value(); }));
    // The address is noted before the click. Moving a vector keeps its buffer and so this address,
    // while a copy would have a buffer of its own.
    const uint8_t* prepared = sheet.model().files()->front().data.data();
    click(sheet.exportButton());
    // The two pointers are only compared and not read, since the files given to the handler no
    // longer exist here.
    EXPECT_EQ(handed, prepared);
}

TEST(WindowFiles, AnExportIsWrittenAwayFromTheWindowsThread) {
    TwoBoxes sample;
    const fs::path folder = freshFolder("export-away");
    FilesWindow w(sample.project);
    ASSERT_TRUE(waitFor([&] { return !w.editor().regenerating.get() && w.editor().result->bodies.size() == 2; }));
    w.settings.set(Editor::exportFormatKey, std::string("stl"));
    w.settings.set(Editor::exportFilePerBodyKey, false);
    QTest::keyClick(&w.window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ExportSheet* sheet = w.files().exportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->model().files().has_value(); }));
    // Copied before the click, because the export hands the bytes on and the sheet goes away with
    // its model.
    const std::vector<uint8_t> prepared = sheet->model().files()->front().data;
    // While the thread that writes is held, the window has the panel's answer and no file yet.
    HeldReader held(w.editor());
    click(sheet->exportButton());
    FilesWindow::choose(w.files().exporter(), folder, QStringLiteral("Parts"));
    QApplication::processEvents();
    // The panel has been answered and the events have run, so a file here would mean that the
    // window's own thread wrote it.
    EXPECT_FALSE(fs::exists(folder / "Parts.stl"));
    held.open();
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "Parts.stl"); }));
    EXPECT_EQ(bytesOf(readFile(folder / "Parts.stl")), prepared);
    EXPECT_FALSE(w.files().fileError());
}

TEST(WindowFiles, AnExportStillWaitingWhenTheWindowGoesIsWrittenAsItGoes) {
    const fs::path folder = freshFolder("export-at-close");
    // Held by pointer so that the test decides when the window goes and can look at the folder
    // afterwards.
    auto w = std::make_unique<FilesWindow>();
    HeldReader held(w->editor());
    // Let go once the file panels have gone, before the window's threads stop.
    QObject::connect(&w->files(), &QObject::destroyed, [&held] { held.open(); });
    // The exporter is opened without a sheet, as the bytes do not matter here and the window has
    // no bodies.
    w->files().presentExporter(ExportDocument{bytesOf("solid")}, ExportTarget{"Part", "stl", false},
                               QStringLiteral("STL files (*.stl)"));
    FilesWindow::choose(w->files().exporter(), folder, QStringLiteral("Part"));
    QApplication::processEvents();
    EXPECT_FALSE(fs::exists(folder / "Part.stl"));
    w.reset();
    // No wait is needed or wanted: once the window has been destroyed, the file has to be
    // complete.
    EXPECT_EQ(readFile(folder / "Part.stl"), "solid");
}

TEST(WindowFiles, AFailedExportKeepsTheOldFile) {
    FilesWindow w;
    const fs::path folder = freshFolder("export-failed");
    // An ordinary file with the name the exported folder is to have, so the export would have to
    // replace it.
    writeFile(folder / "Parts", "old");
    // Two names that one folder on a printer's card cannot hold apart.
    w.files().presentExporter(ExportDocument{ExportDocument::Folder{{"a.stl", {1}}, {"A.stl", {2}}}},
                              ExportTarget{"Parts", "", true}, QStringLiteral("Folders (*)"));
    // The panel asks before replacing what is there.
    QTimer confirm;
    // The question runs its own event loop inside the key press in choose, so the test cannot
    // answer it in the next line. The timer still fires in that loop. The window's own alert is
    // left alone, or the timer might close it before it is checked.
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box != w.files().alert())
            box->button(QMessageBox::Yes)->click();
    });
    confirm.start(20);
    FilesWindow::choose(w.files().exporter(), folder, QStringLiteral("Parts"));
    ASSERT_TRUE(waitFor([&] { return w.files().fileError().has_value(); }));
    EXPECT_EQ(w.files().fileError()->title, QStringLiteral("Export failed"));
    EXPECT_EQ(w.files().fileError()->message.toStdString(), "The export holds two files named “A.stl”.");
    // The user agreed to the replacement, yet the old content has to survive because nothing could
    // take its place.
    EXPECT_EQ(readFile(folder / "Parts"), "old");
}

TEST(WindowFiles, AnImageToSaveIsOfferedAsPNG) {
    FilesWindow w;
    // The four bytes are the start of a PNG file and no whole picture. That is enough, as the
    // exporter writes what it is given without decoding it.
    w.editor().imageToSave = ImageToSave{"View.png", {0x89, 'P', 'N', 'G'}};
    EXPECT_FALSE(w.editor().imageToSave.get());
    QFileDialog* exporter = w.files().exporter();
    ASSERT_TRUE(exporter);
    ASSERT_TRUE(waitFor([&] { return exporter->isVisible(); }));
    EXPECT_EQ(exporter->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("View.png"));
    // The suffix is what turns the typed name Shot into Shot.png below.
    EXPECT_EQ(exporter->defaultSuffix(), QStringLiteral("png"));
    const fs::path folder = freshFolder("export-png");
    FilesWindow::choose(exporter, folder, QStringLiteral("Shot"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "Shot.png"); }));
    // The escape ends after 89 because P is no hex digit, so the literal is the same four bytes.
    EXPECT_EQ(readFile(folder / "Shot.png"), "\x89PNG");
}

TEST(WindowToolbar, TheInspectorSwitchHidesAndShowsTheInspector) {
    FilesWindow w;
    auto* bar = w.window.findChild<QToolBar*>(QStringLiteral("Toolbar"));
    QAction* inspector = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == QStringLiteral("Inspector")) inspector = action;
    ASSERT_TRUE(inspector);
    // The tip names what a click would do next, so it says Hide while the inspector is shown.
    EXPECT_EQ(inspector->toolTip(), QStringLiteral("Hide Inspector"));
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(inspector));
    click(button);
    EXPECT_EQ(inspector->toolTip(), QStringLiteral("Show Inspector"));
    // The user's wish holds after a command closes.
    beginMeasure(w.editor());
    w.editor().cancelCommand();
    bool inspectorShown = false;
    // Looks through the direct children of the central widget by class name, which Qt gives with
    // its namespace. If there is no such panel, it counts as not shown.
    for (QWidget* child : w.window.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->metaObject()->className() == QByteArray("Quarvel::InspectorPanel"))
            inspectorShown = child->isVisible();
    EXPECT_FALSE(inspectorShown);
    // The same button brings the inspector back, so the switch works in both directions after the
    // command as well.
    click(button);
    EXPECT_EQ(inspector->toolTip(), QStringLiteral("Hide Inspector"));
    w.window.grab().save(qpath(freshFolder("toolbar") / "window.png"));
}

} // namespace
} // namespace Quarvel
