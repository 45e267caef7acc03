// Bars of a 500 × 500 table, the largest that bars accept, with a gap and a base plate.
#include "core/formula/DataBodies.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace TolvaCore;

static void BM_DataBarsAtTheCellLimit(benchmark::State& state) {
    std::string text;
    for (int r = 0; r < 500; ++r) {
        for (int c = 0; c < 500; ++c)
            text += std::to_string(int(10 + 9 * std::sin(r * 0.05) * std::cos(c * 0.07))) + ",";
        text.back() = '\n';
    }
    const DataTable table = DataTable::read(text);
    DataBody body;
    body.cell = 2;
    for (auto _ : state) benchmark::DoNotOptimize(DataBodies::build(body, table, TolvaKernel::Plane::xy()));
}
BENCHMARK(BM_DataBarsAtTheCellLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
