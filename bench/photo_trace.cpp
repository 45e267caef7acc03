// Tracing a landscape A4 sheet (1200 × 848) with 20 objects: rerun on every setting change.
#include "core/exchange/PhotoOutline.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace TolvaCore::PhotoOutline;

static void BM_TraceTwentyObjects(benchmark::State& state) {
    Sheet s{1200, 848, {}, {}, true, Paper::a4};
    s.pixels.assign(size_t(s.width) * s.height, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // Paper shaded from 250 down to 200 across the sheet, objects of several sizes on a 5 × 4 grid.
            uint8_t v = uint8_t(250 - 50 * x / s.width);
            const int col = x * 5 / s.width, row = y * 4 / s.height;
            const double cx = (col + 0.5) * s.width / 5, cy = (row + 0.5) * s.height / 4;
            const double r = 30 + 8 * ((col + row) % 4);
            if (std::hypot(x - cx, (y - cy) * (1 + 0.2 * (col % 2))) < r) v = 40;
            s.pixels[size_t(y) * s.width + x] = v;
        }
    for (auto _ : state) benchmark::DoNotOptimize(trace(s, {}));
}
BENCHMARK(BM_TraceTwentyObjects)->Unit(benchmark::kMillisecond);
