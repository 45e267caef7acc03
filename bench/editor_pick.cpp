// Picking under the pointer runs on every pointer move: a face or edge pick over a million
// visible triangles, one over many small bodies (boxes a script placed), and the first pick of a
// new mesh, which builds its triangle tree.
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

// Unit boxes 2 mm apart, 100 to a row, as two nested repeats of a script place them.
void pickAmongBoxes(benchmark::State& state) {
    constexpr int rowLength = 100;
    Fixtures::Harness harness;
    auto editor = harness.make();
    TolvaCore::RegenResult result;
    for (int n = 0; n < state.range(0); ++n) {
        auto mesh = std::make_shared<TolvaKernel::Mesh>();
        const float x = float(n / rowLength * 2), y = float(n % rowLength * 2);
        for (const int corner : {0, 1, 2, 3, 4, 5, 6, 7})
            mesh->positions.push_back({x + float(corner & 1), y + float((corner >> 1) & 1), float(corner >> 2)});
        mesh->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        mesh->faceTriangleStart = {0, 12};
        result.bodies.push_back({UUID::random(), nullptr, mesh, 0});
    }
    editor->result = result;
    Camera camera;
    camera.distance = 300;
    editor->camera = camera;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0, 800), y(0, 600);
    (void)editor->pick({400, 300}, result, true); // builds the trees once
    for (auto _ : state) benchmark::DoNotOptimize(editor->pick({x(random), y(random)}, result, true));
}
BENCHMARK(pickAmongBoxes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
