// The solid under a relief at the map's grid limit (999 × 999 heights, about two million triangles)
// and the mesh the window shows of it.
#include "kernel/core/Kernel.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/GridBodies.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace TolvaKernel;

namespace {

constexpr int side = 999;
constexpr double spacing = 0.5;

std::vector<double> rollingHeights() {
    std::vector<double> z(std::size_t(side) * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            z[std::size_t(i) + std::size_t(side) * j] = 12 + 8 * std::sin(i * 0.013) * std::cos(j * 0.009);
    return z;
}

ShapeRef limitSolid(const std::vector<double>& z) {
    return Kernel::heightSolid(z, side, side, {0, 0}, {spacing, spacing}, Plane::xy(), 0);
}

void heightSolidAtTheGridLimit(benchmark::State& state) {
    const auto z = rollingHeights();
    for (auto _ : state) benchmark::DoNotOptimize(limitSolid(z));
}
BENCHMARK(heightSolidAtTheGridLimit)->Unit(benchmark::kMillisecond);

void meshOfHeightSolidAtTheGridLimit(benchmark::State& state) {
    const auto solid = limitSolid(rollingHeights());
    for (auto _ : state) {
        state.PauseTiming();
        const Shape fresh(solid->body()); // the window meshes each new body, its edges not yet found
        state.ResumeTiming();
        benchmark::DoNotOptimize(Kernel::mesh(fresh, 0.5, 0.5, false));
    }
}
BENCHMARK(meshOfHeightSolidAtTheGridLimit)->Unit(benchmark::kMillisecond);

} // namespace
