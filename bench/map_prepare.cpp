// Preparing a map of a million points from a 5000 × 5000 elevation tile, smoothed over 3 cells.
#include "core/maps/MapPreparation.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace TolvaCore;

static void BM_PrepareMillionPointsFromLargeTile(benchmark::State& state) {
    constexpr int side = 5000;
    std::vector<uint8_t> tile(size_t(side) * side * 2);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The sine product stays within ±1 and the texture term adds 0 to 49, so heights run
            // from 200 to 1849: positive and well inside int16_t.
            const auto h = int16_t(1000 + 800 * std::sin(x * 0.003) * std::cos(y * 0.002) + (x * 7 + y * 13) % 50);
            const size_t at = (size_t(y) * side + size_t(x)) * 2;
            // Samples are stored high byte first, as the .hgt format has them. The first one, 1000
            // or 0x03E8, becomes 0x03, 0xE8.
            tile[at] = uint8_t(uint16_t(h) >> 8), tile[at + 1] = uint8_t(h & 0xff);
        }
    // The tile is moved, not copied, and its key has to match the name given to the map's file
    // source below.
    const MapBodies::Attachments files{{"N45E006.hgt", std::move(tile)}};
    auto map = MapImport::make("Tile", {MapImport::Source::File{"N45E006.hgt"}}, {MapImport::Values::Data{}});
    map.spacing = 0.01;
    map.smoothing = 3;
    MapBodies::prepare(map, files); // the tile is decoded once and kept
    for (auto _ : state) {
        const auto prepared = MapBodies::prepare(map, files);
        state.counters["points"] = double(prepared.field.z.size());
        benchmark::DoNotOptimize(prepared);
    }
}
BENCHMARK(BM_PrepareMillionPointsFromLargeTile)->Unit(benchmark::kMillisecond);
