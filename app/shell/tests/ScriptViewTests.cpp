// The script panel, the Part Library window and the script sheets in a real window, driven by
// menus, typing and clicks; and the library pictures' queue with a renderer that only counts.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/commands/CommandHooks.h"
#include "app/commands/Commands.h"
#include "app/icons/Symbol.h"
#include "app/panelviews/CommandPanel.h"
#include "app/scripts/ScriptEditor.h"
#include "app/scripts/ScriptHooks.h"
#include "app/shell/LibraryThumbnails.h"
#include "app/shell/LibraryWindow.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RibbonTabPicker.h"
#include "app/shell/ScriptPanelView.h"
#include "app/shell/ScriptSheetViews.h"
#include "app/panelviews/ScriptValuesView.h"
#include "app/shell/tests/WindowFixtures.h"
#include "core/script/ScriptRunner.h"
#include "core/tests/WriteFaults.h"

namespace Quarvel {
namespace {

using WindowFixtures::waitFor;
using WindowFixtures::waitForKeyboard;
using WindowFixtures::waitUntilActive;

void screenshot(QWidget* widget, const QString& name) {
    QTest::qWait(300);
    const QString folder = QDir::temp().filePath(QStringLiteral("quarvel-screens"));
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(folder + "/" + name + ".png"));
}

struct ScriptWindow : ::testing::Test {
    QtSettings settings;
    ShellServices services{settings};
    std::unique_ptr<ProjectWindow> window;

    void open(TolvaCore::Project project) {
        commandHooks() = CommandHooks::defaults();
        installScriptHooks(commandHooks());
        window = std::make_unique<ProjectWindow>(std::move(project), std::nullopt, services);
        window->show();
        ASSERT_TRUE(waitUntilActive(*window));
        ASSERT_TRUE(waitFor([&] { return !window->editor().regenerating.get(); }));
    }
    void TearDown() override {
        window.reset();
        commandHooks() = CommandHooks::defaults();
    }
    Editor& editor() { return window->editor(); }
    QAction* menuItem(const QString& title) {
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (action->text() == title) return action;
        return nullptr;
    }
    ScriptPanelView* panel() { return window->findChild<ScriptPanelView*>(); }
};

TEST_F(ScriptWindow, ThePanelOpensFromTheMenuAndRunsWhatIsTypedAndSet) {
    open(TolvaCore::ScriptRunner::run("a = box 10, 10, 10 on xy at (0, 0)\nmove a by (5, 0, 0)\nscale a by 2\n"));
    QAction* item = menuItem(QStringLiteral("Scrip&t Editor"));
    ASSERT_TRUE(item);
    item->trigger();
    ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
    ScriptPanelView* view = panel();
    EXPECT_EQ(view->width(), ScriptPanelView::panelWidth);
    EXPECT_TRUE(view->text()->toPlainText().startsWith(
        QStringLiteral("# 3 steps. Change a value and press Run; the part rebuilds.")));
    EXPECT_EQ(view->statusText(), QStringLiteral("Change a value, or write steps, then Run."));

    // A typed character marks the draft edited and runs nothing.
    const int undoSteps = window->undoStack().count();
    view->text()->setFocus();
    ASSERT_TRUE(waitForKeyboard(*view->text()));
    view->text()->moveCursor(QTextCursor::End);
    QTest::keyClick(view->text(), Qt::Key_Return);
    QTest::keyClicks(view->text(), QStringLiteral("w = 12  # Width (10 to 80)"));
    EXPECT_EQ(view->statusText(), QStringLiteral("Edited \u2013 press Run to rebuild the part."));
    EXPECT_EQ(window->undoStack().count(), undoSteps);
    // The value line typed shows as a field at once.
    ASSERT_TRUE(view->valuesArea()->isVisible());
    auto* field = view->values()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("12"));

    // A value set in its field runs the script a quarter second later.
    field->setFocus();
    ASSERT_TRUE(waitForKeyboard(*field));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("2,5"));
    EXPECT_TRUE(editor().scriptDraft->find("w = 2.5  #") != std::string::npos) << editor().scriptDraft.get();
    // Below its range the slider rests at the lower end, stepping by hundredths now.
    auto* slider = view->values()->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->value(), slider->minimum());
    EXPECT_EQ(slider->maximum() - slider->minimum(), 7000);
    // The value changes no step: the run leaves the project as it was, and says it ran.
    EXPECT_TRUE(
        waitFor([&] { return view->statusText() == QStringLiteral("Rebuilt from the script. Ctrl+Z undoes it."); }));
    EXPECT_EQ(window->undoStack().count(), undoSteps);

    // A failing line is selected and shown in red.
    view->text()->setFocus();
    ASSERT_TRUE(waitForKeyboard(*view->text()));
    view->text()->moveCursor(QTextCursor::End);
    QTest::keyClick(view->text(), Qt::Key_Return);
    QTest::keyClicks(view->text(), QStringLiteral("wobble 3"));
    QTest::keyClick(view->text(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return view->statusText().startsWith(QStringLiteral("Line ")); }))
        << view->statusText().toStdString();
    EXPECT_EQ(view->text()->textCursor().selectedText(), QStringLiteral("wobble 3"));
    screenshot(view, QStringLiteral("script-panel-error"));
    screenshot(window.get(), QStringLiteral("script-panel-window"));

    // Closing keeps the draft for the next opening.
    auto* close = view->findChild<QToolButton*>(QStringLiteral("CloseScript"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(panel());
    item->trigger();
    ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
    EXPECT_TRUE(panel()->text()->toPlainText().endsWith(QStringLiteral("wobble 3")));
}

// The footer's "Ctrl+Z undoes it" holds however the run started, with the keys pressed in the text:
// Ctrl+Z gives back the project before the run and keeps the typing, and the footer then says how
// to redo it; once typed again, the text's own undo takes the keys back.
TEST_F(ScriptWindow, CtrlZAfterARunUndoesTheRunHoweverItStarted) {
    for (const bool byKeyboard : {true, false}) {
        open(TolvaCore::ScriptRunner::run("a = box 10, 10, 10 on xy at (0, 0)\n"));
        menuItem(QStringLiteral("Scrip&t Editor"))->trigger();
        ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
        ScriptPanelView* view = panel();
        const TolvaCore::Project before = window->document();
        view->text()->setFocus();
        ASSERT_TRUE(waitForKeyboard(*view->text()));
        view->text()->moveCursor(QTextCursor::End);
        const QString added = QStringLiteral("b = box 5, 5, 5 on xy at (20, 0)");
        QTest::keyClick(view->text(), Qt::Key_Return);
        QTest::keyClicks(view->text(), added);
        const QString typed = view->text()->toPlainText();
        if (byKeyboard) {
            QTest::keyClick(view->text(), Qt::Key_Return, Qt::ControlModifier);
        } else {
            QTest::mouseClick(view->runButton(), Qt::LeftButton);
            view->text()->setFocus();
            ASSERT_TRUE(waitForKeyboard(*view->text()));
        }
        ASSERT_TRUE(waitFor([&] {
            return view->statusText() == QStringLiteral("Rebuilt from the script. Ctrl+Z undoes it.");
        })) << byKeyboard;
        ASSERT_EQ(window->document().features.size(), before.features.size() + 1) << byKeyboard;

        QTest::keyClick(view->text(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(window->document(), before) << byKeyboard;
        EXPECT_EQ(view->text()->toPlainText(), typed) << byKeyboard;
        EXPECT_EQ(view->statusText(), QStringLiteral("The run was undone. Ctrl+Shift+Z redoes it.")) << byKeyboard;
        // As the footer says, the redo too is the window's; after it the footer says so again.
        QTest::keyClick(view->text(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(window->document().features.size(), before.features.size() + 1) << byKeyboard;
        EXPECT_EQ(view->text()->toPlainText(), typed) << byKeyboard;
        EXPECT_EQ(view->statusText(), QStringLiteral("Rebuilt from the script. Ctrl+Z undoes it.")) << byKeyboard;
        screenshot(view, QStringLiteral("script-panel-redone"));
        QTest::keyClick(view->text(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(window->document(), before) << byKeyboard;
        screenshot(view, QStringLiteral("script-panel-undone"));

        QTest::keyClicks(view->text(), QStringLiteral("0"));
        QTest::keyClick(view->text(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(view->text()->toPlainText().endsWith(QStringLiteral(")0"))) << byKeyboard;
        EXPECT_EQ(window->document(), before) << byKeyboard;
        window.reset();
    }
}

// An undo or a redo pressed while an OK waits for its rebuild lets that OK in first, from the Edit
// menu, its keys on the window and in the script text alike: Ctrl+Z takes back exactly that OK and
// Ctrl+Shift+Z brings it back. The step before it stays, and the OK is not dropped as having lost
// its step.
TEST_F(ScriptWindow, UndoAndRedoWhileAnOkWaitsForItsRebuildActOnThatOk) {
    enum class Path { windowKeys, menu, scriptText };
    const auto diameter = [](const TolvaCore::Project& p) {
        return 2 * p.features.front()
                       .operation.get<TolvaCore::Primitive>()
                       .kind.get<TolvaCore::Primitive::Kind::Sphere>()
                       .radius;
    };
    for (const Path path : {Path::windowKeys, Path::menu, Path::scriptText}) {
        open({});
        // The OK is held from the moment the draft's rebuild starts, however short it is.
        editor().scriptToOpen = std::string("b = sphere d 10\npattern b along x 2 every 12 and y 2 every 12\n");
        ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
        ScriptPanelView* view = panel();
        QTest::mouseClick(view->runButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return view->statusText() == QStringLiteral("Rebuilt from the script. Ctrl+Z undoes it.") &&
                   !editor().regenerating.get();
        }));
        const TolvaCore::Project ran = window->document();
        ASSERT_EQ(ran.features.size(), 2u);
        const int steps = window->undoStack().count();

        editFeature(editor(), ran.features.front().id);
        modifyDraftOperation(editor(), [](TolvaCore::FeatureOperation& operation) {
            operation.get<TolvaCore::Primitive>().kind = {TolvaCore::Primitive::Kind::Sphere{5.5}};
        });
        ASSERT_TRUE(editor().regenerating.get());
        editor().commitCommand();
        ASSERT_TRUE(editor().commitWhenRegenerated.get());
        const auto move = [&](bool back) {
            const Qt::KeyboardModifiers keys = back ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier;
            switch (path) {
            case Path::windowKeys: QTest::keyClick(window.get(), Qt::Key_Z, keys); break;
            case Path::menu:
                menuItem(back ? QStringLiteral("&Undo Edit") : QStringLiteral("&Redo Edit"))->trigger();
                break;
            case Path::scriptText:
                view->text()->setFocus();
                ASSERT_TRUE(waitForKeyboard(*view->text()));
                QTest::keyClick(view->text(), Qt::Key_Z, keys);
                break;
            }
        };
        move(true);
        // The window answers meanwhile: the undo waits without holding it.
        EXPECT_TRUE(editor().commitWhenRegenerated.get()) << int(path);
        EXPECT_TRUE(waitFor([&] { return !editor().commitWhenRegenerated.get() && window->document() == ran; }))
            << int(path);
        EXPECT_FALSE(editor().command.get()) << int(path);
        EXPECT_FALSE(editor().message.get()) << int(path);
        EXPECT_EQ(window->undoStack().count(), steps + 1) << int(path);
        EXPECT_EQ(window->undoStack().index(), steps) << int(path);

        move(false);
        EXPECT_TRUE(waitFor([&] { return window->undoStack().index() == steps + 1; })) << int(path);
        EXPECT_EQ(diameter(window->document()), 11) << int(path);
        EXPECT_EQ(window->document().features.size(), 2u) << int(path);
        window.reset();
    }
}

// A failed save's sentence shows whole in the footer at the panel's width, wrapped rather than cut.
TEST_F(ScriptWindow, AFailedSavesSentenceShowsWholeInTheFooter) {
    open({});
    editor().scriptToOpen = std::string("box 10, 10, 10 on xy at (0, 0)\n");
    ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
    ScriptPanelView* view = panel();
    const QString file = QString::fromStdString(
        (WindowFixtures::freshFolder("script-footer") / "A bracket for the shelf by the window.qvscript").string());
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    answer.start(20);
    {
        // The disk refuses the script's bytes.
        const FileSizeLimit full(1);
        editor().scriptSaveRequested = true;
        ASSERT_TRUE(waitFor([&] { return !editor().scriptSaveRequested.get(); }));
    }
    answer.stop();
    const QString sentence = QStringLiteral(
        "The script could not be saved to “A bracket for the shelf by the window.qvscript”: File too large.");
    EXPECT_EQ(view->statusText(), sentence);
    auto* status = view->findChild<QAbstractButton*>(QStringLiteral("ScriptStatus"));
    ASSERT_TRUE(status);
    const QLabel* shown = nullptr;
    for (const QLabel* label : status->findChildren<QLabel*>())
        if (label->text() == sentence) shown = label;
    ASSERT_TRUE(shown);
    // Longer than the footer is wide, it takes as many lines as it needs, within the panel.
    EXPECT_GT(shown->fontMetrics().horizontalAdvance(sentence), shown->width());
    EXPECT_TRUE(waitFor([&] { return shown->height() >= shown->heightForWidth(shown->width()); }));
    EXPECT_GE(shown->height(), 2 * shown->fontMetrics().height());
    EXPECT_LE(shown->mapTo(view, QPoint(shown->width(), 0)).x(), view->width());
    screenshot(view, QStringLiteral("script-footer-save-failed"));
}

TEST_F(ScriptWindow, SevenValuesScrollWithinTheirHeight) {
    open({});
    std::string script;
    for (int i = 1; i <= 7; ++i)
        script +=
            "v" + std::to_string(i) + " = " + std::to_string(i) + "  # Value " + std::to_string(i) + " (0 to 10)\n";
    editor().scriptToOpen = script;
    ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
    EXPECT_EQ(panel()->valuesArea()->height(), ScriptPanel::valuesMaxHeight);
    editor().scriptDraft = "a = 1  # A\nb = 2  # B\n";
    QTest::qWait(50);
    EXPECT_LT(panel()->valuesArea()->height(), ScriptPanel::valuesMaxHeight);
}

// Value lines typed into a script without values: the area is as tall as their rows at once, as
// when the panel opens on that script, and shows both fields whole.
TEST_F(ScriptWindow, TypedValueLinesShowWholeInTheValuesArea) {
    open({});
    QAction* item = menuItem(QStringLiteral("Scrip&t Editor"));
    ASSERT_TRUE(item);
    item->trigger();
    ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
    ScriptPanelView* view = panel();
    EXPECT_FALSE(view->valuesArea()->isVisible());
    view->text()->setFocus();
    ASSERT_TRUE(waitForKeyboard(*view->text()));
    view->text()->moveCursor(QTextCursor::End);
    for (const QString& line : {QStringLiteral("a = 1"), QStringLiteral("b = 2")}) {
        QTest::keyClick(view->text(), Qt::Key_Return);
        QTest::keyClicks(view->text(), line);
    }
    QScrollArea* area = view->valuesArea();
    ASSERT_TRUE(area->isVisible());
    const int typed = area->height();
    const QList<QLineEdit*> fields = view->values()->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_TRUE(waitFor([&] {
        return std::ranges::all_of(fields, [&](QLineEdit* field) {
            const QRect shown(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
            return field->isVisible() && area->viewport()->rect().contains(shown);
        });
    })) << "the values area is "
        << area->height() << " points high";
    screenshot(view, QStringLiteral("script-values-typed"));

    // Reopened on the same draft, the panel sizes the area the same.
    QTest::mouseClick(view->findChild<QToolButton*>(QStringLiteral("CloseScript")), Qt::LeftButton);
    ASSERT_FALSE(panel());
    item->trigger();
    ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
    EXPECT_EQ(panel()->valuesArea()->height(), typed);
    EXPECT_LT(typed, ScriptPanel::valuesMaxHeight);
}

TEST_F(ScriptWindow, TheLibraryFindsPartsAndPlacesOne) {
    open({});
    editor().libraryRequest = true;
    LibraryWindow* library = nullptr;
    ASSERT_TRUE(waitFor([&] { return (library = window->findChild<LibraryWindow*>()) && library->isVisible(); }));
    QTest::keyClicks(library->search(), QStringLiteral("zzz"));
    auto* empty = library->findChild<QLabel*>(QStringLiteral("LibraryEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No parts match \u201Czzz\u201D."));
    library->search()->clear();
    EXPECT_FALSE(empty->isVisible());
    QTest::qWait(200);
    screenshot(library, QStringLiteral("library"));

    // A click on the first card closes the window and starts placing that part.
    QListView* cards = library->cards();
    const QRect first = cards->visualRect(cards->model()->index(0, 0));
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(waitFor([&] { return !window->findChild<LibraryWindow*>() || !library->isVisible(); }));
    ASSERT_TRUE(editor().command.get());
    EXPECT_EQ(editor().command.get()->kind, Command::Kind::libraryPart);
    ASSERT_TRUE(waitFor([&] {
        const auto& c = editor().command.get();
        return c && c->library && c->library->preview && !editor().regenerating.get();
    }));
    editor().commitCommand();
    EXPECT_FALSE(editor().command.get());
    EXPECT_FALSE(window->document().features.empty());
    EXPECT_EQ(window->document().libraryParts().size(), 1u);
}

TEST_F(ScriptWindow, PlacingAPartShowsItsOwnSymbolInThePanelsHeader) {
    open({});
    QTest::mouseClick(window->tabPicker().segment(QStringLiteral("Create")), Qt::LeftButton);
    RibbonButton* libraryButton = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (libraryButton = window->ribbon().button(QStringLiteral("Library"))) != nullptr; }));
    QTest::mouseClick(libraryButton->face(), Qt::LeftButton);
    LibraryWindow* library = nullptr;
    ASSERT_TRUE(waitFor([&] { return (library = window->findChild<LibraryWindow*>()) && library->isVisible(); }));
    QTest::keyClicks(library->search(), QStringLiteral("Screw-top jar"));
    QListView* cards = library->cards();
    ASSERT_TRUE(waitFor([&] { return cards->model()->rowCount() == 1; }));
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(cards->model()->index(0, 0)).center());
    CommandPanel* panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = window->findChild<CommandPanel*>()) && panel->isVisible(); }));
    auto* title = panel->findChild<QLabel*>(QStringLiteral("CommandTitle"));
    auto* icon = panel->findChild<QLabel*>(QStringLiteral("CommandIcon"));
    ASSERT_TRUE(title && icon);
    EXPECT_EQ(title->text(), QStringLiteral("Screw-top jar"));
    const QImage jar = symbolIcon("cylinder.split.1x2").pixmap(icon->size()).toImage();
    EXPECT_EQ(icon->pixmap().toImage(), jar);
    screenshot(panel, QStringLiteral("library-part-header"));
    ASSERT_TRUE(waitFor([&] {
        const auto& c = editor().command.get();
        return c && c->library && !c->library->building && !editor().regenerating.get();
    }));
}

TEST_F(ScriptWindow, TheRunSheetSaysWhenThereIsNothingToSet) {
    open({});
    RunScriptDialog sheet(
        window->editor().shared_from_this(), RunSheet{"Plain", "box 1, 1, 1 on xy at (0, 0)\n"}, [](std::string) {},
        window.get());
    sheet.show();
    auto* none = sheet.findChild<QLabel*>();
    bool found = false;
    for (QLabel* label : sheet.findChildren<QLabel*>())
        found |= label->isVisible() && label->text() == QStringLiteral("This script has no values to set.");
    EXPECT_TRUE(found) << (none ? none->text().toStdString() : "");
    QTest::mouseClick(sheet.runButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return window->document().features.size() == 1u; }));
}

// Renders nothing itself: answers each request when the test says, and counts them.
struct CountingRenderer final : ThumbnailRenderer {
    std::vector<std::pair<std::string, std::function<void(QImage)>>>* calls;
    explicit CountingRenderer(decltype(calls) c) : calls(c) {}
    void render(const std::string& source, bool, std::function<void(QImage)> done) override {
        calls->push_back({source, std::move(done)});
    }
};

// Answers at once with a plain picture, pale for the light appearance and dark for the dark one,
// and keeps what was asked.
struct AppearanceRenderer final : ThumbnailRenderer {
    std::vector<std::pair<std::string, bool>>* asked;
    explicit AppearanceRenderer(decltype(asked) a) : asked(a) {}
    void render(const std::string& source, bool dark, std::function<void(QImage)> done) override {
        asked->push_back({source, dark});
        QImage picture(LibraryThumbnails::width, LibraryThumbnails::height, QImage::Format_ARGB32_Premultiplied);
        picture.fill(dark ? QColor(60, 60, 70) : QColor(200, 220, 255));
        done(picture);
    }
};

// The lightness of the most opaque pixel: the colour a one-colour symbol is drawn in.
int inkLightness(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > ink.alpha()) ink = image.pixelColor(x, y);
    return ink.lightness();
}

// How far the lightness of a group row's title strays from the window's: its text against the
// background, the symbol on its left left out.
int groupTitleContrast(LibraryWindow& library, const QString& title) {
    QPushButton* row = nullptr;
    for (QPushButton* b : library.findChildren<QPushButton*>(QStringLiteral("Group ") + title))
        if (b->isVisible()) row = b;
    if (!row) return -1;
    // The row as the window shows it, on the window's background.
    const QImage image = library.grab(QRect(row->mapTo(&library, QPoint(0, 0)), row->size())).toImage();
    const int background = library.palette().color(QPalette::Window).lightness();
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 3; x < image.width(); ++x)
            most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - background));
    return most;
}

TEST_F(ScriptWindow, TheLibraryFollowsASwitchToTheDarkAppearance) {
    open({});
    // A cache of this run's own: a picture another run leaves there is read rather than asked for.
    const QString folder = QString::fromStdString(WindowFixtures::freshFolder("thumbnail-appearance").string());
    std::vector<std::pair<std::string, bool>> asked;
    LibraryThumbnails pictures(std::make_unique<AppearanceRenderer>(&asked), folder);
    LibraryWindow library(editor().shared_from_this(), pictures, window.get());
    library.show();
    const auto askedFor = [&](bool appearance) {
        std::set<std::string> sources;
        for (const auto& [source, dark] : asked)
            if (dark == appearance) sources.insert(source);
        return sources;
    };
    // The cards in sight, each of which asks for its picture as it is drawn.
    const auto cardsShown = [&] {
        QListView* cards = library.cards();
        size_t shown = 0;
        for (int row = 0; row < cards->model()->rowCount(); ++row)
            if (cards->visualRect(cards->model()->index(row, 0)).intersects(cards->viewport()->rect())) ++shown;
        return shown;
    };
    ASSERT_TRUE(waitFor([&] { return !asked.empty() && askedFor(false).size() == cardsShown(); }))
        << "every card in sight asks for its picture";
    auto* symbol = library.findChild<QLabel*>(QStringLiteral("LibrarySymbol"));
    ASSERT_TRUE(symbol);
    EXPECT_LT(inkLightness(symbol->pixmap()), 128);
    EXPECT_GT(groupTitleContrast(library, QStringLiteral("Storage")), 128);
    const std::set<std::string> light = askedFor(false);
    EXPECT_TRUE(askedFor(true).empty());
    screenshot(&library, QStringLiteral("library-light"));

    const QPalette before = QApplication::palette();
    QPalette dark(QColor(50, 50, 54), QColor(30, 30, 32));
    QApplication::setPalette(dark);
    EXPECT_TRUE(waitFor([&] { return askedFor(true) == light; })) << "every shown card asks for its dark picture";
    EXPECT_GT(inkLightness(symbol->pixmap()), 128);
    EXPECT_GT(groupTitleContrast(library, QStringLiteral("Storage")), 128);
    screenshot(&library, QStringLiteral("library-dark"));
    QApplication::setPalette(before);
}

TEST(LibraryPictures, KeysNameTheScriptAndTheAppearance) {
    EXPECT_EQ(thumbnailKey("", false), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb924-v2-light"));
    EXPECT_EQ(thumbnailKey("", true), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb924-v2-dark"));
}

TEST(LibraryPictures, OneRenderAtATimeInOrderAndNeverTwiceForAFailure) {
    const QString folder = QString::fromStdString(WindowFixtures::freshFolder("thumbnail-cache").string());
    std::vector<std::pair<std::string, std::function<void(QImage)>>> calls;
    LibraryThumbnails pictures(std::make_unique<CountingRenderer>(&calls), folder);
    const auto part = [](const std::string& source) {
        return TolvaCore::LibraryPart{source, source, TolvaCore::LibraryPart::Group::home, "cube", {}, source};
    };
    pictures.load(part("a"), false);
    pictures.load(part("b"), false);
    pictures.load(part("b"), false);
    pictures.load(part("a"), true);
    ASSERT_EQ(calls.size(), 1u) << "one at a time";
    EXPECT_EQ(pictures.queued(), 2u) << "b once, then a dark";

    QImage picture(LibraryThumbnails::width, LibraryThumbnails::height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    calls[0].second(picture);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, "b");
    calls[1].second(QImage()); // b fails
    ASSERT_EQ(calls.size(), 3u);
    calls[2].second(picture);
    EXPECT_FALSE(pictures.image(part("a"), false).isNull());
    EXPECT_TRUE(pictures.failed(thumbnailKey("b", false)));
    pictures.load(part("b"), false);
    EXPECT_EQ(calls.size(), 3u) << "a failure is not tried again";

    // A picture made before comes from the cache folder without a render.
    LibraryThumbnails later(std::make_unique<CountingRenderer>(&calls), folder);
    later.load(part("a"), false);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_FALSE(later.image(part("a"), false).isNull());
}

// Whatever stands in the cache in place of a picture, the library answers at once: the picture is
// drawn again and takes its place. A named pipe there blocked the library for good, a link to a
// device that never ends took memory until the program aborted.
TEST(LibraryPictures, ACacheEntryThatIsNoPictureIsDrawnAgain) {
    namespace fs = std::filesystem;
    const fs::path folder = WindowFixtures::freshFolder("thumbnail-entries");
    const auto part = [](const std::string& source) {
        return TolvaCore::LibraryPart{source, source, TolvaCore::LibraryPart::Group::home, "cube", {}, source};
    };
    const auto entry = [&](const std::string& source) {
        return folder / (thumbnailKey(source, false).toStdString() + ".png");
    };
    ASSERT_EQ(::mkfifo(entry("pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", entry("zero"));
    fs::create_directory(entry("folder"));
    std::ofstream(entry("huge")).close();
    fs::resize_file(entry("huge"), 100'000'000'000); // sparse
    std::ofstream(entry("small"), std::ios::binary) << "\x89PNG";
    std::vector<std::pair<std::string, std::function<void(QImage)>>> calls;
    LibraryThumbnails pictures(std::make_unique<CountingRenderer>(&calls), QString::fromStdString(folder.string()));
    QImage picture(LibraryThumbnails::width, LibraryThumbnails::height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    for (const std::string source : {"pipe", "zero", "folder", "huge", "small"}) {
        pictures.load(part(source), false);
        ASSERT_EQ(calls.size(), 1u) << source << ": drawn again";
        calls.back().second(picture);
        calls.clear();
        EXPECT_FALSE(pictures.image(part(source), false).isNull()) << source;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry(source)))) << source << ": replaced by the picture";
        LibraryThumbnails later(std::make_unique<CountingRenderer>(&calls), QString::fromStdString(folder.string()));
        later.load(part(source), false);
        EXPECT_TRUE(calls.empty()) << source << ": read from the cache";
        EXPECT_FALSE(later.image(part(source), false).isNull()) << source;
    }
}

} // namespace
} // namespace Quarvel
