// A joint split with 20 jigsaw locks: a 400 × 100 × 10 plate cut lengthwise, locks every 20 mm,
// each placed, checked against the material and its neighbours, and cut with its clearance band.
#include "core/print/JointSplit.h"
#include "kernel/modelling/Primitives.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace TolvaCore;

static void jointSplitTwentyJigsawLocks(benchmark::State& state) {
    const auto plate = TolvaKernel::Kernel::box({400, 100, 10}, TolvaKernel::Plane::xy());
    Sketch sketch;
    sketch.entities.push_back(SketchEntity::make({SketchEntity::Geometry::Line{{-5, 50}, {405, 50}}}));
    JointSplitSettings settings;
    settings.placement = JointSplitSettings::Placement::spacing(20);
    JointSplit::Output out;
    for (auto _ : state) {
        out = JointSplit::split(*plate, settings, sketch, TolvaKernel::Plane::xy());
        benchmark::DoNotOptimize(out.parts.data());
    }
    state.counters["parts"] = double(out.parts.size());
    state.counters["locks"] = double(out.layout.locks.size());
    state.counters["refused"] = double(std::count_if(out.layout.locks.begin(), out.layout.locks.end(),
                                                     [](const SplitLock& lock) { return !lock.valid(); }));
}
BENCHMARK(jointSplitTwentyJigsawLocks)->Unit(benchmark::kMillisecond);
