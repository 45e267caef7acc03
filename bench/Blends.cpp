// Fillets of every edge of 200-face bodies, and a 10-edge fillet on a plate after 20 cuts.
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace TolvaKernel;

namespace {

Plane frameAt(Vec3 origin) { return Plane::make(origin, {0, 0, 1}, {1, 0, 0}); }

// Edges are named by their position in topology().edges, so a list made here fits only the shape
// it was read from; pass both to the fillet together.
std::vector<int> allEdges(const Shape& shape) {
    std::vector<int> edges(shape.topology().edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e) edges[e] = int(e);
    return edges;
}

// A 198-sided prism: 200 faces, 594 edges, 396 corners where three rounded edges meet.
ShapeRef prism() {
    constexpr int sides = 198;
    std::vector<Segment> loop;
    for (int i = 0; i < sides; ++i) {
        // Segment i ends with the same expression that starts segment i + 1, so inner corners
        // match bit for bit. The last end is taken at 2π rather than 0, so the loop closes only to
        // within rounding, about 1e-14.
        const double a = 2 * std::numbers::pi * i / sides, b = 2 * std::numbers::pi * (i + 1) / sides;
        loop.push_back(Segment::line({50 * std::cos(a), 50 * std::sin(a)}, {50 * std::cos(b), 50 * std::sin(b)}));
    }
    return Kernel::extrude(*Kernel::face(Plane::xy(), {loop}), {0, 0, 1}, 10, false);
}

// A plate with 39 square pockets: 201 faces; rims convex, floors and pocket corners concave.
ShapeRef pocketPlate() {
    ShapeRef plate = Kernel::box({130, 30, 10}, Plane::xy());
    // The grid runs 13 across and 3 deep: k = 38 is column 12, row 2. Each cutter spans z 5 to 11
    // while the plate's top is at 10, so it breaks through the top instead of sharing a plane with
    // it, and leaves a floor 5 thick.
    for (int k = 0; k < 39; ++k)
        plate = Kernel::boolean(*plate, *Kernel::box({6, 6, 6}, frameAt({4.0 + 10 * (k % 13), 3.0 + 10 * (k / 13), 5})),
                                BooleanOp::cut);
    return plate;
}

void filletEveryEdgeOfAPrism(benchmark::State& state) {
    // The body and its edge list are built before the loop, so only the fillet is timed.
    const ShapeRef body = prism();
    const std::vector<int> edges = allEdges(*body);
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::fillet(*body, edges, 0.5));
}
BENCHMARK(filletEveryEdgeOfAPrism)->Unit(benchmark::kMillisecond)->Iterations(1);

void filletEveryEdgeOfAPocketPlate(benchmark::State& state) {
    const ShapeRef body = pocketPlate();
    const std::vector<int> edges = allEdges(*body);
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::fillet(*body, edges, 0.5));
}
BENCHMARK(filletEveryEdgeOfAPocketPlate)->Unit(benchmark::kMillisecond)->Iterations(1);

void filletTenEdgesAfterTwentyCuts(benchmark::State& state) {
    ShapeRef plate = Kernel::box({100, 60, 10}, Plane::xy());
    // The cutters run from z = -1 to 11 through a plate from 0 to 10, clearing both faces. Centres
    // go from (10, 10) to (90, 52), 20 and 14 apart, so holes of radius 2 stay separate.
    for (int k = 0; k < 20; ++k)
        plate = Kernel::boolean(
            *plate, *Kernel::cylinder(2, 12, frameAt({10.0 + 20 * (k % 5), 10.0 + 14 * (k / 5), -1})), BooleanOp::cut);
    std::vector<int> rims; // the top circles of the first ten holes
    const Topology& topology = plate->topology();
    // Searched on the finished plate, as its edge indices are the ones the fillet takes. The
    // plate's straight edges are not closed, and a hole's bottom circle fails the height test at z
    // = 0. One point is enough because a rim is level.
    for (std::size_t e = 0; e < topology.edges.size() && rims.size() < 10; ++e)
        if (topology.edges[e].closed && std::fabs(topology.edges[e].points[0].z - 10) < 1e-9) rims.push_back(int(e));
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::fillet(*plate, rims, 0.5));
}
BENCHMARK(filletTenEdgesAfterTwentyCuts)->Unit(benchmark::kMillisecond);

} // namespace
