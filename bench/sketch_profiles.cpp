// Profiles of a sketch made of many short lines (the vertex lookup scans in creation order).
#include "core/sketch/Sketch.h"
#include "core/sketch/SketchProfiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace TolvaCore;

static void BM_ProfilesOfPolygon(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Sketch sketch{PlaneRef::standard(StandardPlane::xy), {}};
    // Corner i lies at angle 2πi/n on a circle of radius 100. The last line ends at corner(n),
    // whose computed sine is about -2.4e-16 instead of 0, so the ring closes with a gap near
    // 2.4e-14, far below the 1e-6 passed to profiles.
    auto corner = [n](int i) {
        const double a = 2 * std::numbers::pi * i / n;
        return TolvaKernel::Vec2{100 * std::cos(a), 100 * std::sin(a)};
    };
    for (int i = 0; i < n; ++i)
        sketch.entities.push_back(SketchEntity::make({SketchEntity::Geometry::Line{corner(i), corner(i + 1)}}));
    for (auto _ : state) benchmark::DoNotOptimize(sketch.profiles(1e-6));
    state.SetComplexityN(n);
}
BENCHMARK(BM_ProfilesOfPolygon)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
