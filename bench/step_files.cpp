// Exporting a body of 100,000 facets as STEP and importing the file again.
#include "kernel/core/Kernel.h"

#include "BodyFixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

static void importFacets(benchmark::State& state) {
    const ShapeRef torus = Shape::make(BenchFixtures::torus(100'000));
    const auto path = stepPath();
    Kernel::exportSTEP({{torus, "Torus"}}, path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::importSTEP(bytes).size());
    state.SetItemsProcessed(std::int64_t(state.iterations() * torus->body().triangleCount()));
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(importFacets)->Unit(benchmark::kMillisecond);
