// Sketch > Insert SVG of a drawing of many two-point lines: placing its entities into a new sketch
// and selecting them, the work the window's thread does as Insert is clicked, and the sketch's
// lines of the next frame, the placed ones drawn as selected. One run each, as the largest took
// minutes where each line was looked for among the selected ones.
#include "app/tests/EditorFixtures.h"
#include "app/viewport/Scene.h"
#include "core/sketch/SVGDrawing.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Quarvel;

namespace {

TolvaCore::SVGDrawing lines(int count) {
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" width="200mm">)";
    for (int i = 0; i < count; ++i) {
        const std::string x = std::to_string(i % 1000), y = std::to_string(i / 1000 % 1000);
        text += "<path d=\"M" + x + " " + y + " L" + x + ".5 " + y + ".5\"/>";
    }
    text += "</svg>";
    return TolvaCore::SVGDrawing::fromData({text.begin(), text.end()});
}

void BM_PlaceLines(benchmark::State& state) {
    const TolvaCore::SVGDrawing drawing = lines(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Fixtures::Harness harness;
        std::shared_ptr<Editor> editor = harness.make();
        state.ResumeTiming();
        editor->placeSVG(drawing, 200);
        state.PauseTiming();
        if (editor->selection->size() != drawing.entities.size()) state.SkipWithError("not every line was selected");
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(drawing.entities.size());
}
BENCHMARK(BM_PlaceLines)->Arg(10000)->Arg(50000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SketchLinesOfTheNextFrame(benchmark::State& state) {
    const TolvaCore::SVGDrawing drawing = lines(int(state.range(0)));
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor = harness.make();
    editor->placeSVG(drawing, 200);
    const Palette palette = Palette::make(false);
    for (auto _ : state) benchmark::DoNotOptimize(Scene::sketchSegments(*editor, palette));
}
BENCHMARK(BM_SketchLinesOfTheNextFrame)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
