// Opening a package whose attachments folder holds one large file in a window shown and built
// once, and saving it again as Ctrl+S does: the time, and the memory taken above what the program
// held before (the peak resident set, its high-water mark reset before each run). The
// attachment's size in MB is the argument. Needs a display (xvfb-run).
#include <QApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "bench/WindowBench.h"
#include "core/document/ProjectFile.h"

using namespace Quarvel;
namespace fs = std::filesystem;

namespace {

constexpr double bytesPerMB = 1 << 20;

// A kibibyte-count line of /proc/self/status, in bytes.
double statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) * 1024;
    return 0;
}

// The resident set now, with the high-water mark brought down to it.
double residentFromHere() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusBytes("VmRSS");
}

// A package with an empty project and one attachment of `megabytes` of bytes that are no zeros,
// as a picture or a mesh file would be.
fs::path packageWith(int megabytes) {
    const fs::path path = fs::temp_directory_path() / ("quarvel-bench-" + std::to_string(megabytes) + ".quarvel");
    fs::remove_all(path);
    TolvaCore::ProjectFile::save(TolvaCore::Project{}, path);
    fs::create_directories(path / "maps");
    std::ofstream out(path / "maps" / "large.tif", std::ios::binary);
    std::vector<char> block(size_t(1) << 20);
    for (int k = 0; k < megabytes; ++k) {
        for (size_t i = 0; i < block.size(); ++i) block[i] = char((i * 2654435761u + size_t(k)) >> 13);
        out.write(block.data(), std::streamsize(block.size()));
    }
    return path;
}

// The window of the package at `path`, shown, once its first regeneration has been applied.
std::unique_ptr<ProjectWindow> openWindow(const fs::path& path, benchmark::State& state) {
    QString failure;
    std::unique_ptr<ProjectWindow> window(
        ProjectWindow::open(QString::fromStdString(path.string()), BenchFixtures::shellServices(), failure));
    if (!window) {
        state.SkipWithError(failure.toStdString().c_str());
        return window;
    }
    window->show();
    while (window->editor().regenerating.get()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return window;
}

void BM_OpenPackage(benchmark::State& state) {
    const fs::path path = packageWith(int(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        const double before = residentFromHere();
        std::unique_ptr<ProjectWindow> window = openWindow(path, state);
        if (!window) break;
        peak = std::max(peak, statusBytes("VmHWM") - before);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB_above"] = peak / bytesPerMB;
    fs::remove_all(path);
}
BENCHMARK(BM_OpenPackage)->Arg(500)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavePackage(benchmark::State& state) {
    const fs::path path = packageWith(int(state.range(0)));
    std::unique_ptr<ProjectWindow> window = openWindow(path, state);
    double peak = 0;
    for (auto _ : state) {
        if (!window) break;
        const double before = residentFromHere();
        if (!window->save()) state.SkipWithError("the save failed");
        peak = std::max(peak, statusBytes("VmHWM") - before);
    }
    state.counters["peak_MB_above"] = peak / bytesPerMB;
    window.reset();
    fs::remove_all(path);
}
BENCHMARK(BM_SavePackage)->Arg(500)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
