// The rows of the split, thread, loft and texture commands in the real window: started from the
// ribbon, changed by clicks and typed keys, committed with OK, and grabbed for a look.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/shell/Ribbon.h"
#include "app/shell/RibbonButton.h"
#include "app/shell/tests/PanelWindow.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using namespace WindowFixtures;
namespace fs = std::filesystem;

const fs::path& screens() {
    static const fs::path dir = freshFolder("command-panel-kinds");
    return dir;
}

// A cylinder of radius 20 standing from z = -20 to 20, so the XY plane cuts it in half.
Project cylinderProject() {
    Project project;
    Primitive cylinder;
    cylinder.kind = {Primitive::Kind::Cylinder{20, 40}};
    cylinder.plane = PlaneRef::standard(StandardPlane::xy, -20);
    project.append(cylinder);
    return project;
}

// The window with the commands' hooks installed, the first body built.
struct Window : StartUpHooks, PanelWindow {
    explicit Window(const Project& project) : PanelWindow(project) {
        EXPECT_TRUE(waitFor([&] { return !editor().regenerating.get() && !editor().result->bodies.empty(); }));
    }
    UUID body() { return editor().result->bodies.front().id; }
    // Clicks a tool of a ribbon tab, as the user does.
    void start(RibbonTab tab, const std::string& tool) {
        editor().ribbonTab = tab;
        QApplication::processEvents();
        RibbonButton* button = window.ribbon().button(QString::fromStdString(tool));
        ASSERT_TRUE(button) << tool;
        QTest::mouseClick(button->face(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return panel() && panel()->isVisible(); })) << tool;
        settle();
    }
    void type(const QString& field, const QString& text) {
        QLineEdit* edit = control<QLineEdit>(field);
        ASSERT_TRUE(edit) << field.toStdString();
        typeInto(*edit, text);
        settle();
    }
    // Clicks near the control's left end, where a check box has its box.
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        settle();
    }
    void settle() {
        QApplication::processEvents();
        waitFor([&] { return !editor().regenerating.get(); });
        QApplication::processEvents();
    }
    QImage grab(const std::string& file) {
        const QImage image = panel()->grab().toImage();
        image.save(QString::fromStdString((screens() / file).string()));
        return image;
    }
};

TEST(CommandPanelKinds, APlaneSplitWithATwistLockIsCommitted) {
    Window w(cylinderProject());
    w.editor().selection = Selection{Pick::face(w.body(), 0), Pick::originPlane(StandardPlane::xy)};
    w.start(RibbonTab::arrange, "Split");
    // Without a twist lock the plane split takes its connectors.
    QComboBox* connectors = w.control<QComboBox>("Connectors");
    ASSERT_TRUE(connectors);
    connectors->setFocus();
    QTest::keyClick(connectors, Qt::Key_Down);
    w.settle();
    ASSERT_TRUE(w.editor().command.get()->draft->operation.get<Split>().connector);
    EXPECT_TRUE(w.control<QLineEdit>("Ø"));
    w.grab("plane-split-connectors.png");
    w.click(w.control<QCheckBox>("Twist lock"));
    ASSERT_TRUE(w.editor().command.get()->draft->operation.get<Split>().twist);
    w.type("Turn", "200");
    QComboBox* lugs = w.control<QComboBox>("Lugs");
    ASSERT_TRUE(lugs);
    lugs->setFocus();
    QTest::keyClick(lugs, Qt::Key_Down);
    w.settle();
    const TwistLock twist = *w.editor().command.get()->draft->operation.get<Split>().twist;
    EXPECT_EQ(twist.turn, 120);
    EXPECT_EQ(twist.lugs, 4);
    const QImage image = w.grab("twist-lock.png");
    for (const char* row : {"Lugs", "Turn", "Size from the cut", "Fit", "Clearance", "Clicks when locked"})
        EXPECT_TRUE(w.control<QWidget>(row)) << row;
    // The checked boxes and the picked body's pill are drawn in the accent colour.
    EXPECT_GT(pixelsNear(image, w.panel()->palette().color(QPalette::Highlight), 30), 100);
    w.window.grab().save(QString::fromStdString((screens() / "twist-lock-window.png").string()));

    QPushButton* ok = w.control<QPushButton>("OK");
    ASSERT_TRUE(ok);
    ASSERT_TRUE(waitFor([&] { return ok->isEnabled(); }));
    w.click(ok);
    ASSERT_TRUE(waitFor([&] { return !w.editor().command.get() && !w.editor().regenerating.get(); }));
    const auto& features = w.window.document().features;
    ASSERT_EQ(features.size(), 2u);
    const Split& split = features[1].operation.get<Split>();
    ASSERT_TRUE(split.twist);
    EXPECT_EQ(split.twist->lugs, 4);
    EXPECT_EQ(split.plane, PlaneRef::standard(StandardPlane::xy));
}

TEST(CommandPanelKinds, ATextureFinerThanTheNozzleTurnsItsCaptionOrange) {
    Window w(cylinderProject());
    PrintSettings settings = w.editor().printSettings();
    settings.nozzle = 0.4;
    w.editor().setPrintSettings(settings);
    w.editor().selection = Selection{Pick::face(w.body(), 0)};
    w.start(RibbonTab::generate, "Texture");
    const QColor orange(255, 149, 0);
    EXPECT_LT(pixelsNear(w.grab("texture.png"), orange, 40), 20);
    // A knurl repeating every 0.6 mm has details of 0.3 mm.
    w.type("Repeat", "0.6");
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<SurfaceTexture>().scale, 0.6);
    EXPECT_GT(pixelsNear(w.grab("texture-orange.png"), orange, 40), 60);

    // The pattern menu: sections of the four groups, Grip first.
    QPushButton* pattern = w.control<QPushButton>("Pattern");
    ASSERT_TRUE(pattern);
    QStringList sections;
    int items = 0;
    QTimer::singleShot(200, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        menu->grab().save(QString::fromStdString((screens() / "texture-menu.png").string()));
        for (QAction* action : menu->actions())
            if (action->isSeparator())
                sections << action->text();
            else
                ++items;
        for (QAction* action : menu->actions())
            if (action->text() == "Wood grain") action->trigger();
        menu->close();
    });
    QTest::mouseClick(pattern, Qt::LeftButton);
    w.settle();
    EXPECT_EQ(sections, (QStringList{"Grip", "Geometric", "Fabric", "Natural"}));
    EXPECT_EQ(items, 16);
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<SurfaceTexture>().pattern, TexturePattern::woodGrain);
}

TEST(CommandPanelKinds, ALoftAndAThreadFromTheRibbon) {
    Window w(cylinderProject());
    w.start(RibbonTab::modify, "Loft");
    w.click(w.control<QCheckBox>("Straight sides"));
    EXPECT_TRUE(w.editor().command.get()->draft->operation.get<Loft>().ruled);
    w.grab("loft.png");

    w.start(RibbonTab::modify, "Thread");
    w.type("Pitch", "12");
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<ScrewThread>().size.pitch, 8);
    QComboBox* fit = w.control<QComboBox>("Fit");
    ASSERT_TRUE(fit);
    fit->setFocus();
    QTest::keyClick(fit, Qt::Key_Down);
    w.settle();
    EXPECT_TRUE(w.editor().command.get()->draft->operation.get<ScrewThread>().fit);
    EXPECT_FALSE(w.control<QLineEdit>("Clearance"));
    w.grab("thread.png");
}

} // namespace
} // namespace Quarvel
