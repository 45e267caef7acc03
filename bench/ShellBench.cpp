// Hollowing a curved body of about 20,000 triangles by each road: moving its faces inward, and
// eroding it by a polyhedral ball (the fallback when walls would cross).
#include "kernel/modelling/Primitives.h"
#include "kernel/modelling/Shells.h"

#include <benchmark/benchmark.h>

#include <numbers>

using namespace TolvaKernel;

namespace {

/// A sphere of radius 20 cut into 144 segments round: 20,448 triangles.
Body curvedBody() { return sphereBody(20, Plane::xy(), Tolerance{100, 2 * std::numbers::pi / 144}); }

void shellByFaceOffset(benchmark::State& state) {
    const Body body = curvedBody();
    for (auto _ : state) benchmark::DoNotOptimize(shellBody(body, {}, 1));
    state.counters["triangles"] = double(body.triangleCount());
}
BENCHMARK(shellByFaceOffset)->Unit(benchmark::kMillisecond);

void shellByErosion(benchmark::State& state) {
    const Body body = curvedBody();
    for (auto _ : state) benchmark::DoNotOptimize(shellByMinkowski(body, {}, 1, 1));
    state.counters["triangles"] = double(body.triangleCount());
}
BENCHMARK(shellByErosion)->Unit(benchmark::kMillisecond);

} // namespace
