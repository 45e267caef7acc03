// A 300-line script read and run from its text, as the script panel does after every pause in
// typing (no face or edge words, so nothing is built).
#include "core/script/ScriptRunner.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace TolvaCore;

namespace {

// Twenty blocks of fifteen lines: values, a sketch, body-making and modifying steps, a loop.
std::string script() {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        text += "w" + n + " = 20 + " + n + " * 2.5\n";
        text += "h" + n + " = max(w" + n + " / 4, 3) # height\n";
        text += "s" + n + " = sketch on xy offset " + n + "\n";
        text += "  rect (0, 0) to (w" + n + ", 10) round 2\n";
        text += "  circle (w" + n + " / 2, 5) d 3\n";
        text += "  line (0, 0) to (0, 10) construction as axis\n";
        text += "end\n";
        text += "b" + n + " = extrude s" + n + " at (1, 1) by h" + n + " as \"Part " + n + "\"\n";
        text += "c" + n + " = cylinder r 2 h h" + n + " on xz at (5, 5) cut into b" + n + "\n";
        text += "repeat k from 1 to 2\n";
        text += "  box 2, 2, k on yz at (k * 3, 1) join into b" + n + "\n";
        text += "end\n";
        text += "if h" + n + " > 4 and not w" + n + " == 0\n";
        text += "  move b" + n + " by (0, 0, 1) rotate (0, 0, 15)\n";
        text += "end\n";
    }
    return text;
}

} // namespace

static void BM_RunScript(benchmark::State& state) {
    const std::string text = script();
    for (auto _ : state) benchmark::DoNotOptimize(ScriptRunner::run(text));
}
BENCHMARK(BM_RunScript)->Unit(benchmark::kMillisecond);
