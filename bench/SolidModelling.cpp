// Extrude of a long outline, gathering a pattern of separate boxes, and a run of cuts into one box.
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace TolvaKernel;

namespace {

/// A star-shaped outline of `count` straight segments.
ShapeRef starRegion(int count) {
    std::vector<Vec2> points;
    for (int i = 0; i < count; ++i) {
        // Points go round at equal angles, even ones at radius 50 and odd ones at 52. An even
        // count keeps the zigzag unbroken where the outline closes; an odd one would put two
        // points of radius 50 side by side.
        const double a = 2 * std::numbers::pi * i / count;
        const double r = 50 + (i % 2 == 0 ? 0 : 2);
        points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    std::vector<Segment> loop;
    // The modulo closes the loop: with 10,000 points the last segment runs from point 9,999 back
    // to point 0.
    for (int i = 0; i < count; ++i) loop.push_back(Segment::line(points[size_t(i)], points[size_t((i + 1) % count)]));
    return Kernel::face(Plane::xy(), {loop});
}

Plane frameAt(Vec3 origin) { return Plane::make(origin, {0, 0, 1}, {1, 0, 0}); }

void extrudeLongOutline(benchmark::State& state) {
    const auto region = starRegion(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::extrude(*region, {0, 0, 1}, 10, false));
    // An item is one outline segment, so the rate can be compared between outlines of different
    // lengths.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(extrudeLongOutline)->Arg(10000)->Unit(benchmark::kMillisecond);

void fuseSeparateBoxes(benchmark::State& state) {
    std::vector<ShapeRef> boxes;
    // Boxes of side 5 at a pitch of 10 leave gaps of 5, so none of the 400 touch and the fuse has
    // no faces to merge.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) boxes.push_back(Kernel::box({5, 5, 5}, frameAt({10.0 * i, 10.0 * j, 0})));
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::fuseAll(boxes));
    state.SetItemsProcessed(state.iterations() * int64_t(boxes.size()));
}
BENCHMARK(fuseSeparateBoxes)->Unit(benchmark::kMillisecond);

void sequentialCuts(benchmark::State& state) {
    std::vector<ShapeRef> tools;
    // Ten tools to a row, five rows: k = 23 lands at x = 8 + 12 * 3 = 44, y = 8 + 16 * 2 = 40.
    // Starting at z = -1 with length 12, each tool passes both faces of the plate instead of
    // ending flush with one.
    for (int k = 0; k < 50; ++k)
        tools.push_back(Kernel::cylinder(2, 12, frameAt({8.0 + 12.0 * (k % 10), 8.0 + 16.0 * (k / 10), -1})));
    const auto plate = Kernel::box({128, 88, 10}, Plane::xy());
    for (auto _ : state) {
        // Each iteration starts again from the uncut plate, then feeds every cut's result to the
        // next, so later cuts work on a body with more holes.
        ShapeRef part = plate;
        for (const auto& tool : tools) part = Kernel::boolean(*part, *tool, BooleanOp::cut);
        benchmark::DoNotOptimize(part);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(tools.size()));
}
BENCHMARK(sequentialCuts)->Unit(benchmark::kMillisecond);

} // namespace
