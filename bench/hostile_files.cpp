// Every file of a folder of hostile inputs through the reader the program uses for its kind: each
// read in a process of its own, timed, its peak memory taken from the kernel, its outcome (the
// sentence, or what was read) as the row's label. The folders are QUARVEL_HOSTILE_FILES
// (colon-separated), by default the shared findings beside the checkout; make the generated set
// with their make-hostile-files.py and name its folder too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/document/MeshImport.h"
#include "core/document/ProjectFile.h"
#include "core/exchange/MeshFile.h"
#include "core/exchange/PhotoOutline.h"
#include "core/foundation/Json.h"
#include "core/maps/ContourMap.h"
#include "core/maps/MapPreparation.h"
#include "core/maps/MapRaster.h"
#include "core/regen/Regenerator.h"
#include "core/script/ScriptRunner.h"
#include "core/sketch/SVGDrawing.h"
#include "kernel/core/Kernel.h"

using namespace TolvaCore;
namespace fs = std::filesystem;

namespace {

// A read that runs past this is ended and reported as such.
constexpr unsigned readSeconds = 120;
// The photo command reads pictures down to this many pixels on their longer side.
constexpr int photoLongest = 1600;

std::vector<uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What the window does with the file on opening or importing it, as one line.
using Read = std::string (*)(const fs::path&);

std::string openProject(const fs::path& path) {
    const Project project = ProjectFile::open(path);
    Regenerator regenerator;
    const RegenResult result = regenerator.evaluate(project);
    std::string outcome = "opened: " + std::to_string(project.features.size()) + " steps";
    for (const auto& [id, status] : result.status)
        if (const auto message = status.message()) outcome += "; " + *message;
    return outcome;
}

std::string importMesh(const fs::path& path) {
    const auto triangles = MeshFile::triangles(bytesOf(path), path.extension().string().substr(1));
    benchmark::DoNotOptimize(MeshImport::make(path.stem().string(), triangles));
    return "imported: " + std::to_string(triangles.size() / 9) + " triangles";
}

std::string importStep(const fs::path& path) {
    return "imported: " + std::to_string(TolvaKernel::Kernel::importSTEP(bytesOf(path)).size()) + " solids";
}

std::string insertSVG(const fs::path& path) {
    return "drawing: " + std::to_string(SVGDrawing::fromData(bytesOf(path)).entities.size()) + " entities";
}

std::string contourMap(const fs::path& path) {
    return "contour map: " + std::to_string(ContourMap::fromSVG(bytesOf(path)).loops.size()) + " loops";
}

std::string photo(const fs::path& path) {
    const auto picture = PhotoOutline::image(bytesOf(path), photoLongest);
    return "photo: " + std::to_string(picture.width) + " × " + std::to_string(picture.height);
}

std::string heightMap(const fs::path& path) {
    const auto raster =
        MapRaster::read(bytesOf(path), lowered(path.extension().string().substr(1)), path.filename().string());
    return "height map: " + std::to_string(raster.width) + " × " + std::to_string(raster.height);
}

std::string script(const fs::path& path) {
    const auto bytes = bytesOf(path);
    const Project project = ScriptRunner::run({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return "script: " + std::to_string(project.features.size()) + " features";
}

// A map's settings as the map fuzz target reads them, over the attachments of the package beside
// them or, alone, over a contour drawing and an elevation grid of its own.
std::string prepareMap(const fs::path& path) {
    const auto bytes = bytesOf(path);
    const auto map = fromJSON(parseJSON({reinterpret_cast<const char*>(bytes.data()), bytes.size()}),
                              static_cast<MapImport*>(nullptr));
    auto text = [](std::string_view t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    const MapBodies::Attachments files{
        {"map.asc", text("ncols 3\nnrows 2\nxllcorner 10\nyllcorner 40\ncellsize 0.1\n1 2 3\n4 5 6\n")},
        {"map.svg", text("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='60'>"
                         "<circle cx='50' cy='30' r='25'/><circle cx='50' cy='30' r='10'/></svg>")}};
    const auto prepared = MapBodies::prepare(map, files);
    return "map: " + std::to_string(prepared.field.nx) + " × " + std::to_string(prepared.field.ny) + " grid";
}

std::vector<std::pair<std::string, Read>> readersOf(const fs::path& path) {
    if (fs::is_directory(path)) return {{"open", openProject}};
    if (path.parent_path().filename() == "map_prepare") return {{"prepare", prepareMap}};
    const std::string ext = lowered(path.extension().string());
    if (ext == ".3mf" || ext == ".stl" || ext == ".obj") return {{"import", importMesh}};
    if (ext == ".step" || ext == ".stp") return {{"import", importStep}};
    if (ext == ".svg") return {{"insert", insertSVG}, {"map", contourMap}};
    if (ext == ".png" || ext == ".jpg" || ext == ".tif") return {{"photo", photo}, {"map", heightMap}};
    if (ext == ".hgt" || ext == ".asc") return {{"map", heightMap}};
    if (ext == ".qvscript") return {{"run", script}};
    return {};
}

// Runs `read` in a child; the outcome comes back through a pipe.
void readInChild(benchmark::State& state, const fs::path& path, Read read) {
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return state.SkipWithError("no pipe");
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            alarm(readSeconds);
            std::string outcome;
            try {
                outcome = read(path);
            } catch (const std::exception& error) {
                outcome = std::string("refused: ") + error.what();
            }
            if (outcome.size() > 160) outcome = outcome.substr(0, 157) + "...";
            (void)!write(pipeEnds[1], outcome.data(), outcome.size());
            _exit(0);
        }
        close(pipeEnds[1]);
        std::string outcome;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, size_t(n));
        close(pipeEnds[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
        if (WIFSIGNALED(status))
            outcome = WTERMSIG(status) == SIGALRM ? "did not finish in " + std::to_string(readSeconds) + " s"
                                                  : "ended by signal " + std::to_string(WTERMSIG(status));
        state.SetLabel(outcome);
    }
}

std::vector<fs::path> folders() {
    const char* named = std::getenv("QUARVEL_HOSTILE_FILES");
    std::string list = named ? named : QUARVEL_SOURCE_DIR "/../shared/hostile-findings";
    std::vector<fs::path> out;
    std::stringstream in(list);
    for (std::string folder; std::getline(in, folder, ':');)
        if (!folder.empty()) out.emplace_back(folder);
    return out;
}

// Packages are opened whole; other folders are read file by file, one level down.
void addEntries(const fs::path& folder, std::vector<fs::path>& entries) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path& path = entry.path();
        if (entry.is_directory() && path.extension() != ".quarvel")
            addEntries(path, entries);
        else
            entries.push_back(path);
    }
}

const int registered = [] {
    std::vector<fs::path> entries;
    for (const auto& folder : folders()) addEntries(folder, entries);
    std::sort(entries.begin(), entries.end());
    for (const auto& path : entries)
        for (const auto& [verb, read] : readersOf(path))
            benchmark::RegisterBenchmark((verb + "/" + path.filename().string()).c_str(),
                                         [path, read = read](benchmark::State& s) { readInChild(s, path, read); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace
