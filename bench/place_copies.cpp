// A Place Copies step of 2000 copies of one smart object on a grid, as the regeneration builds
// it: the spots, one run of the object's script, 2000 placed copies and their union.
#include "core/regen/Regenerator.h"
#include "core/script/ScriptRunner.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void BM_PlaceCopiesGrid(benchmark::State& state) {
    const Project project = ScriptRunner::run("object peg \"Peg\"\n"
                                              "  h = 4  # Height\n"
                                              "  cylinder r 1 h h\n"
                                              "  box 3, 3, 1 at (-1.5, -1.5)\n"
                                              "end\n"
                                              "place peg grid on xy 50 by 40 every 5");
    for (auto _ : state) {
        Regenerator::State built;
        for (const Feature& step : project.features) Regenerator::apply(step, project, built);
        if (!built.status.at(project.features.back().id).is<FeatureStatus::Ok>())
            state.SkipWithError("the copies were not built");
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_PlaceCopiesGrid)->Unit(benchmark::kMillisecond);
