// The display mesh of a knurled 100 × 100 mm plate, whose finish needs the whole budget of
// 1,200,000 triangles.
#include "core/surface/FinishMesh.h"
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Primitives.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;
using namespace TolvaKernel;

static void BM_FinishMeshAtTheTriangleBudget(benchmark::State& state) {
    const auto plate = Kernel::box({100, 100, 4}, Plane::xy());
    // The plain mesh is made once, outside the timed loop, so the loop measures only the finishing
    // of it.
    const Mesh plain = Kernel::mesh(*plate, Kernel::tolerance().chord, Kernel::tolerance().angle, false);
    SurfaceTexture texture;
    texture.scale = 0.8;
    // A box's face normals have a z of -1, 0 or 1, so the 0.5 threshold keeps just the top face
    // and tolerates rounding. The sides and the bottom are left out of the finish item.
    std::set<int64_t> top;
    for (int f = 0; f < plate->faceCount(); ++f)
        if (plate->propsOfFace(f)->normal.z > 0.5) top.insert(f);
    const std::vector<FinishMesh::Item> items{{SurfaceFinish{texture}, top}};
    std::size_t triangles = 0;
    for (auto _ : state) {
        const auto result = FinishMesh::mesh(plain, items, *plate);
        triangles = result.mesh.indices.size() / 3;
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_FinishMeshAtTheTriangleBudget)->Unit(benchmark::kMillisecond)->Iterations(3);
