// The browser, the timeline bar and the inspector are made afresh from the editor after every
// result; a project of 500 steps and 500 bodies should take well under 5 ms for all of them.
#include <benchmark/benchmark.h>

#include "app/panels/BrowserModel.h"
#include "app/panels/FeatureSummary.h"
#include "app/panels/InspectorModel.h"
#include "app/panels/TimelineModel.h"
#include "app/tests/EditorFixtures.h"

using namespace Quarvel;
using namespace TolvaCore;

namespace {

constexpr int steps = 500;

void inspectorModelsAfterAResult(benchmark::State& state) {
    Project project;
    RegenResult result;
    for (int i = 0; i < steps; ++i) {
        const UUID id =
            project.append(Primitive{Primitive::Kind{Primitive::Kind::Box{{10, 10, 10}}},
                                     PlaneRef::standard(StandardPlane::xy), {double(i) * 12, 0}});
        result.bodies.push_back({id});
        result.status[id] = FeatureStatus{};
    }
    // The selected step is a summary.
    const UUID moved = project.append(Move{{project.features[0].id}, {1, 2, 3}, {}, {}, false});
    Fixtures::Harness harness;
    auto editor = harness.make(project);
    editor->result = result;
    editor->selectedFeature = moved;
    size_t rows = 0;
    for (auto _ : state) {
        const BrowserModel browser = browserModel(*editor);
        const TimelineBarModel timeline = timelineBar(*editor);
        const InspectorModel inspector = inspectorModel(*editor);
        const auto summary = featureSummary(*editor, moved);
        rows = browser.bodies.size() + timeline.chips.size() + inspector.selection.size() + summary->rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(inspectorModelsAfterAResult)->Unit(benchmark::kMillisecond);

} // namespace
