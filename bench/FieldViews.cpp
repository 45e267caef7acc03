// The map field view of a contour drawing of 5000 loops: the drawing is read again and its
// preview made on every build of the panel's rows.
#include <benchmark/benchmark.h>

#include <string>

#include "app/fieldviews/FieldViews.h"
#include "app/tests/EditorFixtures.h"

using namespace Quarvel;
using namespace TolvaCore;

namespace {

// Squares in a 100 × 50 grid, each 8 mm wide in a 10 mm cell.
std::vector<uint8_t> drawing(int loops) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="500">)";
    for (int i = 0; i < loops; ++i)
        svg += "<rect x=\"" + std::to_string(i % 100 * 10 + 1) + "\" y=\"" + std::to_string(i / 100 * 10 + 1) +
               "\" width=\"8\" height=\"8\"/>";
    svg += "</svg>";
    return {svg.begin(), svg.end()};
}

} // namespace

static void BM_MapFieldsOfAContourDrawing(benchmark::State& state) {
    Fixtures::Harness harness;
    Project project;
    project.attachments["contours.svg"] = drawing(int(state.range(0)));
    auto editor = harness.make(project);
    MapImport map = MapImport::make("Contours", {MapImport::Source::Contours{"contours.svg"}}, {});
    Command command;
    command.kind = Command::Kind::map;
    command.draft = Feature{UUID::random(), "Map 1", false, map, std::nullopt};
    editor->command = command;
    size_t rows = 0;
    for (auto _ : state) {
        const auto built = fieldViewRows(*editor, *editor->command.get());
        rows = built->size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_MapFieldsOfAContourDrawing)->Arg(5000)->Unit(benchmark::kMillisecond);
