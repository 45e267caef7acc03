// The field views in the window as the user meets them: a tool started from the ribbon, values
// typed into its rows with real key presses, and pictures of the panel kept for a look.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/commands/CommandStarts.h"
#include "app/features/GearCommand.h"
#include "app/commands/Commands.h"
#include "app/panelviews/PanelRowWidgets.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonButton.h"
#include "app/shell/RibbonTabPicker.h"
#include "app/shell/tests/PanelWindow.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using namespace WindowFixtures;
namespace fs = std::filesystem;

const fs::path& screens() {
    // Made on the first call and shared by the cases that follow in this run.
    static const fs::path dir = freshFolder("field-views");
    return dir;
}

void settle() {
    // The first pass lets the panel rebuild and give up old widgets, the next line deletes those,
    // and the last pass handles the events that the deletion posts, such as new layouts.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The window, its panel found once a tool is started from the ribbon.
struct ToolWindow : PanelWindow {
    explicit ToolWindow(Project project = {}) : PanelWindow(std::move(project), QSize(1500, 950)) {}

    // Clicks the ribbon's tab, then its tool, and waits for the panel.
    void start(const QString& tab, const QString& tool) {
        QTest::mouseClick(window.tabPicker().segment(tab), Qt::LeftButton);
        // The tab has to be switched before the ribbon is asked for the tool's button.
        settle();
        QTest::mouseClick(window.ribbon().button(tool)->face(), Qt::LeftButton);
        // A failing ASSERT leaves only start(), not the test that called it, so the tests still
        // check the controls they fetch.
        ASSERT_TRUE(waitFor([&] { return panel() && panel()->isVisible(); }));
        waitBuilt();
        settle();
    }

    // Types into a field, then lets the panel rebuild.
    void type(QLineEdit& field, const QString& text, Qt::Key finish = Qt::Key_Return) {
        typeInto(field, text, finish);
        settle();
    }
    // A map or flow lines take a while to build on a busy machine: up to a minute.
    void waitBuilt() {
        const auto built = [&] { return !editor().regenerating.get(); };
        // Each waitFor gives up after its own time limit, so up to twelve are made in a row and
        // the loop ends at the first that succeeds. Edits have to reach the editor before this is
        // called, or it could find it idle too early; type() settles for that reason.
        for (int i = 0; i < 12 && !waitFor(built);) ++i;
        EXPECT_TRUE(built());
        settle();
    }
    // Each name gives two pictures, one of the panel alone and one of the whole window. It needs a
    // panel, so a tool must be open.
    void shoot(const std::string& name) {
        panel()->grab().save(QString::fromStdString((screens() / (name + "-panel.png")).string()));
        window.grab().save(QString::fromStdString((screens() / (name + "-window.png")).string()));
    }
};

TEST(FieldViewWindow, ABoxStartedFromTheRibbonTakesItsSizeInThePanel) {
    ToolWindow w;
    w.start("Create", "Box");
    QLineEdit* width = w.control<QLineEdit>("Width");
    ASSERT_TRUE(width);
    w.type(*width, "0");
    w.waitBuilt();
    // A side of 0 is raised to the smallest size, 0.01, and not refused.
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<Primitive>().kind.get<Primitive::Kind::Box>().size.x,
              0.01);
    w.type(*w.control<QLineEdit>("Position X"), "15", Qt::Key_Tab);
    w.waitBuilt();
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<Primitive>().position.x, 15);
    // Checked only now that the focus has moved on to Position X, since a field may keep its text
    // as typed while it has the focus.
    EXPECT_EQ(width->text(), "0.01");
    w.shoot("box");
}

TEST(FieldViewWindow, AFunctionsFormulaAndRangeApplyOnReturnAndOnLeaving) {
    ToolWindow w;
    w.start("Generate", "Function");
    // Returns a copy of the draft's function at the time of the call, so each check calls it again
    // instead of holding on to an old one.
    const auto function = [&] { return w.editor().command.get()->draft->operation.get<FunctionBody>(); };
    QLineEdit* z = w.control<QLineEdit>("z =");
    ASSERT_TRUE(z);
    const std::string stored = function().formulas[0];

    // A formula that does not read shows the evaluator's sentence and is not applied.
    w.type(*z, "x * (y");
    // The closing bracket is missing, so the draft must keep the formula it had.
    EXPECT_EQ(function().formulas[0], stored);
    // The message is recognised by the bracket it quotes, not by its whole sentence.
    QLabel* message = nullptr;
    for (QLabel* label : w.panel()->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains("“)”")) message = label;
    EXPECT_TRUE(message);
    w.shoot("function-bad-formula");
    w.type(*z, "sin(x) * cos(y) * 4");
    w.waitBuilt();
    EXPECT_EQ(function().formulas[0], "sin(x) * cos(y) * 4");

    // A range end reads a decimal comma and blanks; arithmetic and infinities bring back the value.
    QLineEdit* from = w.control<QLineEdit>("x from");
    ASSERT_TRUE(from);
    w.type(*from, " -1,5 ", Qt::Key_Tab);
    w.waitBuilt();
    EXPECT_EQ(function().ranges[0].x, -1.5);
    // Read as arithmetic, 2*3 would be 6, and an empty text could pass for 0. Each has to leave
    // -1.5 both in the draft and in the field.
    for (const QString& refused : {QStringLiteral("2*3"), QStringLiteral("inf"), QString()}) {
        w.type(*from, refused, Qt::Key_Tab);
        EXPECT_EQ(function().ranges[0].x, -1.5) << refused.toStdString();
        EXPECT_EQ(from->text(), "-1.5") << refused.toStdString();
    }
    QLineEdit* to = w.control<QLineEdit>("x to");
    w.type(*to, "1e1");
    w.waitBuilt();
    // An exponent is part of a plain number, so 1e1 is 10. In a range, x is the start and y is the
    // end.
    EXPECT_EQ(function().ranges[0].y, 10);
    w.shoot("function");
}

TEST(FieldViewWindow, APresetFromTheMenuReplacesTheFormulaShown) {
    ToolWindow w;
    w.start("Generate", "Function");
    // The button that opens the presets is named after the function now in the draft, so it is
    // looked up by that name.
    QToolButton* presets = w.control<QToolButton>(
        QString::fromStdString(w.editor().command.get()->draft->operation.get<FunctionBody>().name));
    ASSERT_TRUE(presets);
    const FunctionBody& last = FunctionBody::presets().back();
    // The menu opened by the click runs an event loop of its own, and mouseClick does not return
    // until the menu is closed. The timer is therefore set before the click and fires inside that
    // loop. Triggering an action from code does not close the menu, so close() is needed too.
    QTimer::singleShot(0, [&] {
        for (QAction* action : presets->menu()->actions())
            if (action->text() == QString::fromStdString(last.name)) action->trigger();
        presets->menu()->close();
    });
    QTest::mouseClick(presets, Qt::LeftButton);
    w.waitBuilt();
    EXPECT_EQ(w.editor().command.get()->draft->operation.get<FunctionBody>().formulas, last.formulas);
    // The label of the first formula depends on the kind of function, so it is taken from the
    // preset's kind.
    QLineEdit* first = w.control<QLineEdit>(QString::fromStdString(std::string(formulaNames(last.kind)[0]) + " ="));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text().toStdString(), last.formulas[0]);
    w.shoot("function-preset");
}

TEST(FieldViewWindow, MeasuringACubeShowsItsFigures) {
    Project project;
    project.append(Primitive{{Primitive::Kind::Box{{10, 10, 10}}}, PlaneRef::standard(StandardPlane::xy)});
    ToolWindow w(project);
    w.start("Analyse", "Measure");
    const UUID cube = w.editor().result->bodies.front().id;
    // The measured point is put into the command directly, in place of a click in the view: it
    // lies on the cube's top, at z = 10. Going through modify announces it to the panel.
    w.editor().command.modify([&](std::optional<Command>& c) { c->measured = {{{0, 0, 10}, cube, 5}}; });
    settle();
    QComboBox* material = w.control<QComboBox>("Material");
    ASSERT_TRUE(material);
    material->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitForKeyboard(*material));
    QTest::keyClick(material, Qt::Key_Down);
    settle();
    EXPECT_EQ(w.editor().command.get()->material, PrintMaterial::petg);
    QLabel* weight = nullptr;
    for (QLabel* label : w.panel()->findChildren<QLabel*>())
        if (label->text().endsWith("m of 1.75 mm")) weight = label;
    ASSERT_TRUE(weight);
    // The cube is 1000 mm³, or 1 cm³, so 1.27 g is PETG's density. Filament of 1.75 mm has a
    // cross-section of about 2.405 mm², and 1000 / 2.405 is 416 mm, shown as 0.42 m.
    EXPECT_EQ(weight->text(), "1.27 g · 0.42 m of 1.75 mm");
    w.shoot("measure");
}

TEST(FieldViewWindow, AGeneratedMapShowsItsPictureAndOpensItsGroups) {
    ToolWindow w;
    w.start("Generate", "Map");
    const auto map = [&] { return w.editor().command.get()->draft->operation.get<MapImport>(); };
    QLineEdit* seed = w.control<QLineEdit>("Seed");
    ASSERT_TRUE(seed);
    w.type(*seed, "4711");
    w.waitBuilt();
    // The seed is part of the map's name, so the name shows that the typed seed was taken.
    EXPECT_EQ(map().name, "Clouds 4711");
    QWidget* picture = w.panel()->findChild<QWidget*>("picture");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isVisible());
    // A click on the picture while not calibrating changes nothing.
    const MapImport before = map();
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    settle();
    EXPECT_EQ(map(), before);

    // The settings further down stay closed until their group is opened.
    EXPECT_FALSE(w.control<QLineEdit>("Octaves"));
    QToolButton* more = w.control<QToolButton>("More");
    ASSERT_TRUE(more);
    QTest::mouseClick(more, Qt::LeftButton);
    settle();
    QLineEdit* octaves = w.control<QLineEdit>("Octaves");
    ASSERT_TRUE(octaves);
    w.type(*octaves, "2,5");
    w.waitBuilt();
    // The comma is read as a decimal point and 2.5 is rounded up to 3, as octaves are whole.
    EXPECT_EQ(std::get<MapImport::Source::Generated>(map().source.value).noise.octaves, 3);
    // The group stays open across the rebuild.
    EXPECT_TRUE(w.control<QLineEdit>("Octaves"));
    w.type(*w.control<QLineEdit>("Width"), "0");
    w.waitBuilt();
    // A width of 0 is raised to the smallest one, 1.
    EXPECT_EQ(map().width, 1);
    w.shoot("map");
}

TEST(FieldViewWindow, ABedSplitTakesItsPiecesAndConnectors) {
    Project project;
    project.append(Primitive{{Primitive::Kind::Box{{400, 60, 30}}}, PlaneRef::standard(StandardPlane::xy)});
    ToolWindow w(project);
    // The split is begun by a call and not through start(), so the waiting that start() does is
    // repeated here.
    beginSplitToBed(w.editor(), w.editor().result->bodies.front().id);
    ASSERT_TRUE(waitFor([&] { return w.panel()->isVisible(); }));
    w.waitBuilt();
    settle();
    const auto split = [&] { return w.editor().command.get()->draft->operation.get<Split>(); };
    QLineEdit* pieces = w.control<QLineEdit>("Pieces along X");
    ASSERT_TRUE(pieces);
    w.type(*pieces, "2.5");
    w.waitBuilt();
    // Pieces are whole, so 2.5 becomes 3; the label checked at the end has to name the same
    // number.
    EXPECT_EQ(split().bed->x, 3);
    QComboBox* connectors = w.control<QComboBox>("Connectors");
    ASSERT_TRUE(connectors);
    // A bed split starts with pins; the next entry is magnets.
    EXPECT_EQ(connectors->currentText(), "Pins");
    connectors->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitForKeyboard(*connectors));
    QTest::keyClick(connectors, Qt::Key_Down);
    w.waitBuilt();
    ASSERT_TRUE(split().connector);
    EXPECT_EQ(split().connector->kind, SplitConnector::Kind::magnet);
    w.type(*w.control<QLineEdit>("Ø"), "0,5", Qt::Key_Tab);
    w.waitBuilt();
    // 0,5 is read as 0.5 and raised to the smallest diameter, 1.
    EXPECT_EQ(split().connector->diameter, 1);
    // The label may come later than the end of the regeneration, so each try settles first and
    // then looks through the labels anew, as a rebuild may have replaced them.
    EXPECT_TRUE(waitFor([&] {
        settle();
        for (QLabel* label : w.panel()->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith("3 pieces, each up to")) return true;
        return false;
    }));
    w.shoot("bed-split");
}

TEST(FieldViewWindow, NarrowFlowLinesAreWarnedAndTheirFormulaTakesTheParameters) {
    ToolWindow w;
    FlowLines lines = FlowLines::presets().front();
    // One parameter named k with the value 2 in a range from 0 to 5; the formula and the slider
    // below both use it.
    lines.parameters = {{"k", 2, 0, 5}};
    lines.detail = 4; // quick to build
    // The command is begun with a ready draft, as the ribbon would start one without this
    // parameter.
    begin(w.editor(), commandOf(Command::Kind::flowLines, lines));
    ASSERT_TRUE(waitFor([&] { return w.panel()->isVisible(); }));
    w.waitBuilt();
    settle();
    const auto stored = [&] { return w.editor().command.get()->draft->operation.get<FlowLines>(); };
    w.type(*w.control<QLineEdit>("Line width"), "0.5");
    w.waitBuilt();
    // Unlike a size below its limit, the narrow width is stored as typed and only warned about:
    // 0.5 is under 0.8, which is two nozzles of 0.4.
    EXPECT_EQ(stored().lineWidth, 0.5);
    EXPECT_TRUE(w.control<QWidget>("Lines narrower than two nozzle widths (0.8 mm for 0.4) do not print well."));
    QLineEdit* radius = w.control<QLineEdit>("r =");
    ASSERT_TRUE(radius);
    w.type(*radius, "40 + k * t", Qt::Key_Tab);
    w.waitBuilt();
    // The formula can be read only because k is one of the draft's parameters; it is stored as
    // text and not as a result.
    EXPECT_EQ(stored().profile, "40 + k * t");
    QSlider* k = w.control<QSlider>("k");
    ASSERT_TRUE(k);
    k->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitForKeyboard(*k));
    QTest::keyClick(k, Qt::Key_End);
    w.waitBuilt();
    // End moves the slider to the top of its range, which is 5.
    EXPECT_EQ(stored().parameters[0].value, 5);
    w.shoot("flow-lines");
}

TEST(FieldViewWindow, ASplitAlongCurvesTakesItsLocksAndGaps) {
    Project project;
    project.append(Primitive{{Primitive::Kind::Box{{40, 40, 10}}}, PlaneRef::standard(StandardPlane::xy), {}});
    // The line is kept in a variable because the split below refers to it by its id. It is 60
    // long, longer than the box's side of 40.
    const SketchEntity cut = line({-30, 0}, {30, 0});
    const UUID sketch = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {cut}));
    ToolWindow w(project);
    // The split is made without a plane, then turned to cutting along the curves of the sketch.
    Split split = Split::make(w.editor().result->bodies.front().id, std::nullopt);
    split.mode = Split::Mode::curves;
    split.curves = CurveRef{sketch, {cut.id}};
    begin(w.editor(), commandOf(Command::Kind::split, split));
    ASSERT_TRUE(waitFor([&] { return w.panel()->isVisible(); }));
    w.waitBuilt();
    const auto stored = [&] { return w.editor().command.get()->draft->operation.get<Split>(); };
    w.type(*w.control<QLineEdit>("Every"), "5");
    w.waitBuilt();
    // Locks cannot stand closer than 20, so the typed 5 is raised to that.
    EXPECT_EQ(stored().placement, Split::Placement::spacing(20));
    QToolButton* more = w.control<QToolButton>("More");
    ASSERT_TRUE(more);
    QTest::mouseClick(more, Qt::LeftButton);
    settle();
    w.type(*w.control<QLineEdit>("Min. wall"), "0,5");
    w.waitBuilt();
    // 0,5 is read as 0.5 and raised to the smallest wall, 1.
    EXPECT_EQ(stored().minWall, 1);
    w.shoot("split-curves");
    QTest::mouseClick(w.control<QToolButton>("Lock None"), Qt::LeftButton);
    w.waitBuilt();
    EXPECT_EQ(stored().lock, Split::Lock::none);
    // Without locks there is no spacing to set, so that row has to go.
    EXPECT_FALSE(w.control<QLineEdit>("Every"));
    EXPECT_TRUE(w.control<QCheckBox>("Gap along the whole cut"));
    w.shoot("split-no-locks");
}

TEST(FieldViewWindow, AGearSystemTakesItsLayersSpeedsAndSpinFromThePanel) {
    // Declared before the window, so it is still there when the window is destroyed.
    const StartUpHooks hooks;
    ToolWindow w;
    w.start("Generate", "Gears");
    ASSERT_EQ(w.editor().command.get()->kind, Command::Kind::gearSystem);
    const auto gears = [&] { return w.editor().command.get()->draft->operation.get<GearSystem>(); };
    const auto shown = [&](const QString& text) {
        for (QLabel* label : w.panel()->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith(text)) return true;
        return false;
    };
    // Grabs the widget inside the scroll area and not the area itself, so rows scrolled out of
    // sight are in the picture too.
    const auto shootRows = [&](const std::string& name) {
        settle();
        w.panel()->findChild<QScrollArea*>()->widget()->grab().save(
            QString::fromStdString((screens() / (name + "-rows.png")).string()));
        w.shoot(name);
    };
    // The text is given as data and length, so the length is passed on and no closing zero is
    // relied on.
    EXPECT_FALSE(shown(QString::fromUtf8(notInThisBuild.data(), qsizetype(notInThisBuild.size()))));
    // The number of gears depends on the layout that is found, so one to four are accepted.
    EXPECT_TRUE(shown("1 gears on") || shown("2 gears on") || shown("3 gears on") || shown("4 gears on"));

    w.type(*w.control<QLineEdit>("Layers"), "7.6");
    w.waitBuilt();
    // 7.6 is above the limit, so it ends at 6, the most layers allowed.
    EXPECT_EQ(gears().layers, 6);

    QLineEdit* speed = w.control<QLineEdit>("Speed");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->text(), "1/4");
    w.type(*speed, "X3");
    w.waitBuilt();
    // A ratio is the output's speed over the input's, so X3 is 3 over 1; the capital letter is
    // accepted.
    EXPECT_EQ(gears().outputs[0].ratio, (GearRatio{3, 1}));
    EXPECT_EQ(speed->text(), "X3"); // kept as typed while the field has the focus
    EXPECT_TRUE(shown("×3"));
    // Not a speed: kept in the field with the red hint, nothing stored.
    w.type(*speed, "x 3", Qt::Key_Tab);
    w.waitBuilt();
    EXPECT_EQ(gears().outputs[0].ratio, (GearRatio{3, 1}));
    EXPECT_EQ(speed->text(), "x 3");
    EXPECT_TRUE(shown("Type a speed like 1/4, 0.25, 4:1 or x3."));
    shootRows("gears-bad-speed");
    // Blanks around the slash are accepted, though the one in "x 3" was not.
    w.type(*speed, " 1 / 4 ");
    w.waitBuilt();
    EXPECT_EQ(gears().outputs[0].ratio, (GearRatio{1, 4}));
    // A quarter of the speed is stored as 1 over 4 and shown the other way round, as a reduction
    // of 4:1.
    EXPECT_TRUE(shown("4:1"));
    EXPECT_FALSE(shown("Type a speed"));

    QTest::mouseClick(w.control<QToolButton>("Teeth Set"), Qt::LeftButton);
    w.waitBuilt();
    // The teeth are optional: they hold a number only once Set has been chosen, and the field for
    // them appears with it.
    ASSERT_TRUE(gears().input.teeth);
    EXPECT_TRUE(w.control<QLineEdit>("Input teeth"));
    QTest::mouseClick(w.control<QToolButton>("Direction Same way"), Qt::LeftButton);
    w.waitBuilt();
    EXPECT_EQ(gears().outputs[0].direction, GearSystem::Direction::same);

    // The shaft a click in the view picks shows its own fields; its teeth are typed there.
    w.editor().selectedShaft = 1;
    settle();
    // The selection counts shafts from 0 and the panel counts them from 1.
    EXPECT_TRUE(shown("Shaft 2"));
    QLineEdit* teeth = w.control<QLineEdit>("Teeth");
    ASSERT_TRUE(teeth);
    w.type(*teeth, "19.5");
    w.waitBuilt();
    // Typing a shaft's teeth stores a layout in the draft; it has to be there before the next line
    // reads it.
    ASSERT_TRUE(gears().layout);
    // gearsByLayer gives indexes into the layout's gears, here for the shaft with index 1, and the
    // first of them is checked. 19.5 is rounded up to 20.
    EXPECT_EQ(gears().layout->gears[size_t(gearsByLayer(*gears().layout, 1).front())].teeth, 20);
    EXPECT_TRUE(shown("Edited by hand"));
    shootRows("gears-shaft");

    // A typed spin speed makes a paused spin: the button still reads Play and the turn is shown.
    w.type(*w.control<QLineEdit>("Input speed"), "30");
    // ASSERT, because the lines after it read through the spin, which is empty until one is made.
    ASSERT_TRUE(w.editor().gearSpin.get());
    EXPECT_EQ(w.editor().gearSpin.get()->rpm, 30);
    EXPECT_TRUE(w.editor().gearSpin.get()->paused);
    EXPECT_TRUE(w.control<QPushButton>("Play"));
    EXPECT_TRUE(w.control<QSlider>("Turn"));
    shootRows("gears");
    QTest::mouseClick(w.control<QPushButton>("Play"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(w.editor().gearSpin.get()->paused);
    EXPECT_TRUE(w.control<QPushButton>("Pause"));
    // The turn can be set by hand only while the spin is paused, so its slider goes once it runs.
    EXPECT_FALSE(w.control<QSlider>("Turn"));
    // The spin is running by now; the command is ended here, while the window is still whole.
    w.editor().cancelCommand();
}

TEST(FieldViewWindow, ASliderOfARangeThatIsNoNumberStandsAtItsFirstStep) {
    QWidget host;
    // The steps are in thousandths of the range. 0.5 in 0 to 1 stands at 500, while 7 and -7 are
    // held at the ends, 1000 and 0. A NaN as value or bound has no place in the range, and
    // converting one to int is undefined, so the first step is expected.
    const struct {
        double value, min, max;
        int step;
    } cases[] = {{NAN, 0, 1, 0}, {0.5, NAN, 1, 0}, {0.5, 0, 1, 500}, {7, 0, 1, 1000}, {-7, 0, 1, 0}};
    for (const auto& c : cases) {
        // The row is owned here although it also has a parent. It is deleted at the end of each
        // turn, before the host, and a deleted Qt child takes itself off its parent.
        std::unique_ptr<PanelRowWidget> row(makeRowWidget(slider({"k", c.value, c.min, c.max, ""}), &host));
        QSlider* bar = row->findChild<QSlider*>();
        ASSERT_TRUE(bar);
        // Scaled to thousandths, so the expected steps hold for another number of slider steps
        // too.
        EXPECT_EQ(bar->value() * 1000 / bar->maximum(), c.step) << c.value << " in " << c.min << "…" << c.max;
    }
}

} // namespace
} // namespace Quarvel
