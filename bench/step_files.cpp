// Exporting a body of 100,000 facets as STEP.
#include "kernel/core/Kernel.h"

#include "BodyFixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace TolvaKernel;

namespace {
std::filesystem::path stepPath() {
    return std::filesystem::temp_directory_path() / ("bench-step-" + std::to_string(::getpid()) + ".step");
}
} // namespace

static void exportFacets(benchmark::State& state) {
    const ShapeRef torus = Shape::make(BenchFixtures::torus(100'000));
    const auto path = stepPath();
    for (auto _ : state) Kernel::exportSTEP({{torus, "Torus"}}, path);
    state.SetItemsProcessed(std::int64_t(state.iterations() * torus->body().triangleCount()));
    state.SetBytesProcessed(std::int64_t(state.iterations() * std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(exportFacets)->Unit(benchmark::kMillisecond);
