// Time from a cancellation to the return of each long generator, cancelled 100 ms into its work:
// 0 bed split, 1 data bars, 2 finish mesh, 3 STEP export, 4 STEP import, 5 regeneration, 6 script
// run.
#include "core/tests/LongWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

using namespace TolvaCore;

static void timeToStop(benchmark::State& state) {
    const auto scratch = std::filesystem::temp_directory_path() / "quarvel-bench-cancel";
    std::filesystem::create_directories(scratch);
    const auto generator = LongWork::generators(scratch)[size_t(state.range(0))];
    for (auto _ : state) {
        TolvaKernel::Cancellation cancel;
        std::chrono::steady_clock::time_point cancelledAt;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cancelledAt = std::chrono::steady_clock::now();
            cancel.cancel();
        });
        bool stopped = false;
        try {
            const TolvaKernel::CancellationScope scope(&cancel);
            generator.run();
        } catch (const TolvaKernel::Cancelled&) {
            stopped = true;
        }
        const auto returnedAt = std::chrono::steady_clock::now();
        canceller.join();
        if (!stopped) state.SkipWithError("finished before the cancellation");
        state.SetIterationTime(std::chrono::duration<double>(returnedAt - cancelledAt).count());
    }
    state.SetLabel(generator.name);
    std::filesystem::remove_all(scratch);
}
BENCHMARK(timeToStop)->DenseRange(0, 6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
