// Rebuilding a long timeline: boxes placed by two nested repeats of a script, one step each. Each
// row runs in a process of its own, so that its peak memory is its own: the first build of every
// step, then the rebuild after an edit of the middle step, which takes the steps before it from
// the regenerator's cache. The process may grow to a cap, beyond which the row says so.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/regen/Regenerator.h"
#include "core/script/ScriptRunner.h"

using namespace TolvaCore;

namespace {

constexpr int rowLength = 100;
constexpr rlim_t memoryCap = rlim_t(6) << 30;

std::string boxes(int steps) {
    return "repeat i from 1 to " + std::to_string(steps / rowLength) + "\nrepeat j from 1 to " +
           std::to_string(rowLength) + "\nbox 1, 1, 1 at (i * 2, j * 2)\nend\nend\n";
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Times {
    double build = 0, rebuild = 0;
};

// In the child: the script's project built, then built again after its middle box grew.
Times buildAndEdit(int steps) {
    Project project = ScriptRunner::run(boxes(steps));
    Regenerator regenerator;
    Times times;
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(regenerator.evaluate(project));
    times.build = secondsSince(start);
    project.features[project.features.size() / 2].operation.get<Primitive>().kind =
        Primitive::Kind{Primitive::Kind::Box{{2, 1, 1}}};
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(regenerator.evaluate(project));
    times.rebuild = secondsSince(start);
    return times;
}

void rebuildSteps(benchmark::State& state) {
    const int steps = int(state.range(0));
    for (auto _ : state) {
        int ends[2];
        if (pipe(ends) != 0) return state.SkipWithError("no pipe");
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            const rlimit cap{memoryCap, memoryCap};
            setrlimit(RLIMIT_AS, &cap);
            Times times;
            try {
                times = buildAndEdit(steps);
            } catch (...) {
                _exit(1);
            }
            (void)!write(ends[1], &times, sizeof times);
            _exit(0);
        }
        close(ends[1]);
        Times times;
        const bool finished = read(ends[0], &times, sizeof times) == ssize_t(sizeof times);
        close(ends[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        state.SetIterationTime(secondsSince(start));
        state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
        if (!finished) {
            state.SetLabel("ran out of its " + std::to_string(memoryCap >> 30) + " GB");
            continue;
        }
        state.counters["build_s"] = times.build;
        state.counters["rebuild_s"] = times.rebuild;
    }
}
BENCHMARK(rebuildSteps)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
