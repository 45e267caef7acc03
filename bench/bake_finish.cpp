// Baking a fine rib texture into the top of a 120 × 120 mm plate: the relief is coarsened to the
// limit of 16,000 lattice triangles and joined into the plate.
#include "core/surface/BakeFinish.h"
#include "kernel/modelling/Primitives.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;
using namespace TolvaKernel;

static void BM_BakeAtTheReliefLimit(benchmark::State& state) {
    const auto plate = Kernel::box({120, 120, 3}, Plane::xy());
    SurfaceTexture texture;
    texture.pattern = TexturePattern::ribs;
    texture.scale = 0.8;
    texture.depth = 0.3;
    int64_t top = 0;
    for (int f = 0; f < plate->faceCount(); ++f)
        if (plate->propsOfFace(f)->normal.z > 0.5) top = f;
    for (auto _ : state) benchmark::DoNotOptimize(BakeFinish::bake(*plate, {top}, SurfaceFinish{texture}));
}
BENCHMARK(BM_BakeAtTheReliefLimit)->Unit(benchmark::kMillisecond);
