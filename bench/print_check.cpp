// The print check of a large body with the sample budget the application passes: the triangle
// set, the ray tree and two rays per sample must stay well within a background task's patience.
#include "core/print/PrintCheck.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/Shape.h"

#include "BodyFixture.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void printCheck(benchmark::State& state) {
    const auto shape = TolvaKernel::Shape::make(TolvaKernel::BenchFixtures::torus(state.range(0)));
    const std::vector<PrintCheck::CheckedBody> bodies{{UUID{}, TolvaKernel::Kernel::mesh(*shape, 0.05, 0.25, false)}};
    const PrintSettings settings = PrintSettings::make(0.4, 0.2);
    PrintReport report;
    for (auto _ : state) {
        report = PrintCheck::analyze(bodies, {{UUID{}, shape}}, settings, 160000);
        benchmark::DoNotOptimize(report.samples);
    }
    state.counters["triangles"] = double(bodies[0].mesh.indices.size() / 3);
    state.counters["samples"] = double(report.samples);
}
BENCHMARK(printCheck)->Arg(1 << 16)->Arg(1000000)->Unit(benchmark::kMillisecond);
