// Tab and Shift+Tab in the browser and the timeline of a real window, pressed on the focused
// widget: they walk the rows in list order, made or not, bring each into view and leave the list
// where the window's chain has it, whatever was scrolled, hidden or renamed before.
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/tests/WindowFixtures.h"

namespace Quarvel {
namespace {

using WindowFixtures::waitFor;

QString numbered(const char* word, int number) { return QStringLiteral("%1 %2").arg(word).arg(number); }

// Where Tab stops in the rows of bodies `first` to `last`, in order; `hidden` shows.
std::vector<QString> bodyStops(int first, int last, int hidden = 0) {
    std::vector<QString> stops;
    for (int body = first; first <= last ? body <= last : body >= last; body += first <= last ? 1 : -1) {
        const QString name = numbered("Body", body);
        const QString eye = (body == hidden ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + name;
        const std::vector<QString> row = {"Name of " + name, "Filament of " + name, eye};
        if (first <= last)
            stops.insert(stops.end(), row.begin(), row.end());
        else
            stops.insert(stops.end(), row.rbegin(), row.rend());
    }
    return stops;
}

std::vector<QString> chips(int first, int last) {
    std::vector<QString> names;
    for (int step = first; first <= last ? step <= last : step >= last; step += first <= last ? 1 : -1)
        names.push_back(numbered("Box", step));
    return names;
}

std::vector<QString> operator+(std::vector<QString> a, const std::vector<QString>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Boxes {
    QtSettings settings;
    ShellServices services{settings};
    std::unique_ptr<ProjectWindow> window;

    // A box per step, a body each, in a row along x: Body i of Box i.
    explicit Boxes(int count) {
        TolvaCore::Project project;
        using Kind = TolvaCore::Primitive::Kind;
        for (int i = 1; i <= count; ++i)
            project.append(TolvaCore::Primitive{
                Kind{Kind::Box{{2, 2, 2}}}, TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), {3.0 * i, 0}});
        window = std::make_unique<ProjectWindow>(project, std::nullopt, services);
        window->resize(1400, 900);
        window->show();
        EXPECT_TRUE(WindowFixtures::waitUntilActive(*window));
        EXPECT_TRUE(
            waitFor([&] { return !window->editor().regenerating.get() && named(numbered("Name of Body", 1)); }));
    }
    QScrollArea* browser() const { return window->findChild<QScrollArea*>(QStringLiteral("Browser")); }
    QScrollArea* timeline() const { return window->findChild<QScrollArea*>(QStringLiteral("Timeline")); }
    // The shown widget of that accessible name.
    QWidget* named(const QString& name) const {
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->accessibleName() == name && widget->isVisible()) return widget;
        return nullptr;
    }
    // Scrolls the list to its end and back, so that the rows first in view are made again.
    static void scrollAway(QAbstractScrollArea* area) {
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            bar->setValue(0);
            QApplication::processEvents();
        }
    }
    // Scrolls by half pages from the start (from the end going up) until the row of that name is
    // made, and returns it.
    QWidget* scrollTo(QAbstractScrollArea* area, const QString& name, bool up = false) {
        QScrollBar* bar = area == browser() ? area->verticalScrollBar() : area->horizontalScrollBar();
        const int step = up ? -bar->pageStep() / 2 : bar->pageStep() / 2;
        for (int value = up ? bar->maximum() : 0;; value = std::clamp(value + step, 0, bar->maximum())) {
            bar->setValue(value);
            QApplication::processEvents();
            if (named(name) || value == (up ? 0 : bar->maximum())) return named(name);
        }
    }
    // The focus's accessible name, or "in" that of the nearest named widget around it.
    static QString focusName() {
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* widget = focus; widget; widget = widget->parentWidget())
            if (!widget->accessibleName().isEmpty())
                return (widget == focus ? QString() : QStringLiteral("in ")) + widget->accessibleName();
        return focus ? QStringLiteral("(unnamed)") : QStringLiteral("(nothing)");
    }
    // Presses the key on the focused widget `times` over and names where the focus is after each;
    // a stop in a list shows in its view.
    std::vector<QString> press(Qt::Key key, int times) {
        std::vector<QString> names;
        for (int i = 0; i < times; ++i) {
            if (QWidget* focus = QApplication::focusWidget())
                QTest::keyClick(focus, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            names.push_back(focusName());
            QWidget* focus = QApplication::focusWidget();
            for (QAbstractScrollArea* area : {browser(), timeline()})
                if (focus && area->viewport()->isAncestorOf(focus)) {
                    const QPoint center = focus->mapTo(area->viewport(), focus->rect().center());
                    EXPECT_TRUE(area->viewport()->rect().contains(center)) << names.back().toStdString();
                }
        }
        return names;
    }
    void click(const QString& name) {
        QWidget* widget = named(name);
        ASSERT_TRUE(widget) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
        // A field takes the focus; a button does not, and its row may be made again.
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            ASSERT_TRUE(WindowFixtures::waitForKeyboard(*field)) << name.toStdString();
        }
    }
    // Renames a body by typing into its field and Return, which makes its row again.
    void renameBody(const QString& name, const QString& typed) {
        ASSERT_NO_FATAL_FAILURE(click("Name of " + name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return named("Name of " + typed); }));
    }
    void renameStep(int index, const std::string& name) {
        window->editor().updateProject([&](TolvaCore::Project& project) {
            project.update(project.features[size_t(index)].id, [&](TolvaCore::Feature& f) { f.name = name; });
        });
        ASSERT_TRUE(waitFor([&] { return named(QString::fromStdString(name)); }));
    }
    // Puts the focus on the stop of that name, unless it is there: a field is clicked, a chip (which
    // a click would select) given the focus; either scrolled to first if not in view.
    void focusOn(const QString& name) {
        if (focusName() == name) return;
        QWidget* widget = named(name);
        for (QAbstractScrollArea* area : {browser(), timeline()})
            if (!widget) widget = scrollTo(area, name);
        ASSERT_TRUE(widget) << name.toStdString();
        if (qobject_cast<QLineEdit*>(widget)) {
            ASSERT_NO_FATAL_FAILURE(click(name));
        } else {
            widget->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(WindowFixtures::waitForKeyboard(*widget));
        }
    }
};

// The window's stops around the lists: the browser's scroll area before its rows, the ribbon's
// strip after them; the timeline's scroll area before its chips, the inspector after them.
const QString beforeBrowser = QStringLiteral("Project"), afterBrowser = QStringLiteral("in Ribbon");
const QString beforeTimeline = QStringLiteral("Timeline"), afterTimeline = QStringLiteral("Inspector");

struct Case {
    const char* what;
    int bodies;
    // What the user does first, if anything.
    std::function<void(Boxes&)> before;
    // Where the focus is when the presses start.
    QString from;
    Qt::Key key;
    std::vector<QString> stops;
};

std::vector<QString> tail(std::vector<QString> names) {
    names.erase(names.begin());
    return names;
}

void hideBody5ByItsEye(Boxes& b) {
    ASSERT_NO_FATAL_FAILURE(b.click("Hide Body 5"));
    ASSERT_TRUE(waitFor([&] { return b.named("Show Body 5"); }));
}

TEST(ListTabOrder, TabAndShiftTabWalkTheRowsInListOrderAndLeaveTheListWhereTheWindowHasIt) {
    const Case cases[] = {
        {"8 bodies, Body 5 hidden by its eye, Tab from Body 4's name to past the list", 8, hideBody5ByItsEye,
         "Name of Body 4", Qt::Key_Tab, tail(bodyStops(4, 8, 5)) + std::vector{afterBrowser}},
        {"8 bodies, Body 5 hidden by its eye, Shift+Tab from Body 8's name to before the list", 8, hideBody5ByItsEye,
         "Name of Body 8", Qt::Key_Backtab, bodyStops(7, 1, 5) + std::vector{beforeBrowser}},
        {"8 bodies, Body 5 hidden by Space on its eye, which keeps the focus", 8,
         [](Boxes& b) {
             ASSERT_NO_FATAL_FAILURE(b.focusOn("Name of Body 5"));
             b.press(Qt::Key_Tab, 2);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             ASSERT_TRUE(waitFor([&] { return b.named("Show Body 5"); }));
             EXPECT_EQ(Boxes::focusName().toStdString(), "Show Body 5");
         },
         "Show Body 5", Qt::Key_Tab, bodyStops(6, 7)},
        {"100 bodies scrolled up from the end, Tab from Body 25's name to past the list", 100,
         [](Boxes& b) { ASSERT_TRUE(b.scrollTo(b.browser(), "Name of Body 25", true)); }, "Name of Body 25",
         Qt::Key_Tab, tail(bodyStops(25, 100)) + std::vector{afterBrowser}},
        {"100 bodies scrolled away and back, Shift+Tab from Body 10's name to before the list", 100,
         [](Boxes& b) { Boxes::scrollAway(b.browser()); }, "Name of Body 10", Qt::Key_Backtab,
         bodyStops(9, 1) + std::vector{beforeBrowser}},
        {"100 bodies, Body 3 renamed, Return keeping the focus in its name", 100,
         [](Boxes& b) {
             b.renameBody("Body 3", "Lid");
             EXPECT_EQ(Boxes::focusName().toStdString(), "Name of Lid");
         },
         "Name of Lid", Qt::Key_Tab, std::vector<QString>{"Filament of Lid", "Hide Lid"} + bodyStops(4, 4)},
        {"100 bodies, Body 3 renamed, Shift+Tab from Body 4's name", 100,
         [](Boxes& b) { b.renameBody("Body 3", "Lid"); }, "Name of Body 4", Qt::Key_Backtab,
         std::vector<QString>{"Hide Lid", "Filament of Lid", "Name of Lid"} + bodyStops(2, 1)},
        {"100 bodies, Tab into the list scrolled to its end", 100,
         [](Boxes& b) {
             ASSERT_NO_FATAL_FAILURE(b.focusOn("Name of Body 1"));
             b.press(Qt::Key_Backtab, 1);
             b.browser()->verticalScrollBar()->setValue(b.browser()->verticalScrollBar()->maximum());
         },
         beforeBrowser, Qt::Key_Tab, bodyStops(1, 1)},
        {"100 bodies, Shift+Tab into the list scrolled to its start", 100,
         [](Boxes& b) {
             ASSERT_NO_FATAL_FAILURE(b.focusOn("Name of Body 100"));
             b.press(Qt::Key_Tab, 3);
             b.browser()->verticalScrollBar()->setValue(0);
         },
         afterBrowser, Qt::Key_Backtab, bodyStops(100, 99)},
        {"8 steps, Box 5 renamed, Tab from Box 1's chip to past the timeline", 8,
         [](Boxes& b) { b.renameStep(4, "Lid"); }, "Box 1", Qt::Key_Tab,
         chips(2, 4) + std::vector<QString>{"Lid"} + chips(6, 8) + std::vector{afterTimeline}},
        {"100 steps scrolled away and back, Tab from Box 25's chip to past the timeline", 100,
         [](Boxes& b) { Boxes::scrollAway(b.timeline()); }, "Box 25", Qt::Key_Tab,
         chips(26, 100) + std::vector{afterTimeline}},
        {"100 steps, Box 3 renamed, Shift+Tab from Box 5's chip to before the timeline", 100,
         [](Boxes& b) { b.renameStep(2, "Lid"); }, "Box 5", Qt::Key_Backtab,
         chips(4, 4) + std::vector<QString>{"Lid"} + chips(2, 1) + std::vector{beforeTimeline}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes boxes(c.bodies);
        ASSERT_NO_FATAL_FAILURE(c.before(boxes));
        ASSERT_NO_FATAL_FAILURE(boxes.focusOn(c.from));
        const std::vector<QString> reached = boxes.press(c.key, int(c.stops.size()));
        const auto [got, wanted] = std::ranges::mismatch(reached, c.stops);
        if (got != reached.end())
            ADD_FAILURE() << "press " << got - reached.begin() + 1 << " reached " << got->toStdString() << ", not "
                          << wanted->toStdString();
    }
}

} // namespace
} // namespace Quarvel
