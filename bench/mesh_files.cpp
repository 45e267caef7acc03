// Writing and reading a 3MF package of one million triangles.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/exchange/MeshFile.h"

using namespace TolvaCore;

namespace {

// A wavy sheet of 500 × 1000 quads (1,000,000 triangles) with a vertex per grid point.
TolvaKernel::Mesh sheet() {
    // Grid points outnumber quads by one each way, giving 501 × 1001 = 501,501 vertices.
    constexpr uint32_t nx = 500, ny = 1000;
    TolvaKernel::Mesh mesh;
    for (uint32_t j = 0; j <= ny; ++j)
        for (uint32_t i = 0; i <= nx; ++i) {
            const float x = float(i) * 0.37f, y = float(j) * 0.23f;
            mesh.positions.push_back({x, y, 3.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f)});
        }
    for (uint32_t j = 0; j < ny; ++j)
        for (uint32_t i = 0; i < nx; ++i) {
            // Rows are nx + 1 vertices apart. The first quad has a = 0, b = 1, c = 501, d = 502
            // and gives triangles 0, 1, 502 and 0, 502, 501, which share the diagonal and both
            // wind counterclockwise seen from +z.
            const uint32_t a = j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
            for (uint32_t v : {a, b, d, a, d, c}) mesh.indices.push_back(v);
        }
    return mesh;
}

const std::vector<MeshFile::NamedMesh>& bodies() {
    // Built on the first call and kept, so writing and reading work on the same mesh.
    static const std::vector<MeshFile::NamedMesh> b{{"Sheet", {0.2f, 0.6f, 0.9f}, sheet()}};
    return b;
}

void writeThreeMF(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        const auto package = MeshFile::threeMF(bodies(), {2});
        bytes = package.size();
        benchmark::DoNotOptimize(package.data());
    }
    state.counters["package_MB"] = double(bytes) / 1e6;
    state.counters["triangles"] = double(bodies()[0].mesh.indices.size() / 3);
}
BENCHMARK(writeThreeMF)->Unit(benchmark::kMillisecond);

void readThreeMF(benchmark::State& state) {
    // The package is written once ahead of the loop, leaving only the reading timed.
    const auto package = MeshFile::threeMF(bodies(), {2});
    size_t floats = 0;
    for (auto _ : state) {
        // Passing a span picks the overload that reads a package rather than the one that writes
        // it.
        const auto list = MeshFile::threeMF(std::span<const uint8_t>(package));
        floats = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    // Each triangle takes nine floats, three corners of three coordinates.
    state.counters["triangles"] = double(floats / 9);
}
BENCHMARK(readThreeMF)->Unit(benchmark::kMillisecond);

} // namespace
