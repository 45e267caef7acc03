// The browser and the timeline of a long project: boxes placed by two nested repeats of a script,
// one step and one body each. Rows: showing both panels (made, laid out and drawn, offscreen), a
// change of one step's name and the panels following it, and scrolling each panel by a page.
// Every row runs once per size: with one widget per row the first showing takes minutes.
#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/inspector/BrowserPanel.h"
#include "app/inspector/TimelineBar.h"
#include "app/tests/EditorFixtures.h"
#include "core/script/ScriptRunner.h"

using namespace Quarvel;

namespace {

constexpr int rowLength = 100;
constexpr int browserWidth = 240, timelineWidth = 900, windowHeight = 850;

QApplication& application() {
    static int argc = 1;
    static char name[] = "PanelLongLists";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// What a turn of the event loop does after a change: the posted rebuilds, layouts and paints.
void settle() {
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

struct LongProject {
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor;

    explicit LongProject(int steps) {
        const std::string script = "repeat i from 1 to " + std::to_string(steps / rowLength) + "\nrepeat j from 1 to " +
                                   std::to_string(rowLength) + "\nbox 1, 1, 1 at (i * 2, j * 2)\nend\nend\n";
        editor = harness.make(TolvaCore::ScriptRunner::run(script));
        // The panels list the result's bodies by id; their shapes are not drawn here.
        TolvaCore::RegenResult result;
        for (const TolvaCore::Feature& feature : editor->project->features)
            result.bodies.push_back({feature.id, nullptr, nullptr, 0});
        editor->result = result;
    }
};

// The panels side by side, about as large as in a window.
struct Panels {
    QWidget window;
    BrowserPanel* browser;
    TimelineBar* timeline;

    explicit Panels(const std::shared_ptr<Editor>& editor) {
        auto* row = new QHBoxLayout(&window);
        browser = new BrowserPanel(editor, &window);
        browser->setFixedWidth(browserWidth);
        timeline = new TimelineBar(editor, &window);
        timeline->setFixedWidth(timelineWidth);
        row->addWidget(browser);
        row->addWidget(timeline, 0, Qt::AlignBottom);
        window.resize(browserWidth + timelineWidth, windowHeight);
        window.show();
        settle();
    }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void showPanels(benchmark::State& state) {
    application();
    LongProject project(int(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Panels panels(project.editor);
        state.SetIterationTime(secondsSince(start));
    }
}

void renameOneStep(benchmark::State& state) {
    application();
    LongProject project(int(state.range(0)));
    Panels panels(project.editor);
    const UUID middle = project.editor->project->features.at(project.editor->project->features.size() / 2).id;
    int round = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        project.editor->updateProject([&](TolvaCore::Project& p) {
            p.update(middle, [&](TolvaCore::Feature& f) { f.name = "Renamed " + std::to_string(++round); });
        });
        settle();
        state.SetIterationTime(secondsSince(start));
    }
}

void scrollAPage(benchmark::State& state) {
    application();
    LongProject project(int(state.range(0)));
    Panels panels(project.editor);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (QScrollBar* bar : {panels.browser->verticalScrollBar(), panels.timeline->horizontalScrollBar()}) {
            bar->setValue(bar->value() + bar->pageStep());
            settle();
        }
        state.SetIterationTime(secondsSince(start));
    }
}

#define LONG_LISTS(name)                                                                                               \
    BENCHMARK(name)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
LONG_LISTS(showPanels);
LONG_LISTS(renameOneStep);
LONG_LISTS(scrollAPage);

} // namespace
