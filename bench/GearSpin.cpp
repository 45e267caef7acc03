// One frame of a spinning gear system: the model transform of every gear body of a train of
// 40 shafts, each driven by the one before it.
#include "app/features/GearSpin.h"
#include "app/tests/EditorFixtures.h"
#include "core/gears/GearSystem.h"

#include <benchmark/benchmark.h>

using namespace Quarvel;
using namespace TolvaCore;

namespace {

constexpr int shafts = 40;

GearLayout chain() {
    GearLayout layout;
    for (int i = 0; i < shafts; ++i) {
        layout.shafts.push_back({{30.0 * i, 0}, i == 0, {}});
        layout.gears.push_back({i, 1, 20 + i % 3, 0, false});
        if (i > 0) layout.meshes.push_back({i - 1, i});
    }
    return layout;
}

void gearSpinFrame(benchmark::State& state) {
    Fixtures::Harness harness;
    Project project;
    GearSystem system;
    system.layout = chain();
    const UUID feature = project.append(system);
    auto editor = harness.make(project);
    editor->gearSpin = GearSpin{feature, 10, {}, 1.25};
    size_t turned = 0;
    for (auto _ : state) {
        const GearSpinTransforms spins = gearSpinTransforms(*editor);
        turned = spins.size();
        benchmark::DoNotOptimize(spins);
    }
    state.counters["bodies"] = double(turned);
}
BENCHMARK(gearSpinFrame)->Unit(benchmark::kMicrosecond);

} // namespace
