// Writing and reading the body cache of a 1,000,000-triangle body.
#include "kernel/core/BodyCache.h"

#include "BodyFixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace TolvaKernel;

namespace {
std::filesystem::path cachePath() {
    // The process id keeps benchmark processes running at once off each other's file. Within one
    // process both benchmarks get the same path, so each removes the file when it ends.
    return std::filesystem::temp_directory_path() / ("bench-body-cache-" + std::to_string(::getpid()) + ".qvbc");
}
} // namespace

static void writeCache(benchmark::State& state) {
    const Shape shape(BenchFixtures::torus(1'000'000));
    const auto path = cachePath();
    for (auto _ : state) Kernel::writeCache(shape, path);
    // The size must be read before the file is removed. Every iteration writes the same shape, so
    // one file size stands for them all.
    state.SetBytesProcessed(std::int64_t(state.iterations() * std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(writeCache)->Unit(benchmark::kMillisecond);

static void readCache(benchmark::State& state) {
    const auto path = cachePath();
    // The file is written before the loop, which leaves only the reading in the measured time.
    Kernel::writeCache(Shape(BenchFixtures::torus(1'000'000)), path);
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::readCache(path)->body().tris.size());
    state.SetBytesProcessed(std::int64_t(state.iterations() * std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(readCache)->Unit(benchmark::kMillisecond);
