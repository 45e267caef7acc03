// The browser and the timeline of a project of many steps, each a box of a body of its own: the
// panels make widgets for the rows in view only, lay them out as a box layout would, follow the
// scroll bars, and a change of one step makes only that step's rows again.
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/inspector/BrowserPanel.h"
#include "app/inspector/TimelineBar.h"
#include "app/shell/tests/WindowFixtures.h"
#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using WindowFixtures::waitFor;

constexpr int steps = 1000;
// Far fewer than the rows: a browser or a timeline shows a few dozen at a time.
constexpr qsizetype fewWidgets = 300;

QString numbered(const char* word, int number) { return QStringLiteral("%1 %2").arg(word).arg(number); }

struct LongProject : ::testing::Test {
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor;
    QWidget window;
    BrowserPanel* browser = nullptr;
    TimelineBar* timeline = nullptr;

    void SetUp() override {
        using Kind = TolvaCore::Primitive::Kind;
        TolvaCore::Project project;
        TolvaCore::RegenResult result;
        for (int i = 1; i <= steps; ++i) {
            const UUID box = project.append(TolvaCore::Primitive{
                Kind{Kind::Box{{1, 1, 1}}}, TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), {2.0 * i, 0}});
            project.update(box, [&](TolvaCore::Feature& f) { f.name = numbered("Box", i).toStdString(); });
            project.bodies[box].name = numbered("Body", i).toStdString();
            result.bodies.push_back({box, nullptr, nullptr, 0});
        }
        editor = harness.make(project);
        editor->result = result;
        auto* row = new QHBoxLayout(&window);
        browser = new BrowserPanel(editor, &window);
        timeline = new TimelineBar(editor, &window);
        row->addWidget(browser);
        row->addWidget(timeline, 1, Qt::AlignBottom);
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    static void settle() {
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    }
    QList<QToolButton*> chips() const { return timeline->findChildren<QToolButton*>(QStringLiteral("TimelineChip")); }
    QLineEdit* bodyField(const QString& name) const {
        for (QLineEdit* field : browser->findChildren<QLineEdit*>())
            if (field->text() == name) return field;
        return nullptr;
    }
    // Whether the widget shows in its scroll area's viewport.
    static bool inView(const QWidget* widget, const QAbstractScrollArea* area) {
        return widget->isVisible() &&
               area->viewport()->rect().contains(widget->mapTo(area->viewport(), widget->rect().center()));
    }
};

TEST_F(LongProject, ThePanelsMakeWidgetsOnlyForTheRowsInViewAndFollowTheScrollBars) {
    struct Case {
        const char* panel;
        QAbstractScrollArea* area;
        QScrollBar* bar;
        // The widget that shows the row of that number, if made.
        std::function<QWidget*(int)> row;
    };
    const Case cases[] = {
        {"browser", browser, browser->verticalScrollBar(), [&](int i) { return bodyField(numbered("Body", i)); }},
        {"timeline", timeline, timeline->horizontalScrollBar(),
         [&](int i) -> QWidget* {
             for (QToolButton* chip : chips())
                 if (chip->text() == numbered("Box", i)) return chip;
             return nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        EXPECT_LT(c.area->findChildren<QWidget*>().size(), fewWidgets);
        ASSERT_TRUE(c.row(1));
        EXPECT_TRUE(inView(c.row(1), c.area));
        EXPECT_FALSE(c.row(steps));
        // The scroll bar spans every row: its end shows the last one.
        c.bar->setValue(c.bar->maximum());
        settle();
        ASSERT_TRUE(c.row(steps));
        EXPECT_TRUE(inView(c.row(steps), c.area));
        EXPECT_FALSE(c.row(1));
        EXPECT_LT(c.area->findChildren<QWidget*>().size(), fewWidgets);
        c.bar->setValue(c.bar->maximum() / 2);
        settle();
        EXPECT_TRUE(c.row(steps / 2));
    }
}

// The chips stand at their own widths six pixels apart, as the layout they had put them.
TEST_F(LongProject, ChipsKeepTheirWidthsWhateverTheirNames) {
    editor->updateProject([&](TolvaCore::Project& p) {
        const char* names[] = {"W", "Save & Load", "Mounting bracket for the left side", "Ш ω 中文"};
        for (int i = 0; i < 4; ++i) p.update(p.features[i].id, [&](TolvaCore::Feature& f) { f.name = names[i]; });
        p.update(p.features[1].id, [](TolvaCore::Feature& f) { f.suppressed = true; });
    });
    settle();
    QList<QToolButton*> shown = chips();
    std::ranges::sort(shown, [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    ASSERT_GT(shown.size(), 5);
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]->text().toStdString());
        EXPECT_EQ(shown[i]->size(), shown[i]->sizeHint());
        EXPECT_EQ(shown[i + 1]->x(), shown[i]->geometry().right() + 1 + 6);
    }
}

TEST_F(LongProject, AChangeOfOneStepMakesOnlyItsRowsAgain) {
    const QList<QToolButton*> before = chips();
    ASSERT_GT(before.size(), 3);
    std::vector<QPointer<QToolButton>> kept(before.begin(), before.end());
    QPointer<QLineEdit> field = bodyField(numbered("Body", 1));
    ASSERT_TRUE(field);
    editor->updateProject(
        [&](TolvaCore::Project& p) { p.update(p.features[2].id, [](TolvaCore::Feature& f) { f.name = "Lid"; }); });
    settle();
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].isNull(), i == 2) << i;
    EXPECT_TRUE(field);
    ASSERT_TRUE(waitFor([&] { return std::ranges::any_of(chips(), [](auto* c) { return c->text() == "Lid"; }); }));
}

// A name being typed stays while its row scrolls out of view and back, and is kept on Return.
TEST_F(LongProject, ANameBeingTypedOutlivesScrollingItsRowAway) {
    ASSERT_TRUE(WindowFixtures::waitUntilActive(window));
    QLineEdit* field = bodyField(numbered("Body", 1));
    ASSERT_TRUE(field);
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(WindowFixtures::waitForKeyboard(*field));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral(" lid"));
    QScrollBar* bar = browser->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    ASSERT_EQ(bodyField(QStringLiteral("Body 1 lid")), field);
    bar->setValue(0);
    settle();
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(editor->project->bodies.at(editor->project->features[0].id).name, "Body 1 lid");
}

} // namespace
} // namespace Quarvel
