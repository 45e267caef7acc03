// Value lines of a long script: read for the value fields, and one value written back, as the script
// panel does on every edit.
#include "core/script/ScriptParameters.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace TolvaCore;

namespace {

// A description, then blocks of value lines of every kind, each followed by steps and a loop whose
// own value lines are not parameters.
std::string script(int blocks) {
    std::string text = "# Shelf bracket: holds two rails.\n# Prints flat.\n";
    for (int i = 0; i < blocks; ++i) {
        const std::string n = std::to_string(i);
        text += "w" + n + " = 80          # Width " + n + " (30 to 200)\n";
        text += "on" + n + " = true   # Saucer\n";
        text += "shape" + n + " = \"D\"     # Shaft shape (D, round)\n";
        text += "note" + n + " = \"plain text\"\n";
        text += "b" + n + " = box w" + n + ", 20, 5 on xy at (0, 0)\n";
        text += "repeat k from 1 to 3\n";
        text += "  step = 2.5 # inside a block\n";
        text += "  cylinder r 2 h 5 on xy at (k * step, 1) cut into b" + n + "\n";
        text += "end\n";
    }
    return text;
}

} // namespace

static void BM_ParseValueLines(benchmark::State& state) {
    const std::string text = script(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ScriptParameters::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseValueLines)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

static void BM_ApplyOneValue(benchmark::State& state) {
    const std::string text = script(int(state.range(0)));
    const std::map<std::string, double> values = {{"w" + std::to_string(state.range(0) / 2), 12.5}};
    for (auto _ : state) benchmark::DoNotOptimize(ScriptParameters::apply(values, text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ApplyOneValue)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// Lines that almost match: a long run of digits that is no number, a comment of many commas whose
// parenthesis does not end it, a range left open, and a comment broken by a form feed. Each is looked at once, not once per way of splitting it.
static void BM_ParseNearMisses(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    const std::string text = "w = " + std::string(n, '7') + "x\nc = \"a\" # (" + std::string(n, ',') + ") x\n" +
                             "r = 1 # (" + std::string(n, '1') + " to 2" + std::string(n, ' ') + "x\n" + "t = 1 #" +
                             std::string(n, ' ') + std::string(n, 't') + "\f x\n";
    for (auto _ : state) benchmark::DoNotOptimize(ScriptParameters::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseNearMisses)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
