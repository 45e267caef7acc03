// The mesh-boolean engine on the workloads that matter to part design: two dense offset
// spheres (their points numbered in order and at random), a plate drilled by 100 cylinders one
// after another (through it, or flush with its faces) or by all of them as one operand, random
// chains of integer boxes, a batch union of 1000 overlapping boxes, two cylinders standing side by
// side on one plane, a long body of thin triangles less a mask, and the fixed cost of a boolean of
// two boxes. Every row runs on one core
// (threads:1), all but the last on all of them too (threads:0), timed by the clock on the wall.
#include "bench/GeoBooleanRows.h"
#include "kernel/core/Parallel.h"
#include "kernel/tests/support/BoxChains.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;
using namespace TolvaKernel::BenchFixtures;

namespace {

// The thread cap a row asks for in its last argument: 1 for one core, 0 for all.
void capThreads(const benchmark::State& state, int arg) {
    limitThreads(state.range(arg) == 0 ? SIZE_MAX : size_t(state.range(arg)));
}

void onOneAndAllCores(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void sphereUnion(benchmark::State& state) {
    capThreads(state, 1);
    const int slices = int(state.range(0));
    const TaggedMesh a = offsetSphere(slices, false), b = offsetSphere(slices, true);
    size_t tris = 0;
    for (auto _ : state) tris = booleanMeshes(a, b, BooleanKind::add).tris.size();
    state.counters["input_triangles"] = double(a.tris.size() + b.tris.size());
    state.counters["result_triangles"] = double(tris);
}
// 256 slices: 65 024 triangles per sphere; 512: 261 120; 720: 516 960, a million in all.
BENCHMARK(sphereUnion)
    ->ArgNames({"slices", "threads"})
    ->ArgsProduct({{256, 512, 720}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 65k spheres with their points numbered at random, as scanned and converted meshes often
// come: edges numbered together then lie anywhere, which a search over runs of them must not
// make quadratic.
void sphereUnionNumberedAtRandom(benchmark::State& state) {
    capThreads(state, 0);
    auto renumbered = [](TaggedMesh m) {
        std::vector<uint32_t> place(m.points.size());
        std::iota(place.begin(), place.end(), 0u);
        std::shuffle(place.begin(), place.end(), std::mt19937(5));
        std::vector<Vec3> points(m.points.size());
        for (size_t i = 0; i < place.size(); ++i) points[place[i]] = m.points[i];
        m.points = std::move(points);
        for (auto& t : m.tris)
            for (uint32_t& v : t) v = place[v];
        return m;
    };
    const TaggedMesh a = renumbered(offsetSphere(256, false)), b = renumbered(offsetSphere(256, true));
    size_t tris = 0;
    for (auto _ : state) tris = booleanMeshes(a, b, BooleanKind::add).tris.size();
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(sphereUnionNumberedAtRandom)->Apply(onOneAndAllCores);

// A 100×100×3 plate cut by the 100 cylinders one after another. Each cut's operands are numbered 0
// and 1, as a call through the C interface numbers them.
size_t cutPlate(double z0, double height) {
    TaggedMesh drilled = plate();
    for (int i = 0; i < 100; ++i) {
        drilled.origin.assign(drilled.tris.size(), 0);
        drilled = booleanMeshes(drilled, plateCutter(i, z0, height), BooleanKind::subtract);
    }
    return drilled.tris.size();
}

void plateWith100Holes(benchmark::State& state) {
    capThreads(state, 0);
    size_t tris = 0;
    for (auto _ : state) tris = cutPlate(-1, 5);
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(plateWith100Holes)->Apply(onOneAndAllCores);

// The same plate cut by cylinders flush with its faces, as a cut from a sketch on a face is:
// through holes (0) or pockets 2 deep (1). Every cut meets faces lying on each other.
void plateWith100FlushCuts(benchmark::State& state) {
    capThreads(state, 1);
    const double bottom = state.range(0) == 0 ? 0 : 1;
    size_t tris = 0;
    for (auto _ : state) tris = cutPlate(bottom, 3 - bottom);
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(plateWith100FlushCuts)
    ->ArgNames({"pockets", "threads"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 100 cuts made in one step: one operand of 100 disjoint cylinders, through holes past the
// plate's faces (0), through holes flush with them (1) or pockets 2 deep (2), as a pattern of cuts
// from a sketch on a face is.
void plateCutsAsOneOperand(benchmark::State& state) {
    capThreads(state, 1);
    const TaggedMesh whole = plate(), cutters = plateCutters(int(state.range(0)));
    size_t tris = 0;
    for (auto _ : state) tris = booleanMeshes(whole, cutters, BooleanKind::subtract).tris.size();
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(plateCutsAsOneOperand)
    ->ArgNames({"cut", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two cylinders of n sides standing on one plane side by side, joined: every triangle of one's
// bottom meets many of the other's in that plane, so the time grows with the square of n.
void cylindersOnOnePlane(benchmark::State& state) {
    capThreads(state, 1);
    const int sides = int(state.range(0));
    const TaggedMesh a = cylinder({0, 0, 0}, 1, 1, sides), b = cylinder({0.7, 0, 0}, 1, 0.6, sides, 1);
    size_t tris = 0;
    for (auto _ : state) tris = booleanMeshes(a, b, BooleanKind::add).tris.size();
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(cylindersOnOnePlane)
    ->ArgNames({"sides", "threads"})
    ->ArgsProduct({{256, 1024}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A body of long thin triangles less a mask (see bodyMask). Its ends are fans of thousands of
// triangles: a face of the mask crossing one is cut at thousands of points crowded along a line.
void longThinBodyLessMask(benchmark::State& state) {
    capThreads(state, 1);
    const TaggedMesh body = longThinBody(8000), mask = bodyMask(int(state.range(0)));
    size_t tris = 0;
    for (auto _ : state) tris = booleanMeshes(body, mask, BooleanKind::subtract).tris.size();
    state.counters["input_triangles"] = double(body.tris.size());
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(longThinBodyLessMask)
    ->ArgNames({"mask", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 200 random chains of 20 booleans on integer boxes; the time is per chain.
void randomBoxChains(benchmark::State& state) {
    capThreads(state, 0);
    constexpr int chains = 200, steps = 20;
    std::vector<BoxChain> all;
    for (int seed = 0; seed < chains; ++seed) {
        std::mt19937 rng{unsigned(seed)};
        all.push_back(randomBoxChain(rng, steps));
    }
    for (auto _ : state)
        for (const BoxChain& chain : all) {
            TaggedMesh shape;
            for (const auto& [op, b] : chain) shape = booleanMeshes(shape, b.mesh(1), boxChainKinds[op]);
            benchmark::DoNotOptimize(shape.tris.size());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * chains);
    state.counters["time_per_chain"] =
        benchmark::Counter(chains, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(randomBoxChains)->Apply(onOneAndAllCores);

void batchUnionOf1000Boxes(benchmark::State& state) {
    capThreads(state, 0);
    const std::vector<TaggedMesh> boxes = overlappingBoxes();
    size_t tris = 0;
    for (auto _ : state) tris = unionMeshes(boxes).tris.size();
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(batchUnionOf1000Boxes)->Apply(onOneAndAllCores);

// The fixed cost of one boolean: a box minus a box, each of 12 triangles, overlapping at a corner
// (0) or cut through flush with two of its faces (1), as a slot from a sketch on a face is.
void smallBoxDifference(benchmark::State& state) {
    capThreads(state, 1);
    const TaggedMesh block = box({0, 0, 0}, {2, 2, 2});
    const TaggedMesh cutter = state.range(0) == 0 ? box({1, 1, 1}, {3, 3, 3}, 1) : box({0.5, -1, 0}, {1.5, 3, 2}, 1);
    size_t tris = 0;
    for (auto _ : state) tris = booleanMeshes(block, cutter, BooleanKind::subtract).tris.size();
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(smallBoxDifference)
    ->ArgNames({"flush", "threads"})
    ->ArgsProduct({{0, 1}, {1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
