// The open command's pick runs on every pointer move: profile, edge and axis picking over a body
// of 200,000 triangles and a sketch of 2,000 lines (500 squares), at random pointer positions.
#include "app/commands/CommandPick.h"
#include "app/tests/CommandFixtures.h"
#include "bench/EditorScene.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Quarvel;
using namespace TolvaCore;

namespace {

/// 2 × 316² triangles.
constexpr int sheetCells = 316;
constexpr int squaresPerRow = 25;
constexpr int squareRows = 20;

// One editor holding both the sketch and the triangle sheet, built anew for each benchmark
// function. The harness is declared before the editor, so it is destroyed after it.
struct CommandScene {
    Fixtures::CommandHarness harness;
    std::shared_ptr<Editor> editor;
    UUID sketch;

    CommandScene() {
        Project project;
        std::vector<SketchEntity> squares;
        for (int j = 0; j < squareRows; ++j)
            for (int i = 0; i < squaresPerRow; ++i) {
                // Squares of side 6 start 8 apart, so a gap of 2 keeps neighbours from touching.
                // The columns span x = -100 to 98 and the rows y = -80 to 78.
                const TolvaKernel::Vec2 corner{-100 + 8.0 * i, -80 + 8.0 * j};
                for (auto& e : Sketch::rectangle(corner, corner + TolvaKernel::Vec2{6, 6})) squares.push_back(e);
            }
        sketch = project.append(Sketch{PlaneRef::standard(StandardPlane::xy, 10), std::move(squares)});
        editor = harness.open(std::move(project));
        // The sheet is added to a copy of the regenerated result, which keeps the sketch regions
        // that came with it. The project holds nothing but a sketch, so the sheet lands at
        // bodies[0], where pick counts its triangles.
        RegenResult result = editor->result;
        result.bodies.push_back({UUID::random(), nullptr, sheet(sheetCells), 0});
        editor->result = result;
        editor->baseResult = result;
        Camera camera;
        camera.distance = 300;
        editor->camera = camera;
    }

    void pick(benchmark::State& state, Command command) {
        editor->command = std::move(command);
        // The fixed seed gives each mode the same series of pointer positions, and the braces
        // around the two draws below make x come before y.
        std::mt19937 random(3);
        std::uniform_real_distribution<double> x(0, 800), y(0, 600);
        (void)commandPick(*editor, {400, 300}); // builds the triangle tree once
        for (auto _ : state) benchmark::DoNotOptimize(commandPick(*editor, {x(random), y(random)}));
        state.counters["triangles"] = double(editor->result->bodies[0].mesh->indices.size() / 3);
        state.counters["regions"] = double(editor->result->sketchRegions.at(sketch).size());
    }
};

void profileMode(benchmark::State& state) {
    CommandScene scene;
    scene.pick(state, Fixtures::commandOf(Command::Kind::extrude, Extrude{scene.sketch}));
}
BENCHMARK(profileMode)->Unit(benchmark::kMillisecond);

void edgeMode(benchmark::State& state) {
    CommandScene scene;
    scene.pick(state, Fixtures::commandOf(Command::Kind::fillet, Fillet{}));
}
BENCHMARK(edgeMode)->Unit(benchmark::kMillisecond);

// Every line of the sketch is an axis candidate.
void axisMode(benchmark::State& state) {
    CommandScene scene;
    Command revolve = Fixtures::commandOf(Command::Kind::revolve, Revolve{scene.sketch});
    // Set before the command is moved into the editor, so that the picks are for the axis; the
    // sketch is already given.
    revolve.activeField = Command::Field::axis;
    scene.pick(state, std::move(revolve));
}
BENCHMARK(axisMode)->Unit(benchmark::kMillisecond);

} // namespace
