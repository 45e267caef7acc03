// A STEP round trip: a part read through File ▸ Import, moved by dragging its X arrow, written
// through File ▸ Export as STEP, and the file read back by an outside STEP reader (occt-draw's
// DRAWEXE), which must find it valid, with the import's solids, moved by the drag's distance.
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <fstream>

#include "app/commands/Gizmos.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/Shell.h"
#include "app/shell/Viewport.h"
#include "app/shell/sessions/Session.h"

namespace Quarvel::Sessions {
namespace {

namespace fs = std::filesystem;
using TolvaKernel::Vec3;

/// How far along the X arrow the part is dragged, mm: a whole number of snap steps at the view's
/// scale, so the pixels' rounding snaps back to it.
constexpr double dragDistance = 100;
/// Where the pointer takes the arrow: this far along its handle from the tip, points.
constexpr double gripPoints = 25;
/// Reading, writing and the outside reader's check of a part of 375 faces take their time.
constexpr Milliseconds fileTimeout{180000};
/// How long the camera stands still before the view counts as framed: twice a camera move.
constexpr Milliseconds stillCamera =
    std::chrono::duration_cast<Milliseconds>(std::chrono::duration<double>(2 * Editor::cameraMoveDuration));
/// Positions in the project after the move, mm.
constexpr double positionTolerance = 1e-6;
/// The outside reader widens its box of the export by the tolerance of its shape, mm.
constexpr double readerBoxTolerance = 1e-3;

/// Unpacks the gzipped sample `name` of the STEP tests into `folder`.
fs::path unpackSample(const std::string& name, const fs::path& folder) {
    const fs::path from = fs::path(QUARVEL_STEP_SAMPLES) / (name + ".gz"), to = folder / name;
    gzFile in = gzopen(from.c_str(), "rb");
    if (!in) return {};
    std::ofstream out(to, std::ios::binary);
    std::array<char, 1 << 16> buffer;
    for (int n; (n = gzread(in, buffer.data(), unsigned(buffer.size()))) > 0;) out.write(buffer.data(), n);
    gzclose(in);
    return to;
}

/// The visible file panel of the window that opens or saves, or none.
QFileDialog* filePanel(ProjectWindow& window, QFileDialog::AcceptMode mode) {
    for (QFileDialog* panel : window.findChildren<QFileDialog*>())
        if (panel->isVisible() && panel->acceptMode() == mode) return panel;
    return nullptr;
}

/// What the outside reader finds in one STEP file.
struct Reading {
    bool valid = false;
    int solids = -1;
    std::array<double, 6> box{}; // min x, y, z, max x, y, z
};

/// The reader's settings for STEP files with its repairs of the shapes it reads turned off: the
/// check is of the file as written, and repairing a part of tens of thousands of faces takes the
/// reader many minutes. None when its settings are not where they are installed.
std::optional<QString> unrepairedSettings(const fs::path& folder) {
    const QString installed =
        qEnvironmentVariable("CSF_STEPDefaults", QStringLiteral("/usr/share/opencascade/resources/XSTEPResource"));
    QFile in(installed + QStringLiteral("/STEP"));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray text = in.readAll();
    text.replace(QByteArrayLiteral("FromSTEP.exec.op : FixShape"), QByteArrayLiteral("FromSTEP.exec.op :"));
    fs::create_directories(folder);
    QFile out(QString::fromStdString((folder / "STEP").string()));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return std::nullopt;
    return QString::fromStdString(folder.string());
}

/// Reads `files` with DRAWEXE; none when it is not installed. The reader loads its plugins by their
/// unversioned library names, which only the -dev package provides: the installed versioned
/// libraries are linked under those names in `scratch`.
std::optional<std::vector<Reading>> readWithDRAWEXE(const std::vector<fs::path>& files, const fs::path& scratch) {
    QString draw = QStandardPaths::findExecutable(QStringLiteral("DRAWEXE"));
    if (draw.isEmpty()) draw = QStandardPaths::findExecutable(QStringLiteral("occt-draw"));
    if (draw.isEmpty()) return std::nullopt;
    const fs::path libraries = scratch / "lib";
    fs::create_directories(libraries);
    for (const char* folder : {"/usr/lib", "/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            const auto so = name.find(".so.");
            if (name.rfind("libTK", 0) != 0 || so == std::string::npos) continue;
            fs::create_symlink(entry.path(), libraries / (name.substr(0, so) + ".so"), error);
        }
    }
    const fs::path script = scratch / "read.tcl";
    {
        std::ofstream tcl(script);
        tcl << "pload MODELING DATAEXCHANGE\n";
        for (size_t i = 0; i < files.size(); ++i)
            tcl << "stepread {" << files[i].string() << "} r" << i << " *\n"
                << "eval compound [directory r" << i << "_*] c" << i << "\n"
                << "puts \"== " << i << "\"\n"
                << "puts [nbshapes c" << i << "]\n"
                << "puts [checkshape c" << i << "]\n"
                << "puts \"box [bounding c" << i << "]\"\n";
        tcl << "exit\n";
    }
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString path = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                       QString::fromStdString(libraries.string()) + (path.isEmpty() ? QString() : ":" + path));
    if (const auto settings = unrepairedSettings(scratch / "settings"))
        environment.insert(QStringLiteral("CSF_STEPDefaults"), *settings);
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(draw, {QStringLiteral("-b"), QStringLiteral("-f"), QString::fromStdString(script.string())});
    if (!reader.waitForFinished(int(fileTimeout.count()) * 3)) return std::vector<Reading>{};
    std::vector<Reading> readings;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n')) {
        const QStringList words = line.simplified().split(' ');
        if (line.startsWith(QStringLiteral("== "))) readings.emplace_back();
        if (readings.empty()) continue;
        Reading& r = readings.back();
        if (line.contains(QStringLiteral("This shape seems to be valid"))) r.valid = true;
        if (words.size() == 3 && words[0] == QStringLiteral("SOLID") && words[1] == QStringLiteral(":"))
            r.solids = words[2].toInt();
        if (words.size() == 7 && words[0] == QStringLiteral("box"))
            for (size_t k = 0; k < 6; ++k) r.box[k] = words[qsizetype(k) + 1].toDouble();
    }
    return readings;
}

TEST(WindowSessions, StepRoundTrip) {
    Session s;
    ProjectWindow* made = s.newProject();
    ASSERT_TRUE(made);
    ProjectWindow& w = *made;
    if (!w.viewport().renderer()) GTEST_SKIP() << "no OpenGL 3.3 here";
    Editor& editor = w.editor();

    s.step(QStringLiteral("File ▸ Import STEP, STL or 3MF…"));
    const fs::path sample = unpackSample("frame.step", s.files());
    ASSERT_TRUE(s.check(fs::exists(sample), QStringLiteral("the sample frame.step is missing")));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("File"), QStringLiteral("Import STEP, STL or 3MF…")}));
    ASSERT_TRUE(s.waitFor([&] { return filePanel(w, QFileDialog::AcceptOpen) != nullptr; },
                          QStringLiteral("no file panel opened")));
    ASSERT_TRUE(s.click(QStringLiteral("fileNameEdit")));
    s.type(QString::fromStdString(sample.string()));
    s.press(Qt::Key_Return);
    ASSERT_TRUE(s.waitFor([&] { return !editor.result->bodies.empty() && !editor.regenerating.get(); },
                          QStringLiteral("the part did not appear"), fileTimeout));
    s.settle();
    ASSERT_TRUE(s.check(s.find(QStringLiteral("frame")) != nullptr, QStringLiteral("the timeline has no “frame”")));
    const TolvaCore::BodyResult& part = editor.result->bodies.front();
    const TolvaKernel::Shape::Bounds imported = part.shape->bounds();
    const int importedSolids = part.shape->solidCount();
    // The view frames the new part in a camera move; the user waits until it stands still.
    Camera seen = editor.camera.get();
    auto stillSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(s.waitFor(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!(editor.camera.get() == seen)) seen = editor.camera.get(), stillSince = now;
            return now - stillSince > stillCamera;
        },
        QStringLiteral("the view does not stand still")));
    s.shot(QStringLiteral("imported"));

    s.step(QStringLiteral("Click the part"));
    // A point the part shows: the middle of its largest facet (the part alone is in the view).
    const TolvaKernel::Mesh& mesh = *part.mesh;
    Vec3 onPart;
    double largest = -1;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        std::array<Vec3, 3> p;
        for (size_t k = 0; k < 3; ++k) {
            const auto& q = mesh.positions[mesh.indices[t + k]];
            p[k] = {q.x, q.y, q.z};
        }
        const double area = TolvaKernel::length(TolvaKernel::cross(p[1] - p[0], p[2] - p[0]));
        if (area > largest) largest = area, onPart = (p[0] + p[1] + p[2]) / 3.0;
    }
    ASSERT_TRUE(s.hoverAt(onPart));
    ASSERT_TRUE(s.clickAt(onPart));
    ASSERT_TRUE(s.waitFor([&] { return !editor.selection->empty(); }, QStringLiteral("the click selected nothing")));

    s.step(QStringLiteral("Arrange ▸ Move / Copy"));
    ASSERT_TRUE(s.click(QStringLiteral("Arrange")));
    ASSERT_TRUE(s.click(QStringLiteral("Move / Copy")));
    ASSERT_TRUE(s.waitFor([&] { return gizmos(editor).size() == 3; }, QStringLiteral("the move shows no arrows")));
    s.settle();
    s.shot(QStringLiteral("move-arrows"));

    s.step(QStringLiteral("Drag the X arrow"));
    // Where the user sees the red arrow: from its tip along its handle on screen.
    const Gizmo arrow = gizmos(editor).front();
    const Vec3 tip = arrow.origin + arrow.direction * arrow.value;
    const auto tipPixel = s.pixelOf(tip), aheadPixel = s.pixelOf(tip + arrow.direction * 10);
    ASSERT_TRUE(s.check(tipPixel && aheadPixel, QStringLiteral("the arrow is behind the eye")));
    const QPointF along = QPointF(*aheadPixel - *tipPixel);
    const double pointsPerMM = std::hypot(along.x(), along.y()) / 10;
    ASSERT_TRUE(s.check(pointsPerMM > 0, QStringLiteral("the arrow points at the viewer")));
    const Vec3 grip = tip + arrow.direction * (gripPoints / pointsPerMM);
    ASSERT_TRUE(s.dragIn(grip, grip + arrow.direction * dragDistance));
    s.settle();
    QWidget* x = s.find(QStringLiteral("X"));
    auto* xField = qobject_cast<QLineEdit*>(x);
    ASSERT_TRUE(s.check(xField && xField->text() == QStringLiteral("100"),
                        QStringLiteral("the panel's X shows “%1”, not 100").arg(xField ? xField->text() : QString())));
    s.shot(QStringLiteral("dragged"));

    s.step(QStringLiteral("OK"));
    ASSERT_TRUE(s.click(QStringLiteral("OK")));
    ASSERT_TRUE(s.waitFor([&] { return !editor.command.get() && !editor.regenerating.get(); },
                          QStringLiteral("the move did not end")));
    s.settle();
    ASSERT_TRUE(s.check(s.find(QStringLiteral("Move 1")) != nullptr, QStringLiteral("the timeline has no “Move 1”")));
    const TolvaKernel::Shape::Bounds moved = editor.result->bodies.front().shape->bounds();
    ASSERT_TRUE(s.check(
        std::abs(moved.min.x - imported.min.x - dragDistance) < positionTolerance &&
            std::abs(moved.min.y - imported.min.y) < positionTolerance &&
            std::abs(moved.min.z - imported.min.z) < positionTolerance,
        QStringLiteral("the part moved to x %1, not %2 further").arg(moved.min.x).arg(imported.min.x + dragDistance)));
    s.shot(QStringLiteral("moved"));

    s.step(QStringLiteral("File ▸ Export… as STEP"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("File"), QStringLiteral("Export…")}));
    ASSERT_TRUE(s.waitFor([&] { return s.find(QStringLiteral("STEP")) != nullptr; },
                          QStringLiteral("the export sheet did not open")));
    ASSERT_TRUE(s.click(QStringLiteral("STEP")));
    ASSERT_TRUE(s.waitFor(
        [&] {
            QWidget* button = s.find(QStringLiteral("Export…"));
            return button && button->isEnabled();
        },
        QStringLiteral("the export sheet made no file"), fileTimeout));
    ASSERT_TRUE(s.click(QStringLiteral("Export…")));
    ASSERT_TRUE(s.waitFor([&] { return filePanel(w, QFileDialog::AcceptSave) != nullptr; },
                          QStringLiteral("no file panel opened to save")));
    const fs::path exported = s.files() / "moved.step";
    ASSERT_TRUE(s.click(QStringLiteral("fileNameEdit")));
    s.press(Qt::Key_A, Qt::ControlModifier);
    s.type(QString::fromStdString(exported.string()));
    s.press(Qt::Key_Return);
    ASSERT_TRUE(s.waitFor([&] { return fs::exists(exported) && !filePanel(w, QFileDialog::AcceptSave); },
                          QStringLiteral("no file was written"), fileTimeout));
    s.shot(QStringLiteral("exported"));

    s.step(QStringLiteral("The outside reader checks the file"));
    const auto readings = readWithDRAWEXE({exported}, s.files() / "reader");
    if (!readings) {
        s.finish();
        GTEST_SKIP() << "DRAWEXE (package occt-draw) is not installed: the export was not read back";
    }
    ASSERT_TRUE(s.check(readings->size() == 1, QStringLiteral("the reader did not finish")));
    const Reading& read = readings->front();
    EXPECT_TRUE(s.check(read.solids == importedSolids,
                        QStringLiteral("the reader counts %1 solids in the export, the import had %2")
                            .arg(read.solids)
                            .arg(importedSolids)));
    // The part as imported, the drag's distance along x further.
    const std::array<double, 6> expected{imported.min.x + dragDistance, imported.min.y, imported.min.z,
                                         imported.max.x + dragDistance, imported.max.y, imported.max.z};
    for (size_t k = 0; k < 6; ++k)
        EXPECT_TRUE(s.check(
            std::abs(read.box[k] - expected[k]) < readerBoxTolerance,
            QStringLiteral("the export's box coordinate %1 is %2, not %3").arg(k).arg(read.box[k]).arg(expected[k])));
    EXPECT_TRUE(s.check(read.valid, QStringLiteral("the reader finds the export invalid")));
    s.finish();
}

} // namespace
} // namespace Quarvel::Sessions
