// One viewport frame of many boxes drawn with OpenGL, the GPU's work included (glFinish), after a
// first frame has uploaded the bodies. Under Mesa's software renderer (what xvfb-run gives) this
// is the window's thread's whole cost of a frame. Needs a display (xvfb-run).
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/shell/GlRenderer.h"
#include "app/tests/EditorFixtures.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Primitives.h"

using namespace Quarvel;

namespace {

constexpr int frameWidth = 1600, frameHeight = 1000;
constexpr double boxSide = 10, boxPitch = 12;
constexpr int bedRow = 100;

struct Gl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<QOpenGLFramebufferObject> frame;
};

// One application, context and renderer for every run, as the program keeps them.
Gl* gl() {
    static int argc = 1;
    static char name[] = "ViewportBodies";
    static char* argv[] = {name, nullptr};
    static Gl* const shared = [] {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(24);
        QSurfaceFormat::setDefaultFormat(format);
        new QApplication(argc, argv);
        auto* made = new Gl;
        made->surface.create();
        if (!made->context.create() || !made->context.makeCurrent(&made->surface)) return static_cast<Gl*>(nullptr);
        QString failure;
        made->renderer = GlRenderer::make(failure);
        if (!made->renderer) return static_cast<Gl*>(nullptr);
        QOpenGLFramebufferObjectFormat attachments;
        attachments.setAttachment(QOpenGLFramebufferObject::Depth);
        attachments.setSamples(4);
        made->frame = std::make_unique<QOpenGLFramebufferObject>(frameWidth, frameHeight, attachments);
        return made;
    }();
    return shared;
}

// `count` boxes in rows of `row` along x, rows of rows along y, layers up z (as many rows as
// `layer` is long), each a body of its own.
TolvaCore::RegenResult boxes(int count, int row, int layer) {
    TolvaCore::RegenResult result;
    for (int k = 0; k < count; ++k) {
        const TolvaKernel::Vec3 at{boxPitch * (k % row), boxPitch * (k / row % layer), boxPitch * (k / row / layer)};
        TolvaCore::BodyResult body;
        body.id = UUID::random();
        body.shape =
            TolvaKernel::Kernel::box({boxSide, boxSide, boxSide}, TolvaKernel::Plane::make(at, {0, 0, 1}, {1, 0, 0}));
        body.mesh = std::make_shared<TolvaKernel::Mesh>(TolvaKernel::Kernel::mesh(*body.shape, 0.1, 0.5, false));
        result.bodies.push_back(std::move(body));
    }
    return result;
}

void frameOf(benchmark::State& state, TolvaCore::RegenResult bodies) {
    Gl* g = gl();
    if (!g) return state.SkipWithError("no OpenGL 3.3 context here");
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor = harness.make();
    editor->result = std::move(bodies);
    editor->viewSize = ViewSize{double(frameWidth), double(frameHeight)};
    editor->zoomToFit(false);
    QOpenGLFunctions& f = *g->context.functions();
    g->frame->bind();
    const auto frame = [&] {
        g->renderer->draw(*editor, false, {double(frameWidth), double(frameHeight)}, frameWidth, frameHeight);
        f.glFinish();
    };
    frame(); // uploads the bodies
    for (auto _ : state) frame();
    g->frame->release();
}

// A cube of boxes, many deep wherever the view looks: the most each pixel is drawn.
void BM_FrameOfBoxes(benchmark::State& state) {
    const int count = int(state.range(0)), side = int(std::ceil(std::cbrt(double(count))));
    frameOf(state, boxes(count, side, side));
}
BENCHMARK(BM_FrameOfBoxes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Boxes side by side on the bed, 100 a row, as a script's two nested repeats place them.
void BM_FrameOfBoxesOnTheBed(benchmark::State& state) {
    frameOf(state, boxes(int(state.range(0)), bedRow, int(state.range(0))));
}
BENCHMARK(BM_FrameOfBoxesOnTheBed)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
