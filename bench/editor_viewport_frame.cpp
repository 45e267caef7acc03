// The CPU side of one viewport frame, rebuilt on every redraw: the per-frame values, the face
// flags and the edge, grid and bed lines of a body of about a million triangles.
#include "app/viewport/Scene.h"
#include "bench/EditorScene.h"

#include <benchmark/benchmark.h>

using namespace Quarvel;

namespace {

void viewportFrame(benchmark::State& state) {
    SheetScene scene(millionTriangles);
    Editor& editor = *scene.editor;
    editor.showBed = true;
    editor.hover = Pick::face(scene.result.bodies[0].id, 3);
    const Palette palette = Palette::make(false);
    const TolvaKernel::Mesh& mesh = *scene.result.bodies[0].mesh;
    for (auto _ : state) {
        const std::vector<TolvaCore::BodyResult> bodies = editor.visibleBodies();
        benchmark::DoNotOptimize(Scene::uniforms(editor, palette, editor.viewSize.get(), 1600, 1200));
        benchmark::DoNotOptimize(Scene::faceFlags(editor, false, bodies[0].id, mesh.faceCount()));
        benchmark::DoNotOptimize(Scene::edgeSegments(bodies, editor, gearSpinTransforms(editor), palette));
        benchmark::DoNotOptimize(Scene::gridSegments(editor, palette));
        benchmark::DoNotOptimize(Scene::bedSegments(editor, palette));
    }
    state.counters["triangles"] = double(mesh.indices.size() / 3);
}
BENCHMARK(viewportFrame)->Unit(benchmark::kMillisecond);

} // namespace
