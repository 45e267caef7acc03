// The mesh-boolean engine on the workloads that matter to part design: two dense offset
// spheres, a plate drilled by 100 cylinders one after another (through it, or flush with its
// faces), a union of two half-million triangle meshes, and a batch union of 1000 overlapping
// boxes.
#include "kernel/tests/support/MeshFixtures.h"

#include <benchmark/benchmark.h>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

void sphereUnion(benchmark::State& state) {
    const int slices = int(state.range(0));
    const TaggedMesh a = sphere({0, 0, 0}, 1, slices, slices / 2),
                     b = sphere({0.3, 0.2, 0.1}, 1, slices, slices / 2, 1);
    size_t tris = 0;
    for (auto _ : state) tris = booleanMeshes(a, b, BooleanKind::add).tris.size();
    state.counters["input_triangles"] = double(a.tris.size() + b.tris.size());
    state.counters["result_triangles"] = double(tris);
}
// 256 slices: 65 024 triangles per sphere; 720: 516 960 per sphere, a million in all.
BENCHMARK(sphereUnion)->Arg(256)->Arg(720)->Unit(benchmark::kMillisecond);

// A 100×100×3 plate cut by 100 cylinders of radius 2 from z0 up `height`, one after another. Each
// cut's operands are numbered 0 and 1, as a call through the C interface numbers them.
size_t cutPlate(double z0, double height) {
    TaggedMesh plate = box({0, 0, 0}, {100, 100, 3});
    for (int i = 0; i < 100; ++i) {
        plate.origin.assign(plate.tris.size(), 0);
        plate = booleanMeshes(plate, cylinder({5 + 10.0 * (i % 10), 5 + 10.0 * (i / 10), z0}, 2, height, 64, 1),
                              BooleanKind::subtract);
    }
    return plate.tris.size();
}

void plateWith100Holes(benchmark::State& state) {
    size_t tris = 0;
    for (auto _ : state) tris = cutPlate(-1, 5);
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(plateWith100Holes)->Unit(benchmark::kMillisecond);
// The same plate cut by cylinders flush with its faces, as a cut from a sketch on a face is:
// through holes (0) or pockets 2 deep (1). Every cut meets faces lying on each other.
void plateWith100FlushCuts(benchmark::State& state) {
    const double bottom = state.range(0) == 0 ? 0 : 1;
    size_t tris = 0;
    for (auto _ : state) tris = cutPlate(bottom, 3 - bottom);
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(plateWith100FlushCuts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void batchUnionOf1000Boxes(benchmark::State& state) {
    std::vector<TaggedMesh> boxes;
    for (int i = 0; i < 1000; ++i) {
        const Vec3 at{double(i % 10), double(i / 10 % 10), double(i / 100)};
        boxes.push_back(box(at, at + Vec3{1.3, 1.2, 1.1}, uint32_t(i)));
    }
    size_t tris = 0;
    for (auto _ : state) tris = unionMeshes(boxes).tris.size();
    state.counters["result_triangles"] = double(tris);
}
BENCHMARK(batchUnionOf1000Boxes)->Unit(benchmark::kMillisecond);

} // namespace
