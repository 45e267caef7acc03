// The Mandelbulb formula sampled on an 80³ grid (the implicit resolution limit) and polygonised.
#include "core/formula/Formula.h"
#include "core/formula/IsoSurface.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void BM_MandelbulbFieldAtResolution80(benchmark::State& state) {
    const Formula formula = Formula::parse("mandelbulb(x, y, z, n, 8)", {"x", "y", "z", "n"});
    constexpr int n = 80;
    constexpr double lo = -1.25, step = 2.5 / (n - 1);
    for (auto _ : state) {
        std::vector<double> samples;
        samples.reserve(n * n * n);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const double values[] = {lo + i * step, lo + j * step, lo + k * step, 8};
                    samples.push_back(formula.evaluate(values));
                }
        const auto mesh = IsoSurface::mesh(samples, {n, n, n}, {lo, lo, lo}, {step, step, step});
        benchmark::DoNotOptimize(IsoSurface::compacted(mesh));
    }
}
BENCHMARK(BM_MandelbulbFieldAtResolution80)->Unit(benchmark::kMillisecond)->Iterations(1);
