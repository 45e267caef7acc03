// The packaged corefinement on the sphere unions of bench_geo_boolean, as the yardstick the
// engine is measured against; run beside it on one machine, it also tells how that machine
// compares with another where figures were taken. Then rows of bench_geo_boolean timed pair by
// pair with the yardstick (see againstYardstick).
#include "bench/GeoBooleanRows.h"
#include "bench/SurfaceMesh.h"
#include "kernel/core/Parallel.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <benchmark/benchmark.h>

#include <CGAL/Polygon_mesh_processing/corefinement.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::BenchFixtures;

namespace {

using Mesh = BenchFixtures::SurfaceMesh;

size_t corefinedUnion(const TaggedMesh& a, const TaggedMesh& b) {
    Mesh ma = surfaceMesh(a), mb = surfaceMesh(b), out;
    CGAL::Polygon_mesh_processing::corefine_and_compute_union(ma, mb, out);
    return out.number_of_faces();
}

void corefinedSphereUnion(benchmark::State& state) {
    const int slices = int(state.range(0));
    const TaggedMesh a = offsetSphere(slices, false), b = offsetSphere(slices, true);
    size_t faces = 0;
    for (auto _ : state) faces = corefinedUnion(a, b);
    state.counters["result_triangles"] = double(faces);
}
BENCHMARK(corefinedSphereUnion)->Arg(256)->Arg(512)->Arg(720)->Unit(benchmark::kMillisecond);

// This machine's speed swings within seconds, by half and back, so rows timed a minute apart from
// the yardstick compare badly with figures taken elsewhere. Here each pair times the 65k sphere
// union by corefinement and then the row; the row's time scaled to the reference machine (where
// that union took 568 ms) is its time × 568 / the yardstick's, median over the pairs. The reference
// figures were timed in loops, each run after one like it: so is each of the pair here, run twice
// and timed the second time. The row's first run, just after the other library's, is cold (its
// threads asleep, its memory out of the caches), as a user's first boolean after a pause:
// `scaled_cold_ms`.
void againstYardstick(benchmark::State& state) {
    constexpr int pairs = 15;
    constexpr double referenceYardstick = 568; // ms, on the machine the reference figures come from
    const TaggedMesh a = offsetSphere(256, false), b = offsetSphere(256, true);
    const TaggedMesh whole = plate(), pockets = plateCutters(2), holes = plateCutters(0);
    const std::vector<TaggedMesh> boxes = overlappingBoxes();
    // The rows: the 65k sphere union on one core and on all, the 100 pockets cut as one operand
    // and the batch union of 1000 boxes on one core, and on all cores the plate's 100 holes cut
    // one by one and as one operand.
    const auto spheres = [&] { benchmark::DoNotOptimize(booleanMeshes(a, b, BooleanKind::add)); };
    const auto holesOneByOne = [&] {
        TaggedMesh drilled = whole;
        for (int i = 0; i < 100; ++i) drilled = booleanMeshes(drilled, plateCutter(i, -1, 5), BooleanKind::subtract);
        benchmark::DoNotOptimize(drilled);
    };
    const struct {
        size_t threads;
        std::function<void()> run;
    } rows[] = {{1, spheres},
                {SIZE_MAX, spheres},
                {1, [&] { benchmark::DoNotOptimize(booleanMeshes(whole, pockets, BooleanKind::subtract)); }},
                {1, [&] { benchmark::DoNotOptimize(unionMeshes(boxes)); }},
                {SIZE_MAX, holesOneByOne},
                {SIZE_MAX, [&] { benchmark::DoNotOptimize(booleanMeshes(whole, holes, BooleanKind::subtract)); }}};
    const auto& row = rows[state.range(0)];
    limitThreads(row.threads); // the yardstick runs on one core whatever the cap
    auto milliseconds = [](auto&& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const auto corefined = [&] { benchmark::DoNotOptimize(corefinedUnion(a, b)); };
    std::vector<double> ours, yardstick, scaled, scaledCold;
    for (auto _ : state)
        for (int i = 0; i < pairs; ++i) {
            milliseconds(corefined);
            yardstick.push_back(milliseconds(corefined));
            scaledCold.push_back(milliseconds(row.run) * referenceYardstick / yardstick.back());
            ours.push_back(milliseconds(row.run));
            scaled.push_back(ours.back() * referenceYardstick / yardstick.back());
        }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["ours_ms"] = median(ours);
    state.counters["yardstick_ms"] = median(yardstick);
    state.counters["scaled_ms"] = median(scaled);
    state.counters["scaled_cold_ms"] = median(scaledCold);
    state.counters["scaled_best"] = *std::min_element(scaled.begin(), scaled.end());
    state.counters["scaled_worst"] = *std::max_element(scaled.begin(), scaled.end());
}
BENCHMARK(againstYardstick)->ArgName("row")->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
