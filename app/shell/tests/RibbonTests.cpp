// The ribbon, its tab picker, its keys and the tool search on real widgets: clicked, typed into
// and looked at. The pictures are kept in the temporary folder.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/commands/CommandHooks.h"
#include "app/commands/Commands.h"
#include "app/editor/Workers.h"
#include "app/inspector/NumberField.h"
#include "app/shell/CommandSearchView.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonTabPicker.h"
#include "app/shell/tests/WindowFixtures.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;

/// An editor on the window's own services, without a window.
struct Host {
    // The tests declare their Host before the editor they make, so the editor's pointer is
    // released while the services it was given still exist.
    QtHostLoop loop;
    QtSettings settings;
    RegeneratorBackend regen;
    WorkerThread libraryBuilds;
    PrintCheckAnalyzer print;
    Commands commands;
    std::shared_ptr<Editor> make() {
        // The hooks are shared by the whole program, so they are set back here, before the editor
        // is made; hooks left by an earlier test would otherwise decide what the commands do.
        commandHooks() = CommandHooks::defaults();
        return Editor::make({}, EditorHost{loop, settings, regen, print, commands, libraryBuilds});
    }
};

const ImportFile noImport = [](RibbonImport) {};

// Several rounds, because handling one event can post the next, as a changed property leads to a
// new layout and then a repaint. It does not wait for anything: work that ends later, on a timer
// or another thread, needs waitFor.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The folder is made on the first call and kept for the run, so the tests' pictures end up side by
// side.
fs::path screens() {
    static const fs::path dir = WindowFixtures::freshFolder("ribbon");
    return dir;
}

/// The height of the rows holding painted pixels.
int paintedHeight(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    // Starting values that cross over: if no pixel counts as painted, bottom stays below top and
    // the height is 0.
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0 && image.pixelColor(x, y) != widget.palette().color(QPalette::Window)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both end rows count, and the image is in device pixels: rows 10 to 53 at a ratio of 2 are 44
    // / 2 = 22.
    return bottom < top ? 0 : (bottom - top + 1) / image.devicePixelRatio();
}

/// Picks `title` from the button's variant menu with the mouse once the menu is open.
bool chooseVariant(RibbonButton& button, const QString& title) {
    bool chosen = false;
    QTimer poll;
    // The click on the chevron may not return until the menu is closed, so the choice is made from
    // a timer that runs while the menu is open. It must be started before the click.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        // Stopped before the menu is clicked, so events handled during that click cannot start a
        // second choice.
        poll.stop();
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        // No entry has that title: the menu is closed so the chevron's click can return, and
        // `chosen` stays false until the wait below gives up.
        menu->close();
    });
    poll.start(10);
    QTest::mouseClick(button.chevron(), Qt::LeftButton);
    return WindowFixtures::waitFor([&] { return chosen; });
}

/// A ribbon in a window of its own, in sketch mode with the sketch fillet chosen from the edit
/// family's menu.
struct FilletRibbon {
    Host host;
    // The window is declared after the editor and owns the ribbon as its child, so the ribbon is
    // deleted first, then the editor, then the host.
    std::shared_ptr<Editor> editor = host.make();
    QWidget window;
    Ribbon* ribbon = new Ribbon(editor, noImport, &window);

    FilletRibbon() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(ribbon);
        window.resize(1400, 80);
        window.show();
        EXPECT_TRUE(WindowFixtures::waitUntilActive(window));
        editor->ribbonTab = RibbonTab::sketch;
        // The id belongs to no sketch in the empty project; the ribbon needs only the mode.
        editor->mode = EditorMode::sketch(UUID::random());
        settle();
        RibbonButton* edit = ribbon->button("Trim");
        EXPECT_TRUE(edit && chooseVariant(*edit, QStringLiteral("Sketch Fillet")));
        // The family's button takes the name of the variant chosen last, so "Trim" becoming
        // "Fillet" shows that the choice has reached the ribbon.
        EXPECT_TRUE(WindowFixtures::waitFor([&] { return ribbon->button("Fillet") != nullptr; }));
    }
    /// The radius row's text field, found as the user sees it.
    QLineEdit* radius() const {
        auto* row = ribbon->findChild<QWidget*>(QStringLiteral("RadiusRow"));
        return row ? row->findChild<QLineEdit*>() : nullptr;
    }
};

TEST(RibbonButton, SizesByTheRibbonsFitting) {
    RibbonTool rib{.title = "Rib", .icon = ToolGlyph::rib};
    struct Case {
        RibbonSize size;
        int minWidth;
        bool title;
    };
    // "Rib" is short enough for the least width of each size to decide, so the widths can be
    // compared exactly.
    for (const Case& c :
         {Case{RibbonSize::full, 44, true}, Case{RibbonSize::tight, 34, true}, Case{RibbonSize::compact, 30, false}}) {
        QWidget bar;
        bar.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&bar);
        auto* button = new RibbonButton(rib, &bar);
        layout->addWidget(button);
        button->setSize(c.size);
        bar.adjustSize();
        EXPECT_EQ(button->face()->sizeHint().width(), c.minWidth);
        EXPECT_GE(button->face()->sizeHint().height(), 40);
        // The icon alone is 22 high; a title adds its line below.
        const int painted = paintedHeight(*button->face());
        // With a title the painted rows must exceed the icon by more than 5, which the icon alone
        // cannot reach; without one they must stay within it.
        if (c.title)
            EXPECT_GT(painted, RibbonButton::iconSide + 5);
        else
            EXPECT_LE(painted, RibbonButton::iconSide);
    }
    // A long title widens the button, never cut.
    RibbonButton wide(RibbonTool{.title = "Make Smart Object", .icon = std::string("square.on.square.dashed")});
    EXPECT_GT(wide.face()->sizeHint().width(), 70);
}

TEST(RibbonButton, VariantsDisabledAndHighlightedLooks) {
    RibbonTool one{.title = "Arc", .icon = ToolGlyph::arc3, .variants = {{"Tangent Arc", ToolGlyph::tangentArc, {}}}};
    RibbonButton withMenu(one);
    ASSERT_TRUE(withMenu.chevron());
    EXPECT_EQ(withMenu.chevron()->accessibleName(), "Arc variants");
    // Starts at -1 because 0 is the index of the first variant, the one expected.
    int chosen = -1;
    QObject::connect(&withMenu, &RibbonButton::variantChosen, [&](int v) { chosen = v; });
    // Triggers the action directly, so no menu has to open.
    withMenu.chevron()->menu()->actions().front()->trigger();
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(RibbonButton(RibbonTool{.title = "Line", .icon = ToolGlyph::line}).chevron(), nullptr);

    // Disabled: faded, never the hover background, no clicks; on keeps its accent background.
    for (bool on : {false, true}) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* b = new RibbonButton(RibbonTool{.title = "Line", .icon = ToolGlyph::line, .on = on, .enabled = false});
        layout->addWidget(b);
        window.show();
        // The event is sent by hand, so the result does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(b, &enter);
        EXPECT_DOUBLE_EQ(b->opacity(), RibbonButton::disabledOpacity);
        // After the enter event, a button that is off must still have a clear background, while
        // one that is on has a visible one.
        EXPECT_EQ(b->background().alpha() > 0, on);
        if (on) {
            // The highlight is asked for from the active group, since a disabled widget's palette
            // would answer with its disabled colours. rgb() leaves the alpha out, so a translucent
            // background still compares equal.
            EXPECT_EQ(b->background().rgb(), b->palette().color(QPalette::Active, QPalette::Highlight).rgb());
        }
        int clicks = 0;
        QObject::connect(b, &RibbonButton::clicked, [&] { ++clicks; });
        QTest::mouseClick(b->face(), Qt::LeftButton);
        EXPECT_EQ(clicks, 0);
    }
    // An enabled button shows the hover background while pointed at.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* b = new RibbonButton(RibbonTool{.title = "Line", .icon = ToolGlyph::line});
    layout->addWidget(b);
    window.show();
    EXPECT_EQ(b->background().alpha(), 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    EXPECT_GT(b->background().alpha(), 0);
}

TEST(RibbonButton, TooltipsWriteTheKeysOfThisSystem) {
    EXPECT_EQ(nativeKeys("Ctrl+Alt+S"), "Ctrl+Alt+S");
    EXPECT_EQ(nativeKeys("Ctrl+Return"), "Ctrl+Return");
    // The keys replace the %1 in the help text. A tool without help falls back to its title, as
    // the next check shows.
    EXPECT_EQ(ribbonHelp(RibbonTool{.title = "Script", .help = "Panel (%1)", .helpKeys = "Ctrl+Alt+S"}),
              "Panel (Ctrl+Alt+S)");
    EXPECT_EQ(ribbonHelp(RibbonTool{.title = "Sweep"}), "Sweep");
}

TEST(Ribbon, FitsTheWidthAndRunsWhatIsClicked) {
    Host host;
    auto editor = host.make();
    // Set before the ribbon exists, so the ribbon must take its first tab from the editor and not
    // only follow later changes.
    editor->ribbonTab = RibbonTab::create;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* ribbon = new Ribbon(editor, noImport, &window);
    layout->addWidget(ribbon);
    layout->addStretch(1);
    window.resize(1400, 120);
    window.show();
    settle();
    EXPECT_EQ(ribbon->fittedSize(), RibbonSize::full);
    ribbon->grab().save(QString::fromStdString((screens() / "create-1400.png").string()));

    QTest::mouseClick(ribbon->button("Box")->face(), Qt::LeftButton);
    ASSERT_TRUE(editor->command.get());
    EXPECT_EQ(editor->command.get()->kind, Command::Kind::primitive);

    editor->ribbonTab = RibbonTab::modify;
    settle();
    window.resize(700, 120);
    settle();
    EXPECT_EQ(ribbon->fittedSize(), RibbonSize::compact);
    ribbon->grab().save(QString::fromStdString((screens() / "modify-700.png").string()));
    // Compact is the last step down: a window far too narrow keeps it.
    window.resize(260, 120);
    settle();
    EXPECT_EQ(ribbon->fittedSize(), RibbonSize::compact);

    // The analyse tab: the section toggles, a printer chosen shows its bed and names it.
    window.resize(1400, 120);
    editor->ribbonTab = RibbonTab::analyse;
    settle();
    QTest::mouseClick(ribbon->button("Section")->face(), Qt::LeftButton);
    EXPECT_EQ(editor->section.get(), (SectionView{TolvaCore::StandardPlane::xz, 0, false}));
    settle();
    // The button is looked up again after settling, so the check does not rely on a button from
    // before the section changed.
    EXPECT_TRUE(ribbon->button("Section")->isOn());
    const auto& printers = TolvaCore::PrinterProfile::all();
    ASSERT_GE(printers.size(), 2u);
    // The settings are taken as a copy, changed and written back whole. Choosing the first printer
    // here makes the later choice of the second a real change.
    TolvaCore::PrintSettings first = editor->printSettings();
    first.printer = printers[0].id;
    editor->setPrintSettings(first);
    settle();
    QMenu* menu = ribbon->printerMenu()->menu();
    // The menu lists the printers in the order of all(), so one index serves both lists below. The
    // icon marks the printer in use.
    ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(printers.size()));
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    EXPECT_TRUE(menu->actions()[1]->icon().isNull());
    menu->actions()[1]->trigger();
    settle();
    EXPECT_EQ(editor->printSettings()->printer, printers[1].id);
    // Nothing in the test turns the bed on; choosing a printer does it.
    EXPECT_TRUE(editor->showBed.get());
    EXPECT_EQ(ribbon->printerMenu()->text().toStdString(), printers[1].name);
    EXPECT_EQ(ribbon->button("Bed")->toolTip().toStdString(),
              "Show the printer's bed under the model (" + printers[1].name + ")");
    EXPECT_EQ(ribbon->button("Print Check")->toolTip(),
              "Print Check (Ctrl+Alt+P): walls and gaps too fine for your nozzle, marked on the model");
}

TEST(Ribbon, SketchModeBringsFinishSketchAndToolOptions) {
    Host host;
    auto editor = host.make();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picker = new RibbonTabPicker(editor, &window);
    auto* ribbon = new Ribbon(editor, noImport, &window);
    layout->addWidget(picker);
    layout->addWidget(ribbon);
    window.resize(1400, 140);
    window.show();
    settle();
    // No tab was set, so this is the one the editor starts with. Outside sketch mode its drawing
    // tools are there but disabled, while Finish Sketch is absent, and a button that is absent is
    // looked up as null.
    EXPECT_EQ(ribbon->button("Create Sketch")->isEnabled(), true);
    EXPECT_FALSE(ribbon->button("Line")->isEnabled());
    EXPECT_EQ(ribbon->button("Finish Sketch"), nullptr);

    // The picker and the editor's tab follow each other.
    QTest::mouseClick(picker->segment("Analyse"), Qt::LeftButton);
    EXPECT_EQ(editor->ribbonTab.get(), RibbonTab::analyse);
    settle();
    EXPECT_NE(ribbon->button("Measure"), nullptr);
    editor->ribbonTab = RibbonTab::code;
    // The picker follows the editor's tab at once. The ribbon's buttons are looked up only after
    // settle, as their rebuild may wait for the event loop.
    EXPECT_TRUE(picker->segment("Code")->isChecked());
    editor->ribbonTab = RibbonTab::sketch;

    editor->mode = EditorMode::sketch(UUID::random());
    editor->selectTool(SketchTool::polygon);
    settle();
    ASSERT_TRUE(ribbon->button("Finish Sketch"));
    EXPECT_TRUE(ribbon->button("Polygon")->isOn());
    ASSERT_TRUE(ribbon->polygonSides());
    EXPECT_EQ(ribbon->polygonSides()->text(), "6 sides");
    // One step from the 6 sides shown must reach the editor as 7.
    ribbon->polygonSides()->stepUp();
    EXPECT_EQ(editor->polygonSides.get(), 7);
    // The second entry is the one that is not inscribed.
    ribbon->polygonInscribed()->setCurrentIndex(1);
    EXPECT_FALSE(editor->polygonInscribed.get());
    window.grab().save(QString::fromStdString((screens() / "sketch-polygon.png").string()));

    // The edit family's menu picks the sketch fillet: its radius row follows.
    RibbonButton* edit = ribbon->button("Trim");
    ASSERT_TRUE(edit && edit->chevron());
    // Taken by position: the second action is the sketch fillet, which FilletRibbon picks by its
    // title. Reordering the variants breaks this line but not that one.
    edit->chevron()->menu()->actions()[1]->trigger();
    settle();
    EXPECT_EQ(editor->tool.get(), SketchTool::cornerFillet);
    ASSERT_TRUE(ribbon->button("Fillet"));
    EXPECT_TRUE(ribbon->button("Fillet")->isOn());
    ASSERT_TRUE(ribbon->radiusField());
    WindowFixtures::typeInto(*ribbon->radiusField()->field(), QStringLiteral("1.5"));
    EXPECT_EQ(editor->cornerRadius.get(), 1.5);
    window.grab().save(QString::fromStdString((screens() / "sketch-fillet.png").string()));

    // The trailing button keeps its size when the strip does not.
    window.resize(500, 140);
    settle();
    EXPECT_EQ(ribbon->fittedSize(), RibbonSize::compact);
    // fittedSize speaks for the strip of tools only; the trailing button has a size of its own and
    // stays full at a width of 500.
    EXPECT_EQ(ribbon->button("Finish Sketch")->size(), RibbonSize::full);
    QTest::mouseClick(ribbon->button("Finish Sketch")->face(), Qt::LeftButton);
    EXPECT_TRUE(editor->mode->is<EditorMode::Model>());
    settle();
    EXPECT_EQ(ribbon->button("Finish Sketch"), nullptr);
}

// Text typed into the radius field, the radius the editor then holds, and the text the field then
// shows. The cases run in order on one field, so a refused text expects what the case before it
// left behind.
struct RadiusCase {
    QString typed;
    double written;
    QString shown;
};

TEST(Ribbon, TheSketchFilletsRadiusShowsTheNumberAsTypedAndWritesOnlyWhatWasTyped) {
    // In place before the ribbon is built, so the field starts out in this number style whatever
    // the system's own is.
    WindowFixtures::LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    FilletRibbon r;
    QLineEdit* radius = r.radius();
    ASSERT_TRUE(radius);
    EXPECT_EQ(radius->text(), "3");
    r.window.grab().save(QString::fromStdString((screens() / "sketch-fillet-radius.png").string()));
    // Refused text writes nothing and shows the value again; a number is written with all its digits.
    const RadiusCase cases[] = {
        {"1.23456", 1.23456, "1.235"}, {"abc", 1.23456, "1.235"}, {"inf", 1.23456, "1.235"},
        {"nan", 1.23456, "1.235"},     {"1,5", 1.23456, "1.235"}, {"1,234.5", 1234.5, "1,234.5"},
    };
    // The field shows three decimals but the editor keeps every digit: 1.23456 reads 1.235. A
    // comma is only a group separator in this style, so "1,5" is refused while "1,234.5" is read
    // as 1234.5.
    for (const RadiusCase& c : cases) {
        WindowFixtures::typeInto(*radius, c.typed);
        settle();
        EXPECT_EQ(r.editor->cornerRadius.get(), c.written) << c.typed.toStdString();
        EXPECT_EQ(radius->text(), c.shown) << c.typed.toStdString();
    }
    // Up and down arrows step nothing: only typing writes.
    radius->setFocus();
    QTest::keyClick(radius, Qt::Key_Up);
    // Return would write a value that the arrow had changed only in the field, so the check after
    // it covers that case too.
    QTest::keyClick(radius, Qt::Key_Return);
    EXPECT_EQ(r.editor->cornerRadius.get(), 1234.5);
    // The user's number style: a decimal comma in German.
    WindowFixtures::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    WindowFixtures::typeInto(*radius, QStringLiteral("2,5"));
    settle();
    EXPECT_EQ(r.editor->cornerRadius.get(), 2.5);
    EXPECT_EQ(radius->text(), "2,5");
}

TEST(RibbonButton, DisabledAndOnKeepsItsAccentUnderTheFade) {
    FilletRibbon r;
    RibbonButton* fillet = r.ribbon->button("Fillet");
    ASSERT_TRUE(fillet && fillet->isOn());
    // An enclosing view disables the ribbon; the pointer rests on the button.
    r.ribbon->setEnabled(false);
    settle();
    // Puts the pointer on the button, so a hover look would show up in the colours read below.
    QTest::mouseMove(fillet->face(), fillet->face()->rect().center());
    settle();
    // Taken from the active group, since the ribbon's palette is on its disabled colours by now.
    const QColor accent = r.window.palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(fillet->background().rgb(), accent.rgb());

    // The whole window is grabbed and the button cut out of it, so its translucent colours are
    // already mixed with the ground behind them.
    const QImage window = r.window.grab().toImage();
    window.save(QString::fromStdString((screens() / "disabled-on.png").string()));
    const QRect box = fillet->rect().translated(fillet->mapTo(&r.window, QPoint(0, 0)));
    const QImage button = window.copy(box);
    const QColor ground = r.ribbon->palette().color(QPalette::Window);
    // The colour seen when `top` is laid over an opaque `under`: a channel of 0 over 200 at 0.4
    // gives 0 * 0.4 + 200 * 0.6 = 120.
    const auto over = [](const QColor& top, const QColor& under, double alpha) {
        const auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
        return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
    };
    // The tinted background under the icon, and the icon and title in the accent, all at 0.4.
    const double fade = RibbonButton::disabledOpacity;
    // The tint is 0.16 strong before the fade, so 0.16 * 0.4 = 0.064 of the accent is left over
    // the ground.
    const QColor tint = over(accent, ground, 0.16 * fade);
    // A third of the area is enough, as the icon, the title and the margins take the rest. The
    // icon and title have soft edges, so their check allows a wider difference and asks for only a
    // few pixels.
    EXPECT_GT(WindowFixtures::pixelsNear(button, tint, 2), button.width() * button.height() / 3);
    EXPECT_GT(WindowFixtures::pixelsNear(button, over(accent, tint, fade), 8), 10);
    const QColor grey = r.window.palette().color(QPalette::Disabled, QPalette::Highlight);
    // Where the style's disabled highlight equals the accent, the two cannot be told apart and the
    // check would fail wrongly.
    if (grey != accent) {
        EXPECT_EQ(WindowFixtures::pixelsNear(button, over(grey, ground, 0.16 * fade), 1), 0);
    }
}

TEST(RibbonShortcuts, KeysFollowTheModeAndTextFieldsKeepTheirLetters) {
    Host host;
    auto editor = host.make();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ribbon = new Ribbon(editor, noImport, &window);
    auto* text = new QLineEdit(&window);
    auto* other = new QToolButton(&window);
    // This widget can hold the focus but does nothing with letters, so keys pressed on it go on to
    // the ribbon's shortcuts.
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(ribbon);
    layout->addWidget(text);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(WindowFixtures::waitUntilActive(window));
    settle();
    EXPECT_EQ(ribbon->boundKeys(), (QStringList{"S", "M", "H", "F", "I", "E", "Ctrl+Alt+S"}));

    // "e" typed into a text field is text.
    text->setFocus();
    ASSERT_TRUE(WindowFixtures::waitForKeyboard(*text));
    QTest::keyClick(text, Qt::Key_E);
    EXPECT_EQ(text->text(), "e");
    // The same key opens the extrude command a few lines down, so no command here shows that the
    // text field kept it.
    EXPECT_FALSE(editor->command.get());

    other->setFocus();
    ASSERT_TRUE(WindowFixtures::waitForKeyboard(*other));
    QTest::keyClick(other, Qt::Key_E);
    ASSERT_TRUE(editor->command.get());
    EXPECT_EQ(editor->command.get()->kind, Command::Kind::extrude);
    // A key pressed while a command is open replaces that command.
    QTest::keyClick(other, Qt::Key_M);
    EXPECT_EQ(editor->command.get()->kind, Command::Kind::move);
    QTest::keyClick(other, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(editor->message.get(), "The script panel is not part of this build yet.");

    editor->mode = EditorMode::sketch(UUID::random());
    settle();
    EXPECT_EQ(ribbon->boundKeys(), (QStringList{"M", "Ctrl+Return", "E", "Ctrl+Alt+S"}));
    editor->selectTool(SketchTool::cornerFillet);
    settle();
    ribbon->radiusField()->field()->setFocus();
    ASSERT_TRUE(WindowFixtures::waitForKeyboard(*ribbon->radiusField()->field()));
    QTest::keyClick(ribbon->radiusField()->field(), Qt::Key_E);
    // The move command opened earlier is still the open one, so the number field kept the E as
    // well.
    EXPECT_EQ(editor->command.get()->kind, Command::Kind::move);
    other->setFocus();
    ASSERT_TRUE(WindowFixtures::waitForKeyboard(*other));
    QTest::keyClick(other, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(editor->mode->is<EditorMode::Model>());
}

TEST(CommandSearchView, FindsRanksAndRunsTools) {
    Host host;
    auto editor = host.make();
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* palette = new CommandSearchView(editor, &window);
    palette->open();
    settle();
    // With nothing typed, the list holds every tool offered in model mode. Adding or removing a
    // tool changes this number, and likewise the sketch mode's 24 below.
    EXPECT_EQ(palette->results().size(), 82);
    EXPECT_EQ(palette->highlighted(), 0);

    QTest::keyClicks(palette->field(), "hole");
    const QStringList hole = palette->results();
    ASSERT_GE(hole.size(), 8);
    // Only the first seven and the last are pinned, so entries between them may come and go. "Fit
    // & Clearance" lacks the typed word in its title, so the search looks at more than titles.
    EXPECT_EQ(hole.mid(0, 7), (QStringList{"Hole", "Heat-Set Insert Hole", "Clearance Hole", "Counterbored Hole",
                                           "Pilot Hole", "Teardrop Hole", "Fit & Clearance"}));
    EXPECT_EQ(hole.back(), "Fit test (Library)");
    palette->grab().save(QString::fromStdString((screens() / "search-hole.png").string()));

    // The arrows stop at the ends; typing starts again at the top.
    QTest::keyClick(palette->field(), Qt::Key_Up);
    EXPECT_EQ(palette->highlighted(), 0);
    // Three more presses than there are entries, to run past the end: the highlight must stop at
    // the last one and not wrap.
    for (int i = 0; i < hole.size() + 3; ++i) QTest::keyClick(palette->field(), Qt::Key_Down);
    EXPECT_EQ(palette->highlighted(), hole.size() - 1);
    // Deleting a letter leaves "hol", and any change of the text puts the highlight back on the
    // first entry.
    QTest::keyClick(palette->field(), Qt::Key_Backspace);
    EXPECT_EQ(palette->highlighted(), 0);

    palette->field()->clear();
    QTest::keyClicks(palette->field(), "xyz");
    EXPECT_EQ(palette->emptyText(), "No tool matches “xyz”.");
    QTest::keyClick(palette->field(), Qt::Key_Down);
    // The highlight stays 0 even though there is no entry 0, so Return has to check for an empty
    // list: it runs nothing and leaves the search open.
    EXPECT_EQ(palette->highlighted(), 0);
    QTest::keyClick(palette->field(), Qt::Key_Return);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_FALSE(editor->command.get());

    // Return runs the highlighted entry after closing.
    palette->field()->clear();
    QTest::keyClicks(palette->field(), "fillet");
    QTest::keyClick(palette->field(), Qt::Key_Return);
    EXPECT_FALSE(palette->isVisible());
    ASSERT_TRUE(editor->command.get());
    EXPECT_EQ(editor->command.get()->kind, Command::Kind::fillet);

    // In sketch mode the list is the sketch tools; a click runs a row.
    editor->mode = EditorMode::sketch(UUID::random());
    palette->field()->clear();
    palette->open();
    settle();
    EXPECT_EQ(palette->results().size(), 24);
    QTest::keyClicks(palette->field(), "tangent");
    QTest::mouseClick(static_cast<QAbstractButton*>(palette->row(0)), Qt::LeftButton);
    EXPECT_EQ(editor->tool.get(), SketchTool::tangentArc);
    EXPECT_FALSE(palette->isVisible());

    palette->open();
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    EXPECT_FALSE(palette->isVisible());
    // Deleting a child also takes it out of its parent, so the window does not delete it a second
    // time.
    delete palette;
}

// The real window: its ribbon in place of the old placeholder, the tool search over it.
TEST(ProjectWindow, ShowsTheRibbonAndTheToolSearch) {
    // An OpenGL view cannot be shown on the offscreen platform.
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "no display";
    QtSettings settings;
    ShellServices services{settings};
    // There is no Host here to reset the shared hooks, so it is done by hand before the window is
    // made.
    commandHooks() = CommandHooks::defaults();
    TolvaCore::Project project;
    // The id is kept, because the window gets its own copy of the project and the sketch is
    // entered by id later.
    const UUID sketch =
        project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), {}});
    ProjectWindow window(project, std::nullopt, services);
    window.editor().ribbonTab = RibbonTab::create;
    window.show();
    settle();
    Ribbon& ribbon = window.ribbon();
    EXPECT_EQ(ribbon.height(), Ribbon::barHeight);
    EXPECT_EQ(ribbon.fittedSize(), RibbonSize::full);
    window.grab().save(QString::fromStdString((screens() / "window-create.png").string()));
    window.resize(700, ProjectWindow::defaultHeight);
    settle();
    EXPECT_EQ(ribbon.fittedSize(), RibbonSize::compact);
    window.grab().save(QString::fromStdString((screens() / "window-700.png").string()));
    // Back to the full width, so the sketch tools are pictured at the default size.
    window.resize(ProjectWindow::defaultWidth, ProjectWindow::defaultHeight);

    window.editor().enterSketch(sketch);
    settle();
    ASSERT_TRUE(ribbon.button("Finish Sketch"));
    window.grab().save(QString::fromStdString((screens() / "window-sketch.png").string()));
    QTest::mouseClick(ribbon.button("Finish Sketch")->face(), Qt::LeftButton);
    // Finishing the sketch returns to the tab that was open before it was entered.
    EXPECT_EQ(window.editor().ribbonTab.get(), RibbonTab::create);

    QTest::mouseClick(window.tabPicker().segment("Sketch"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(ribbon.button("Create Sketch"));
    // This opens the sketch command and not a sketch: the command is what the next checks find.
    QTest::mouseClick(ribbon.button("Create Sketch")->face(), Qt::LeftButton);
    ASSERT_TRUE(window.editor().command.get());
    EXPECT_EQ(window.editor().command.get()->kind, Command::Kind::sketch);

    window.findTool();
    settle();
    auto* palette = window.findChild<CommandSearchView*>();
    ASSERT_TRUE(palette);
    QTest::keyClicks(palette->field(), "hole");
    settle();
    window.grab().save(QString::fromStdString((screens() / "window-search.png").string()));
    palette->grab().save(QString::fromStdString((screens() / "window-search-palette.png").string()));
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    settle();
}

} // namespace
} // namespace Quarvel
