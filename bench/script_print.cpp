// A 200-step project printed as a script, and the printed text run back over the project, as the
// script panel does when it opens on a project and when the user presses Run unchanged.
#include "core/script/ScriptPrinter.h"
#include "core/script/ScriptRunner.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace TolvaCore;

namespace {

// Twenty blocks of ten steps: a sketch with named curves, bodies from it, changes to them, a hole,
// a thread, a finish, a split and a generated body.
const Project& project() {
    static const Project built = [] {
        std::string text;
        for (int i = 0; i < 20; ++i) {
            const std::string n = std::to_string(i);
            text += "s" + n + " = sketch on xy offset " + n + "\n";
            text += "  rect (0, 0) to (40, 20) round 2\n";
            text += "  line (0, 0) to (40, 0) as edge\n";
            text += "  circle (20, 10) r 4.25\n";
            text += "end\n";
            text += "b" + n + " = extrude s" + n + " at (1, 1) by 10.5 as \"Part " + n + "\"\n";
            text += "c" + n + " = cylinder r 2 h 7 on xz at (5, 5)\n";
            text += "fillet b" + n + " edges 1, 2, 5 r 0.75\n";
            text += "move c" + n + " by (0, 0, 1) rotate (0, 0, 15) copy\n";
            text += "hole on face 1 of b" + n + " at (5, 5), (10, 5) diameter 3.2 depth 6 counterbore 6 by 2\n";
            text += "thread face 3 of b" + n + " M6 fit loose length 8\n";
            text += "texture b" + n + " faces 1, 2 hexagons depth 0.4 scale 5\n";
            text += "pipe along s" + n + ".edge diameter 3 join into b" + n + "\n";
            text += "function \"Waves " + n + "\" z \"sin(x) * a\" x -pi to pi y -10 to 10 with a 3 width 60\n";
        }
        return ScriptRunner::run(text);
    }();
    return built;
}

} // namespace

static void BM_PrintProject(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) benchmark::DoNotOptimize(ScriptPrinter::script(p));
    state.counters["steps"] = double(p.features.size());
}
BENCHMARK(BM_PrintProject)->Unit(benchmark::kMillisecond);

static void BM_RunPrintedProject(benchmark::State& state) {
    const Project& p = project();
    const std::string text = ScriptPrinter::script(p);
    for (auto _ : state) benchmark::DoNotOptimize(ScriptRunner::run(text, &p));
    state.counters["steps"] = double(p.features.size());
}
BENCHMARK(BM_RunPrintedProject)->Unit(benchmark::kMillisecond);
