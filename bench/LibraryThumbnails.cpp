// The picture of each built-in library part as its card first asks for it: the script run, the
// regeneration and the off-screen OpenGL render, with the renderer kept between parts as the
// program keeps it; timed on the wall clock, as most of the work runs on other threads. Needs a
// display (xvfb-run).
#include <QApplication>
#include <QEventLoop>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

#include "app/shell/LibraryThumbnails.h"
#include "core/script/PartLibrary.h"

using namespace Quarvel;
using namespace TolvaCore;

namespace {

QImage picture(ThumbnailRenderer& gl, const std::string& source) {
    QEventLoop wait;
    QImage drawn;
    gl.render(source, false, [&](QImage image) {
        drawn = std::move(image);
        wait.quit();
    });
    wait.exec();
    return drawn;
}

// One application and one renderer for every part, made and warmed up by a first picture before
// any timing, and never released, as in the program.
ThumbnailRenderer& renderer() {
    static int argc = 1;
    static char name[] = "LibraryThumbnails";
    static char* argv[] = {name, nullptr};
    [[maybe_unused]] static auto* app = new QApplication(argc, argv);
    static ThumbnailRenderer* const shared = [] {
        ThumbnailRenderer* gl = makeGlThumbnailRenderer().release();
        picture(*gl, PartLibrary::builtIn().front().source);
        return gl;
    }();
    return *shared;
}

void renderPicture(benchmark::State& state, const LibraryPart& part) {
    ThumbnailRenderer& gl = renderer();
    bool drawn = true;
    for (auto _ : state) {
        const QImage image = picture(gl, part.source);
        drawn = !image.isNull();
        benchmark::DoNotOptimize(image);
    }
    if (!drawn) state.SkipWithError("no picture");
}

const bool registered = [] {
    for (const LibraryPart& part : PartLibrary::builtIn())
        benchmark::RegisterBenchmark(("BM_LibraryThumbnail/" + part.id).c_str(), renderPicture, part)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
