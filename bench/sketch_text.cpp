// Sketch text: the first layout of a string against the cached path taken on every redraw.
#include "core/sketch/SketchText.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace TolvaCore;

static void BM_TextFirstLayout(benchmark::State& state) {
    // Counted across passes so that each one lays out a string not seen before; a repeated string
    // could be answered from the cache.
    long n = 0;
    for (auto _ : state) {
        SketchText t{
            "Quarvel part " + std::to_string(n++), {0, 0}, 10, 0, "Helvetica-Bold", std::nullopt, std::nullopt};
        benchmark::DoNotOptimize(t.contours());
    }
}
BENCHMARK(BM_TextFirstLayout)->Unit(benchmark::kMillisecond);

static void BM_TextCachedContours(benchmark::State& state) {
    SketchText t{"Quarvel part 12345", {0, 0}, 10, 0, "Helvetica-Bold", std::nullopt, std::nullopt};
    (void)t.contours();
    for (auto _ : state) {
        // Only the angle changes between passes. Text, font and height stay as in the call before
        // the loop, which already paid for the first layout.
        t.angle += 1;
        benchmark::DoNotOptimize(t.contours());
    }
}
BENCHMARK(BM_TextCachedContours)->Unit(benchmark::kMicrosecond);
