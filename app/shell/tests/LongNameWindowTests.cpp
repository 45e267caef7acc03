// A project whose names are megabytes long, as a damaged or hostile file may hold, opens at once
// and shows every name cut short wherever the user reaches one: laying a name out whole stalls
// the window for as long as its layout takes.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/shell/ExportSheet.h"
#include "app/shell/FloatingParts.h"
#include "app/inspector/InspectorPanel.h"
#include "app/shell/InstalledHooks.h"
#include "app/shell/PrintCheckPanel.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Shell.h"
#include "app/shell/ViewCube.h"
#include "app/shell/ViewOptionsPanel.h"
#include "app/shell/Viewport.h"
#include "app/shell/WindowFiles.h"
#include "app/shell/tests/WindowFixtures.h"
#include "core/document/ProjectFile.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using namespace WindowFixtures;

const std::string longName = "Long" + std::string(5 << 20, 'a');
const QString cutName = QStringLiteral("Long") + QString(19, QLatin1Char('a')) + QChar(0x2026);
// Longer than any text of a label or button with the name cut short.
constexpr qsizetype shortText = 200;

// The texts of `root` and of the labels, buttons, fields and pickers under it.
QStringList shownTexts(const QWidget& root) {
    QStringList texts;
    if (const auto* label = qobject_cast<const QLabel*>(&root)) texts << label->text();
    for (const QLabel* label : root.findChildren<QLabel*>()) texts << label->text();
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) texts << button->text();
    for (const QLineEdit* field : root.findChildren<QLineEdit*>()) texts << field->text();
    for (const QComboBox* picker : root.findChildren<QComboBox*>())
        for (int i = 0; i < picker->count(); ++i) texts << picker->itemText(i);
    for (const QGroupBox* group : root.findChildren<QGroupBox*>()) texts << group->title();
    // The elided label has no meta-object of its own to be found by.
    for (const QWidget* widget : root.findChildren<QWidget*>())
        if (const auto* label = dynamic_cast<const ElidedLabel*>(widget)) texts << label->text();
    return texts;
}

// A wall too thin to print and taller than any bed, with a hole through it lying on its side, and
// a suppressed import of a mesh over it; the sketch, the wall, its body, the hole, the import and
// the mesh it holds all named with megabytes.
struct LongNameWindow {
    QtSettings settings;
    ShellServices services{settings};
    UUID wall, hole, imported;
    std::unique_ptr<ProjectWindow> window;

    LongNameWindow() {
        TolvaCore::Project project;
        const UUID sketch =
            project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                             TolvaCore::Sketch::rectangle({-10, -0.1}, {10, 0.1})});
        wall = project.append(TolvaCore::Extrude{sketch, {{0, 0}}, {}, 400, false});
        TolvaCore::Hole roundTop =
            TolvaCore::Hole::make(TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xz), {{0, 200}});
        roundTop.roof = TolvaCore::Hole::Roof::round;
        hole = project.append(roundTop);
        // A tetrahedron over the wall, its triangles facing out; the wall stays at the view's centre.
        const float corner[4][3] = {{-5, -5, 402}, {5, -5, 402}, {-5, 5, 402}, {-5, -5, 412}};
        std::vector<float> floats;
        for (const auto& triangle : {std::array{0, 2, 1}, std::array{0, 1, 3}, std::array{0, 3, 2}, std::array{1, 2, 3}})
            for (const int k : triangle) floats.insert(floats.end(), corner[k], corner[k] + 3);
        imported = project.append(TolvaCore::MeshImport::make(longName, floats));
        for (TolvaCore::Feature& f : project.features) f.name = longName;
        // Suppressed, the import adds no body: the wall is the one body exported.
        project.update(imported, [](TolvaCore::Feature& f) { f.suppressed = true; });
        project.bodies[wall].name = longName;
        const fs::path package = freshFolder("long-names") / "Long.quarvel";
        TolvaCore::ProjectFile::save(project, package);
        QString failure;
        window.reset(ProjectWindow::open(QString::fromStdString(package.string()), services, failure));
        EXPECT_TRUE(window) << failure.toStdString();
    }
    ~LongNameWindow() {
        if (window) window->undoStack().setClean();
    }
    Editor& editor() { return window->editor(); }
    void save(QWidget& what, const std::string& name) {
        static const fs::path folder = freshFolder("long-name-places");
        QApplication::processEvents();
        what.grab().save(QString::fromStdString((folder / name).string()));
    }
};

TEST(LongNames, TheWindowOpensAtOnceAndShowsThemCutShortInEveryPlace) {
    installCommandHooks();
    LongNameWindow w;
    ASSERT_TRUE(w.window);
    w.window->show();
    ASSERT_TRUE(waitUntilActive(*w.window));
    // The panels follow the result at the next turn of the event loop.
    ASSERT_TRUE(waitFor([&] {
        return !w.editor().regenerating.get() && w.window->findChild<QWidget*>(QStringLiteral("BodyRow")) &&
               w.window->findChildren<QAbstractButton*>(QStringLiteral("TimelineChip")).size() == 4;
    }));
    Viewport& view = w.window->viewport();
    if (!view.renderer()) GTEST_SKIP() << "no OpenGL 3.3 here";
    QTest::mouseClick(view.viewCube()->fitButton(), Qt::LeftButton);

    InspectorPanel* inspector = w.window->findChild<InspectorPanel*>();
    ASSERT_TRUE(inspector);
    struct Case {
        const char* place;
        // Reaches the place as the user does and names the widget that shows it.
        std::function<QWidget*()> reach;
        // What a text there holds.
        QString shown;
    };
    const Case cases[] = {
        {"timeline-and-inspector",
         [&]() -> QWidget* {
             QTest::mouseClick(w.window->findChildren<QAbstractButton*>(QStringLiteral("TimelineChip")).at(1),
                               Qt::LeftButton);
             return inspector;
         },
         cutName},
        // The import's header is titled with the mesh's name from the file.
        {"inspector-import",
         [&]() -> QWidget* {
             QTest::mouseClick(w.window->findChildren<QAbstractButton*>(QStringLiteral("TimelineChip")).at(3),
                               Qt::LeftButton);
             // Until then the inspector shows the wall, named alike.
             waitFor([&] {
                 const auto* header = inspector->findChild<QGroupBox*>(QStringLiteral("FeatureHeader"));
                 return w.editor().selectedFeature.get() == w.imported && header && header->title() == cutName;
             });
             return inspector;
         },
         cutName},
        {"picked-face",
         [&]() -> QWidget* {
             QTest::qWait(300); // the fitted view is drawn
             QTest::mouseClick(&view, Qt::LeftButton, {}, view.rect().center());
             return inspector;
         },
         cutName + QStringLiteral(" \u00b7 ")},
        {"print-check",
         [&]() -> QWidget* {
             QTest::keyClick(w.window.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
             waitFor([&] { return w.editor().printReport->has_value(); });
             // The hole lies on its side as the regeneration reports it.
             TolvaCore::RegenResult result = w.editor().result;
             result.sidewaysHoles[w.hole] = 3;
             w.editor().result = result;
             return view.viewOptions()->printCheckPanel();
         },
         cutName + QStringLiteral(" on its side")},
        {"hint-bar",
         [&]() -> QWidget* {
             for (QAbstractButton* fix : view.viewOptions()->printCheckPanel()->findChildren<QAbstractButton*>())
                 if (fix->text() == QStringLiteral("Make Teardrop")) {
                     QTest::mouseClick(fix, Qt::LeftButton);
                     break;
                 }
             return w.window->findChild<QLabel*>(QStringLiteral("HintBar"));
         },
         cutName + QStringLiteral(" has a pointed top")},
        {"over-bed-notice",
         [&]() -> QWidget* {
             w.editor().setPrintCheck(false);
             w.editor().showBed = true;
             return view.viewOptions();
         },
         cutName + QStringLiteral(" is too big")},
        {"export-sheet",
         [&]() -> QWidget* {
             QTest::keyClick(w.window.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
             return w.window->files().exportSheet();
         },
         cutName},
        {"export-sheet-files",
         [&]() -> QWidget* {
             ExportSheet* sheet = w.window->files().exportSheet();
             waitFor([&] { return sheet->model().files().has_value(); });
             return sheet;
         },
         cutName + QStringLiteral(".3mf, ")},
    };
    for (const Case& c : cases) {
        QWidget* place = c.reach();
        ASSERT_TRUE(place) << c.place;
        EXPECT_TRUE(waitFor([&] {
            return place->isVisible() &&
                   std::ranges::any_of(shownTexts(*place), [&](const QString& t) { return t.contains(c.shown); });
        })) << c.place;
        w.save(*place, std::string(c.place) + ".png");
        for (const QString& text : shownTexts(*w.window)) EXPECT_LT(text.size(), shortText) << c.place;
    }
    EXPECT_EQ(w.window->document().bodies.at(w.wall).name, longName);
}

} // namespace
} // namespace Quarvel
