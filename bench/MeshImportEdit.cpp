// A mesh import of just under the most triangles the program takes (a UV sphere of 985,606
// triangles): copying and comparing a project that holds it, the steps of its import, and what
// the window's thread spends on the import and on a keystroke in the step's Name field as the
// window takes them. The window rows time the window's thread by its own processor time, from the
// event until the rebuild it starts is applied and drawn, with the wall time until then beside it.
// Needs a display (xvfb-run).
#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "app/editor/EditorReading.h"
#include "app/editor/PickGeometry.h"
#include "bench/WindowBench.h"
#include "bench/SphereSoup.h"
#include "core/document/MeshImport.h"
#include "core/exchange/MeshFile.h"
#include "core/regen/Regenerator.h"

using namespace Quarvel;

namespace {

constexpr int sphereTriangles = 987'012;
constexpr size_t stlHeaderBytes = 80, stlTriangleBytes = 50;
constexpr double msPerSecond = 1000;

const std::vector<float>& sphere() {
    static const std::vector<float> soup = TolvaKernel::BenchFixtures::sphereSoup(sphereTriangles);
    return soup;
}

// The sphere as a binary STL file's bytes.
const std::vector<uint8_t>& sphereSTL() {
    static const std::vector<uint8_t> file = [] {
        const std::vector<float>& soup = sphere();
        const auto count = uint32_t(soup.size() / 9);
        std::vector<uint8_t> bytes(stlHeaderBytes + sizeof count + count * stlTriangleBytes);
        std::memcpy(bytes.data() + stlHeaderBytes, &count, sizeof count);
        for (uint32_t t = 0; t < count; ++t)
            // The normal (zeros, as readers recompute it) and the attribute word stay zero.
            std::memcpy(bytes.data() + stlHeaderBytes + sizeof count + t * stlTriangleBytes + 12, &soup[t * 9], 36);
        return bytes;
    }();
    return file;
}

TolvaCore::Project sphereProject() {
    TolvaCore::Project project;
    project.append(TolvaCore::MeshImport::make("sphere", sphere()), "sphere");
    return project;
}

void BM_CopyProject(benchmark::State& state) {
    const TolvaCore::Project project = sphereProject();
    for (auto _ : state) {
        TolvaCore::Project copy = project;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyProject)->Unit(benchmark::kMillisecond);

// Every edit compares the edited copy with the project: here one that changed nothing.
void BM_CompareCopies(benchmark::State& state) {
    const TolvaCore::Project project = sphereProject();
    const TolvaCore::Project copy = project;
    for (auto _ : state) benchmark::DoNotOptimize(copy == project);
}
BENCHMARK(BM_CompareCopies)->Unit(benchmark::kMillisecond);

// The import's steps away from the window: reading the file, the step's record, the rebuild
// (the solid and its render mesh), and the pick tree of the render mesh.
void BM_ReadFile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TolvaCore::MeshFile::triangles(sphereSTL(), "stl"));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

void BM_MakeRecord(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TolvaCore::MeshImport::make("sphere", sphere()));
}
BENCHMARK(BM_MakeRecord)->Unit(benchmark::kMillisecond);

void BM_Rebuild(benchmark::State& state) {
    const TolvaCore::Project project = sphereProject();
    for (auto _ : state) {
        TolvaCore::Regenerator regenerator;
        benchmark::DoNotOptimize(regenerator.evaluate(project));
    }
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

void BM_PickTree(benchmark::State& state) {
    TolvaCore::Regenerator regenerator;
    const TolvaCore::RegenResult result = regenerator.evaluate(sphereProject());
    const TolvaKernel::Mesh& mesh = *result.bodies.at(0).mesh;
    for (auto _ : state) benchmark::DoNotOptimize(TriangleTree::build(mesh.positions, mesh.indices));
}
BENCHMARK(BM_PickTree)->Unit(benchmark::kMillisecond);

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What the window's thread spends on `event` until the rebuild it starts is applied and drawn,
// in seconds of its processor time; the wall time until then is added to `wall`.
double windowCost(ProjectWindow& window, const std::function<void()>& event, double& wall) {
    const auto start = std::chrono::steady_clock::now();
    const double before = threadSeconds();
    event();
    // Waits, without spinning, for the rebuild's end to be posted.
    do QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    while (window.editor().regenerating.get());
    QApplication::processEvents();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return threadSeconds() - before;
}

// An empty project's window, shown, its first rebuild applied.
std::unique_ptr<ProjectWindow> emptyWindow() {
    auto window = std::make_unique<ProjectWindow>(TolvaCore::Project{}, std::nullopt, BenchFixtures::shellServices());
    window->show();
    double ignored = 0;
    windowCost(
        *window, [] {}, ignored);
    return window;
}

// The window's part of Ctrl+Alt+I once the file is read: the step added, rebuilt and drawn.
void BM_ImportIntoWindow(benchmark::State& state) {
    std::function<void()> add;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ProjectWindow> window = emptyWindow();
        add = readMesh(window->editor(), sphereSTL(), "sphere", "stl");
        state.ResumeTiming();
        state.SetIterationTime(windowCost(*window, add, wall));
        state.PauseTiming();
        window->undoStack().setClean();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["wall_ms"] = wall * msPerSecond / double(state.iterations());
}
BENCHMARK(BM_ImportIntoWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A window holding the sphere, its step shown in the inspector.
std::unique_ptr<ProjectWindow> sphereWindow() {
    std::unique_ptr<ProjectWindow> window = emptyWindow();
    double ignored = 0;
    windowCost(*window, readMesh(window->editor(), sphereSTL(), "sphere", "stl"), ignored);
    return window;
}

QLineEdit* stepNameField(ProjectWindow& window) {
    for (auto* header : window.findChildren<QGroupBox*>(QStringLiteral("FeatureHeader")))
        for (auto* field : header->findChildren<QLineEdit*>())
            if (field->accessibleName() == QStringLiteral("Name")) return field;
    return nullptr;
}

// One character typed at the end of the step's Name field.
void BM_NameKeystroke(benchmark::State& state) {
    std::unique_ptr<ProjectWindow> window = sphereWindow();
    double wall = 0;
    for (auto _ : state) {
        QLineEdit* field = stepNameField(*window);
        if (!field) return state.SkipWithError("the inspector shows no Name field");
        field->setFocus();
        field->end(false);
        state.SetIterationTime(windowCost(
            *window,
            [field] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                QApplication::sendEvent(field, &key);
            },
            wall));
    }
    state.counters["wall_ms"] = wall * msPerSecond / double(state.iterations());
    window->undoStack().setClean();
}
BENCHMARK(BM_NameKeystroke)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The body renamed in the browser: its name field's text replaced and Return pressed.
void BM_RenameBody(benchmark::State& state) {
    std::unique_ptr<ProjectWindow> window = sphereWindow();
    double wall = 0;
    int renamed = 0;
    for (auto _ : state) {
        QLineEdit* field = nullptr;
        for (auto* row : window->findChildren<QWidget*>(QStringLiteral("BodyRow")))
            if (auto* name = row->findChild<QLineEdit*>()) field = name;
        if (!field) return state.SkipWithError("the browser shows no body");
        field->setFocus();
        field->setText(QStringLiteral("Ball %1").arg(++renamed));
        field->setModified(true);
        state.SetIterationTime(windowCost(
            *window,
            [field] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(field, &key);
            },
            wall));
    }
    state.counters["wall_ms"] = wall * msPerSecond / double(state.iterations());
    window->undoStack().setClean();
}
BENCHMARK(BM_RenameBody)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
