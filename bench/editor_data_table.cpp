// Data to 3D on a large table: one edit of a field, as the window's thread makes it (the value
// stored and the command panel's rows made again, with the table's summary and the estimate),
// and the reading of the file that opens the command.
#include "app/commands/CommandHooks.h"
#include "app/features/DataCommand.h"
#include "app/features/FeatureHooks.h"
#include "app/panels/PanelModel.h"
#include "app/tests/CommandFixtures.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Quarvel;

namespace {

// `rows` rows of `columns` numbers of about seven characters each.
std::vector<uint8_t> table(int rows, int columns) {
    std::string text;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            text += std::to_string(100 + (r * 7 + c * 13) % 900) + "." + std::to_string((r + c) % 100) +
                    (c + 1 < columns ? "," : "\n");
    return {text.begin(), text.end()};
}

void BM_EditAField(benchmark::State& state) {
    Fixtures::CommandHarness harness;
    installFeatureHooks(commandHooks());
    auto editor = harness.open();
    const auto bytes = table(int(state.range(0)), int(state.range(1)));
    startDataBody(*editor, "table.csv", bytes);
    setDataBodyKind(*editor, TolvaCore::DataBody::Kind::surface);
    double height = 40;
    for (auto _ : state) {
        height = height == 40 ? 41 : 40;
        setDataBodyHeight(*editor, height);
        benchmark::DoNotOptimize(PanelModel::make(*editor, harness.layer));
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_EditAField)->Args({500, 500})->Args({1000, 1000})->Unit(benchmark::kMillisecond);

void BM_OpenOnATable(benchmark::State& state) {
    Fixtures::CommandHarness harness;
    installFeatureHooks(commandHooks());
    auto editor = harness.open();
    const auto bytes = table(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // Each run a file of new bytes, as a file chosen for the first time.
        auto fresh = bytes;
        fresh.front() = uint8_t('1' + state.iterations() % 8);
        try {
            startDataBody(*editor, "table.csv", fresh);
        } catch (const TolvaCore::DataTable::Failure&) {
            // Refused by its size.
        }
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_OpenOnATable)->Args({1000, 1000})->Args({7000, 1000})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
