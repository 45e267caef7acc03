// Solids from large triangle soups, and long thread tools.
#include "kernel/modelling/Coils.h"
#include "kernel/modelling/MeshSolid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace TolvaKernel;

namespace {

// A closed UV sphere as a triangle soup of about `triangles` triangles.
std::vector<float> sphereSoup(int triangles) {
    const int rings = int(std::sqrt(triangles / 2.0)), sectors = triangles / (2 * rings);
    const auto at = [&](int i, int j) {
        const double theta = std::numbers::pi * i / rings, phi = 2 * std::numbers::pi * (j % sectors) / sectors;
        return Vec3{10 * std::sin(theta) * std::cos(phi), 10 * std::sin(theta) * std::sin(phi), 10 * std::cos(theta)};
    };
    std::vector<float> soup;
    const auto add = [&](const Vec3& p) { soup.insert(soup.end(), {float(p.x), float(p.y), float(p.z)}); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (i > 0) add(a), add(b), add(d);
            if (i + 1 < rings) add(d), add(b), add(c);
        }
    return soup;
}

void weldAndRecogniseSoup(benchmark::State& state) {
    const std::vector<float> soup = sphereSoup(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::solid(soup));
    state.counters["triangles"] = double(soup.size() / 9);
}
BENCHMARK(weldAndRecogniseSoup)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void threadGrooveM6(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Kernel::threadGroove(Plane::xy(), 3, 1, 20, 0.6134, std::numbers::pi / 6, 0.125));
}
BENCHMARK(threadGrooveM6)->Unit(benchmark::kMillisecond);

} // namespace
