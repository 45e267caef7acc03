// The CPU side of the fills and the lines drawn over everything, rebuilt on every redraw, for a
// sketch being edited with 1,000 circles and 1,000 lines (250 rectangles) and their 1,250 regions.
#include "app/tests/CommandFixtures.h"
#include "app/viewport/Scene.h"

#include <benchmark/benchmark.h>

using namespace Quarvel;

namespace {

void SketchOverlays(benchmark::State& state) {
    std::vector<TolvaCore::SketchEntity> entities;
    // Forty circles to a row, centres 10 apart and radius 4, so none touch: for i = 41 the centre
    // is (10, 10). Integer division gives the row.
    for (int i = 0; i < 1000; ++i) entities.push_back(Fixtures::circle({double(i % 40) * 10, double(i / 40) * 10}, 4));
    for (int i = 0; i < 250; ++i) {
        // Rows of 25 squares go downwards from y = -20: for i = 26 the corner is (10, -30). The
        // highest square reaches y = -12 and the lowest circle y = -4, so nothing overlaps and
        // each closed loop stays a region of its own, 1,000 + 250.
        const TolvaKernel::Vec2 corner{double(i % 25) * 10, -20 - double(i / 25) * 10};
        for (TolvaCore::SketchEntity& side : TolvaCore::Sketch::rectangle(corner, corner + TolvaKernel::Vec2{8, 8}))
            entities.push_back(std::move(side));
    }
    TolvaCore::Project project;
    const UUID sketch = project.append(
        Fixtures::sketchOn(TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), std::move(entities)));
    Fixtures::CommandHarness harness;
    std::shared_ptr<Editor> editor = harness.open(project);
    editor->mode = EditorMode::sketch(sketch);
    // This point is about 4.24 from the first circle's centre, just outside its radius of 4.
    editor->cursor = TolvaKernel::Vec2{3, 3};
    Camera camera;
    camera.distance = 600;
    editor->camera = camera;
    const Palette palette = Palette::make(false);
    size_t vertices = 0, segments = 0;
    for (auto _ : state) {
        const std::vector<FillVertex> fills = Scene::fillTriangles(*editor, palette);
        const std::vector<LineSegment> lines = Scene::sketchSegments(*editor, palette);
        const std::vector<LineSegment> overlays = Scene::overlaySegments(*editor, palette);
        // The lists die with each pass, so their sizes are carried out for the counters.
        vertices = fills.size();
        segments = lines.size() + overlays.size();
        benchmark::DoNotOptimize(fills.data());
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["regions"] = double(editor->result->sketchRegions.at(sketch).size());
    state.counters["fillVertices"] = double(vertices);
    state.counters["segments"] = double(segments);
}
BENCHMARK(SketchOverlays)->Unit(benchmark::kMillisecond);

} // namespace
