// Picking under the pointer runs on every pointer move: a face or edge pick over a million
// visible triangles, and the first pick of a new mesh, which builds its triangle tree.
#include "app/tests/EditorFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace Quarvel;
using TolvaKernel::Mesh;
using TolvaKernel::Vec3f;

namespace {

/// A wavy sheet of 2 × n × n triangles, 200 mm across, one face per row of cells and the
/// sheet's four sides as edges.
std::shared_ptr<const Mesh> sheet(int n) {
    auto mesh = std::make_shared<Mesh>();
    const float step = 200.0f / float(n);
    const auto at = [&](int i, int j) {
        const float x = -100 + step * float(i), y = -100 + step * float(j);
        return Vec3f{x, y, 5 * std::sin(x / 10) * std::cos(y / 13)};
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) mesh->positions.push_back(at(i, j));
    const auto index = [&](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        mesh->faceTriangleStart.push_back(std::uint32_t(mesh->indices.size() / 3));
        for (int i = 0; i < n; ++i)
            mesh->indices.insert(mesh->indices.end(), {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j),
                                                       index(i + 1, j + 1), index(i, j + 1)});
    }
    mesh->faceTriangleStart.push_back(std::uint32_t(mesh->indices.size() / 3));
    mesh->edgeStart.push_back(0);
    for (int side = 0; side < 4; ++side) {
        for (int k = 0; k <= n; ++k)
            mesh->edgePoints.push_back(side == 0   ? at(k, 0)
                                       : side == 1 ? at(n, k)
                                       : side == 2 ? at(n - k, n)
                                                   : at(0, n - k));
        mesh->edgeStart.push_back(std::uint32_t(mesh->edgePoints.size()));
    }
    return mesh;
}

struct Scene {
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor = harness.make();
    TolvaCore::RegenResult result;

    explicit Scene(int n) {
        result.bodies.push_back({UUID::random(), nullptr, sheet(n), 0});
        editor->result = result;
        Camera camera;
        camera.distance = 300;
        editor->camera = camera;
    }
};

constexpr int millionTriangles = 708; // 2 × 708² ≈ 1,002,528

void pickUnderPointer(benchmark::State& state) {
    Scene scene(millionTriangles);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0, 800), y(0, 600);
    (void)scene.editor->pick({400, 300}, scene.result, true); // builds the tree once
    for (auto _ : state) benchmark::DoNotOptimize(scene.editor->pick({x(random), y(random)}, scene.result, true));
    state.counters["triangles"] = double(scene.result.bodies[0].mesh->indices.size() / 3);
}
BENCHMARK(pickUnderPointer)->Unit(benchmark::kMicrosecond);

// What the tree saves: the same rays tested against every triangle.
void rayAgainstEveryTriangle(benchmark::State& state) {
    Scene scene(millionTriangles);
    const Mesh& mesh = *scene.result.bodies[0].mesh;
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
        auto scene = std::make_unique<Scene>(millionTriangles);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->editor->pick({400, 300}, scene->result, true));
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstPickOfANewMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
