// Relaxing the ground between nested and neighbouring contour loops on a 1000 × 1000 grid, and
// reading a contour drawing whose one path is many short lines.
#include "core/maps/ContourMap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace TolvaCore;

namespace {

std::vector<TolvaKernel::Vec2> ring(TolvaKernel::Vec2 centre, double rx, double ry, int points) {
    std::vector<TolvaKernel::Vec2> loop;
    for (int k = 0; k < points; ++k) {
        const double a = 2 * std::numbers::pi * k / points;
        loop.push_back({centre.x + rx * std::cos(a) * (1 + 0.1 * std::sin(5 * a)), centre.y + ry * std::sin(a)});
    }
    return loop;
}

} // namespace

static void BM_ContourRelaxation1000(benchmark::State& state) {
    ContourMap map;
    map.bounds = {{0, 0}, {100, 100}};
    for (int k = 0; k < 6; ++k) {
        map.loops.push_back(ring({35, 50}, 30 - 4.5 * k, 35 - 5 * k, 400));
        map.depth.push_back(k);
    }
    for (int k = 0; k < 4; ++k) {
        map.loops.push_back(ring({80, 30}, 15 - 3.5 * k, 20 - 4 * k, 300));
        map.depth.push_back(k);
    }
    const auto levels = map.levels(10, {});
    for (auto _ : state) benchmark::DoNotOptimize(map.field(1000, 1000, levels).heights);
}
BENCHMARK(BM_ContourRelaxation1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A staircase of `range` steps closed back to its start, every step a piece to join.
static void BM_ContourJoin(benchmark::State& state) {
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><path d="M0 0)";
    for (int64_t i = 0; i < state.range(0) / 2; ++i) text += " h1 v1";
    text += R"( z"/></svg>)";
    const std::vector<uint8_t> data(text.begin(), text.end());
    for (auto _ : state) benchmark::DoNotOptimize(ContourMap::fromSVG(data));
}
BENCHMARK(BM_ContourJoin)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1);
