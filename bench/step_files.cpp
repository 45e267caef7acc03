// Exporting a body of 100,000 facets as STEP and importing the file again; importing frame.step
// (375 faces of planes, cylinders and cones, in inches).
#include "kernel/core/Kernel.h"

#include "BodyFixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <zlib.h>

using namespace TolvaKernel;

namespace {
// The process id keeps two runs at once from writing the same file. Within one run the export and
// import benchmarks share this path, so each removes the file when it is done.
std::filesystem::path stepPath() {
    return std::filesystem::temp_directory_path() / ("bench-step-" + std::to_string(::getpid()) + ".step");
}

std::vector<std::uint8_t> fixture(const char* name) {
    const auto path = std::filesystem::path(QUARVEL_SOURCE_DIR) / "kernel/tests/data/step" / name;
    gzFile file = gzopen(path.c_str(), "rb");
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    // gzread returns 0 at the end and a negative number on error, and both end the loop. A file
    // that can't be opened skips it, so the result is then empty.
    for (int n; file && (n = gzread(file, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    if (file) gzclose(file);
    return bytes;
}
} // namespace

static void importFrame(benchmark::State& state) {
    const auto bytes = fixture("frame.step.gz");
    std::size_t triangles = 0;
    for (auto _ : state) {
        const auto solids = Kernel::importSTEP(bytes);
        // Only the first solid is counted, and at() throws if the import gave none. The count from
        // the last pass is the one reported.
        triangles = solids.at(0).shape->body().triangleCount();
        benchmark::DoNotOptimize(solids.data());
    }
    state.counters["triangles"] = double(triangles);
    // These are unpacked bytes: the gzip step is done before the loop and is not timed.
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(importFrame)->Unit(benchmark::kMillisecond);

static void exportFacets(benchmark::State& state) {
    const ShapeRef torus = Shape::make(BenchFixtures::torus(100'000));
    const auto path = stepPath();
    for (auto _ : state) Kernel::exportSTEP({{torus, "Torus"}}, path);
    state.SetItemsProcessed(std::int64_t(state.iterations() * torus->body().triangleCount()));
    // Each pass writes to the same path, so the file left after the loop has the size of one
    // export. It must be measured before the removal below.
    state.SetBytesProcessed(std::int64_t(state.iterations() * std::filesystem::file_size(path)));
    // Kept for bench/step_import_occt.sh, which reads it with another reader too.
    if (const char* keep = std::getenv("QUARVEL_BENCH_KEEP_STEP"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(path);
}
BENCHMARK(exportFacets)->Unit(benchmark::kMillisecond);

static void importFacets(benchmark::State& state) {
    const ShapeRef torus = Shape::make(BenchFixtures::torus(100'000));
    const auto path = stepPath();
    Kernel::exportSTEP({{torus, "Torus"}}, path);
    std::ifstream in(path, std::ios::binary);
    // The file is read into memory and removed before the loop, so the timing covers the import
    // from bytes and no disk access.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::importSTEP(bytes).size());
    state.SetItemsProcessed(std::int64_t(state.iterations() * torus->body().triangleCount()));
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(importFacets)->Unit(benchmark::kMillisecond);
