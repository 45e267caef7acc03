// Regenerating timelines: the sample from a fresh regenerator, a 200-step timeline (a plate and
// 99 sketch-and-cut pairs) against the same kernel calls in a plain loop, an edit of its last
// step, and an unchanged timeline evaluated again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/regen/Regenerator.h"
#include "core/sketch/SketchProfiles.h"
#include "kernel/modelling/Arrangement.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

using namespace TolvaCore;
using namespace TolvaKernel;

namespace {

constexpr int cuts = 99;

Feature step(FeatureOperation operation) { return {UUID::random(), "Step", false, std::move(operation), std::nullopt}; }

Vec2 holeAt(int i) { return {5.0 + 10 * (i % 10), 5.0 + 10 * (i / 10)}; }

// The plate's top, where every hole sketch lies.
const PlaneRef& top() {
    static const PlaneRef plane = PlaneRef::standard(StandardPlane::xy, 10);
    return plane;
}

Sketch holeSketch(int i) { return {top(), {SketchEntity::make({SketchEntity::Geometry::Circle{holeAt(i), 3}})}}; }

Project holedPlate() {
    Project project;
    project.features.push_back(step(Primitive{{Primitive::Kind::Box{{100, 100, 10}}},
                                              PlaneRef::standard(StandardPlane::xy),
                                              {0, 0},
                                              ResultMode::newBody,
                                              std::nullopt}));
    for (int i = 0; i < cuts; ++i) {
        project.features.push_back(step(holeSketch(i)));
        project.features.push_back(
            step(Extrude{project.features.back().id, {}, {}, -5, false, ResultMode::cut, std::nullopt}));
    }
    return project;
}

void sampleFromNewRegenerator(benchmark::State& state) {
    const Project sample = Project::sample();
    for (auto _ : state) benchmark::DoNotOptimize(Regenerator().evaluate(sample));
}
BENCHMARK(sampleFromNewRegenerator)->Unit(benchmark::kMillisecond);

void timeline200(benchmark::State& state) {
    const Project project = holedPlate();
    for (auto _ : state) benchmark::DoNotOptimize(Regenerator().evaluate(project));
    state.counters["steps"] = double(project.features.size());
}
// A run takes most of a second, so a single one swings with whatever else the machine does: the
// timeline and its plain loop are compared by the medians of several runs.
constexpr int timelineRuns = 7;
BENCHMARK(timeline200)->Unit(benchmark::kMillisecond)->Repetitions(timelineRuns)->ReportAggregatesOnly(true);

// What the timeline asks of the kernel, step by step, without the regenerator around it.
void plainLoop() {
    const Plane plane = Plane::xy().offset(10);
    ShapeRef plate = Kernel::box({100, 100, 10}, Plane::xy());
    for (int i = 0; i < cuts; ++i) {
        const Sketch sketch = holeSketch(i);
        std::vector<Segment> curves;
        for (const auto& e : sketch.entities)
            for (const auto& s : e.geometry.segments()) curves.push_back(s);
        for (const ShapeRef& face : Kernel::regions(plane, curves))
            benchmark::DoNotOptimize(SketchRegion::make(face, plane));
        ShapeRef profile = Kernel::face(plane, sketch.profiles(1e-6).loops);
        ShapeRef tool = Kernel::extrude(*profile, plane.normal, -5, false);
        // The regenerator's target choice compares boxes and checks the result keeps a solid.
        benchmark::DoNotOptimize(tool->bounds());
        benchmark::DoNotOptimize(plate->bounds());
        plate = Kernel::boolean(*plate, *tool, BooleanOp::cut);
        benchmark::DoNotOptimize(plate->solidCount());
    }
    benchmark::DoNotOptimize(Kernel::mesh(*plate, 0.07, 0.25, false));
}

void timeline200PlainLoop(benchmark::State& state) {
    for (auto _ : state) plainLoop();
}
BENCHMARK(timeline200PlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(timelineRuns)->ReportAggregatesOnly(true);

// The timeline and its plain loop by turns, so that both meet the same load, after a first pair
// that faults in the memory a process touches first: the median of the pairs' ratios.
void timeline200AgainstPlainLoop(benchmark::State& state) {
    const Project project = holedPlate();
    const auto seconds = [](const auto& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto timeline = [&] { benchmark::DoNotOptimize(Regenerator().evaluate(project)); };
    timeline();
    plainLoop();
    std::vector<double> ratios;
    for (auto _ : state) ratios.push_back(seconds(timeline) / seconds(plainLoop));
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(timeline200AgainstPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(timelineRuns);

void timeline200EditLastStep(benchmark::State& state) {
    Project project = holedPlate();
    Regenerator regenerator;
    regenerator.evaluate(project);
    double depth = -5;
    for (auto _ : state) {
        depth = depth == -5 ? -6 : -5;
        project.features.back().operation.get<Extrude>().distance = depth;
        benchmark::DoNotOptimize(regenerator.evaluate(project));
    }
}
BENCHMARK(timeline200EditLastStep)->Unit(benchmark::kMillisecond);

void timeline200Unchanged(benchmark::State& state) {
    const Project project = holedPlate();
    Regenerator regenerator;
    regenerator.evaluate(project);
    for (auto _ : state) benchmark::DoNotOptimize(regenerator.evaluate(project));
}
BENCHMARK(timeline200Unchanged)->Unit(benchmark::kMillisecond);

} // namespace
