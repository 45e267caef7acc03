// Triangulating a 100,000-point polygon with 100 holes through geo_triangulate.
#include "kernel/geo/GeoOwned.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Appends one ring and closes it by pushing the point count so far, so offsets must already hold
// the ring's start. Ring k covers points offsets[k] up to, not including, offsets[k + 1]; its
// first point is not repeated at the end.
void addCircle(std::vector<double>& xy, std::vector<uint32_t>& offsets, double cx, double cy, double r, int n,
               bool clockwise) {
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n * (clockwise ? -1 : 1);
        xy.insert(xy.end(), {cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    offsets.push_back(uint32_t(xy.size() / 2));
}

// There is one offset more than there are rings: {0, 4, 8} means two rings of four points.
void run(benchmark::State& state, const std::vector<double>& xy, const std::vector<uint32_t>& offsets) {
    for (auto _ : state) {
        TolvaKernel::geo::TrianglesPtr tris;
        uint32_t count = 0;
        if (geo_triangulate(xy.data(), offsets.data(), uint32_t(offsets.size() - 1), tris.receive(), &count, nullptr,
                            -1) != 0)
            state.SkipWithError("triangulation failed");
        benchmark::DoNotOptimize(count);
    }
    state.counters["points"] = double(xy.size() / 2);
}

void triangulateHoledDisc(benchmark::State& state) {
    std::vector<double> xy;
    std::vector<uint32_t> offsets{0};
    // The outline goes in first and counter-clockwise, the holes after it and clockwise. 90,000
    // points plus 100 × 100 make the 100,000.
    addCircle(xy, offsets, 0, 0, 100, 90000, false);
    // The farthest hole centre, (45, 45), is about 64 from the middle, so with radius 3 every hole
    // stays inside the disc, 4 clear of its neighbours.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) addCircle(xy, offsets, -45 + 10 * i, -45 + 10 * j, 3, 100, true);
    run(state, xy, offsets);
}
BENCHMARK(triangulateHoledDisc)->Unit(benchmark::kMillisecond);

// A perforated plate: a square with 100 x 100 round holes of 16 points each.
void triangulatePerforatedPlate(benchmark::State& state) {
    std::vector<double> xy{0, 0, 1000, 0, 1000, 1000, 0, 1000};
    // The square is already closed as ring 0 here, so addCircle carries on from point 4; the total
    // is 160,004 points.
    std::vector<uint32_t> offsets{0, 4};
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) addCircle(xy, offsets, 5 + 10 * i, 5 + 10 * j, 3, 16, true);
    run(state, xy, offsets);
}
BENCHMARK(triangulatePerforatedPlate)->Unit(benchmark::kMillisecond);

// The many small faces of a boolean result: a square with one square hole.
void triangulateSmallHoledSquare(benchmark::State& state) {
    // The hole's corners go up, right, then down: clockwise, as addCircle makes its holes.
    const std::vector<double> xy{0, 0, 1, 0, 1, 1, 0, 1, 0.3, 0.3, 0.3, 0.6, 0.6, 0.6, 0.6, 0.3};
    run(state, xy, {0, 4, 8});
}
BENCHMARK(triangulateSmallHoledSquare)->Unit(benchmark::kMicrosecond);

} // namespace
