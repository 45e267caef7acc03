// The command panel follows every change of the open command; a drag in the viewport changes a
// value per pointer move. One step: the hole's diameter changes, the panel model is made again
// and the hole panel's widgets are updated in place (offscreen).
#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "app/commands/TypedValues.h"
#include "app/panelviews/CommandPanel.h"
#include "app/tests/CommandFixtures.h"

using namespace Quarvel;
using namespace TolvaCore;

namespace {

void holePanelUpdate(benchmark::State& state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "PanelUpdate";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    Fixtures::Harness harness;
    auto editor = harness.make();
    Hole hole = Hole::make(PlaneRef::standard(StandardPlane::xy, 10), {{0, 0}, {5, 0}, {10, 0}});
    hole.kind = Hole::Kind::counterbore;
    hole.fit = Fit::slide;
    hole.bridgeLayer = 0.2;
    editor->command = Fixtures::commandOf(Command::Kind::hole, hole);
    QWidget viewport;
    viewport.resize(1200, 900);
    CommandPanel panel(editor, harness.commands, &viewport);
    viewport.show();
    QApplication::processEvents();

    double diameter = 3;
    for (auto _ : state) {
        diameter = diameter == 3 ? 3.5 : 3;
        setValue(*editor, diameter, ValueKey::holeDiameter);
        QCoreApplication::sendPostedEvents(&panel, QEvent::MetaCall);
    }
    state.counters["rows"] = double(panel.model()->rows.size());
}
BENCHMARK(holePanelUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
