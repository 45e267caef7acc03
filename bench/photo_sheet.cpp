// Finding and flattening the paper in a 1600 × 1200 photo, as the photo-outline command does once per photo.
#include "core/exchange/PhotoOutline.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore::PhotoOutline;
using TolvaKernel::Vec2;

static void BM_SheetOf1600PixelPhoto(benchmark::State& state) {
    const int w = 1600, h = 1200;
    const Outline paper{{510, 950}, {1090, 960}, {1080, 160}, {520, 150}};
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = contains(paper, {x + 0.5, y + 0.5}) ? uint8_t(235 - 15 * x / w) : 35;
            for (int c = 0; c < 3; ++c) p.rgba[4 * (size_t(y) * w + x) + c] = v;
        }
    for (auto _ : state) benchmark::DoNotOptimize(sheet(p));
}
BENCHMARK(BM_SheetOf1600PixelPhoto)->Unit(benchmark::kMillisecond);
