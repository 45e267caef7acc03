// Reading an SVG drawing of many shapes, and of one path as long as a drawing may hold.
#include "core/sketch/SVGDrawing.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace TolvaCore;

static void BM_ReadDrawing(benchmark::State& state) {
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" width="200mm">)";
    for (int i = 0; i < state.range(0); ++i) {
        // Lays the shapes out 100 to a row, 10 units apart: i = 250 gives x = 500, y = 20. With
        // 10,000 shapes the last row starts at y = 990, still inside the view box. Each path turns
        // about its own start point.
        const std::string x = std::to_string(i % 100 * 10), y = std::to_string(i / 100 * 10);
        text += "<path d=\"M" + x + " " + y + " l5 0 a2 2 0 0 1 2 2 c0 3 -4 3 -7 0 z\" transform=\"rotate(15 " + x +
                " " + y + ")\"/>";
    }
    text += "</svg>";
    const std::vector<std::uint8_t> data(text.begin(), text.end());
    for (auto _ : state) benchmark::DoNotOptimize(SVGDrawing::fromData(data));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ReadDrawing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_ReadLongestPath(benchmark::State& state) {
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><path d="M0 0)";
    // i is the number of elements so far, starting at 1 for the opening M, and each pass adds two.
    // A limit of 11 would give five pairs and 11 elements, a limit of 10 four pairs and 9, so the
    // limit is never passed.
    for (size_t i = 1; i + 2 <= SVGDrawing::mostElements; i += 2) text += " h1 v1";
    text += R"("/></svg>)";
    const std::vector<std::uint8_t> data(text.begin(), text.end());
    for (auto _ : state) benchmark::DoNotOptimize(SVGDrawing::fromData(data));
}
BENCHMARK(BM_ReadLongestPath)->Unit(benchmark::kMillisecond)->Iterations(1);
