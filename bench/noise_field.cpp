// A 1000 × 1000 landscape of ten layers with domain warp.
#include "core/maps/NoiseField.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void BM_NoiseGridTenOctavesWarped(benchmark::State& state) {
    auto s = NoiseSettings::make(NoiseSettings::Generator{NoiseSettings::Generator::Ridged{}}, 11, 500);
    s.octaves = 10;
    s.warp = 0.6;
    s.lacunarity = 1.8;
    // The field is made after the settings are complete and outside the loop, so the timing covers
    // only filling the grid of 1,000,000 points.
    const auto field = NoiseField::make(s);
    for (auto _ : state) benchmark::DoNotOptimize(field.grid(1000, 1000, {1000, 1000}));
}
BENCHMARK(BM_NoiseGridTenOctavesWarped)->Unit(benchmark::kMillisecond);
