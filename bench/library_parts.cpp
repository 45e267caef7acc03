// Each built-in library part run from its script at its defaults and regenerated, as the library
// does for a preview while the user waits (aim: under 2 s each).
#include "core/regen/Regenerator.h"
#include "core/script/PartLibrary.h"
#include "core/script/ScriptRunner.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

namespace {

void runAndRegenerate(benchmark::State& state, const LibraryPart& part) {
    for (auto _ : state) {
        const Project project = ScriptRunner::run(part.source);
        // A fresh regenerator, so no mesh of an earlier round is reused.
        Regenerator regenerator;
        benchmark::DoNotOptimize(regenerator.evaluate(project));
    }
}

const bool registered = [] {
    for (const LibraryPart& part : PartLibrary::builtIn())
        benchmark::RegisterBenchmark(("BM_LibraryPart/" + part.id).c_str(), runAndRegenerate, part)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
