// Picking under the pointer runs on every pointer move: a face or edge pick over a million
// visible triangles, and the first pick of a new mesh, which builds its triangle tree.
#include "bench/EditorScene.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Quarvel;

namespace {

// With an attachment of the given size in MB (a map's image): the project it reads stays put.
void pickUnderPointer(benchmark::State& state) {
    SheetScene scene(millionTriangles);
    if (state.range(0) > 0)
        scene.editor->project.modify(
            [&](Project& p) { p.attachments["map.png"] = std::vector<uint8_t>(size_t(state.range(0)) << 20, 7); });
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0, 800), y(0, 600);
    (void)scene.editor->pick({400, 300}, scene.result, true); // builds the tree once
    for (auto _ : state) benchmark::DoNotOptimize(scene.editor->pick({x(random), y(random)}, scene.result, true));
    state.counters["triangles"] = double(scene.result.bodies[0].mesh->indices.size() / 3);
}
BENCHMARK(pickUnderPointer)->Arg(0)->Arg(16)->Unit(benchmark::kMicrosecond);

// What the tree saves: the same rays tested against every triangle.
void rayAgainstEveryTriangle(benchmark::State& state) {
    SheetScene scene(millionTriangles);
    const TolvaKernel::Mesh& mesh = *scene.result.bodies[0].mesh;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0, 800), y(0, 600);
    for (auto _ : state) {
        const Ray ray = scene.editor->camera->ray({x(random), y(random)}, scene.editor->viewSize);
        benchmark::DoNotOptimize(rayTriangleHit(mesh.positions, mesh.indices, ray.origin, ray.direction));
    }
}
BENCHMARK(rayAgainstEveryTriangle)->Unit(benchmark::kMillisecond);

void firstPickOfANewMesh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<SheetScene>(millionTriangles);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->editor->pick({400, 300}, scene->result, true));
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstPickOfANewMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
