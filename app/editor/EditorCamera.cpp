// Camera animation, framing the visible bodies and the home view.
#include <cmath>

#include "app/editor/Editor.h"

namespace Quarvel {

using TolvaKernel::Vec3;

namespace {

// Moves the editor's camera, either at once or eased over time. The framing methods work out a
// target camera from the boxes of the visible bodies and hand it to animateCamera, which runs a
// chain of loop timers. Each step writes an interpolated camera into the editor and bumps the
// scene revision. The editor holds one animation at a time, so a new move cancels the old one
// before it starts.
constexpr HostLoop::Duration animationStep = std::chrono::milliseconds(8);
// Framed when no visible body has a box.
constexpr Vec3 defaultBoxMin{-50, -50, -10};
constexpr Vec3 defaultBoxMax{50, 50, 10};

double seconds(HostLoop::Duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

/// One camera move: it holds the editor weakly, so a closed window only stops it.
struct Editor::CameraAnimation {
    std::weak_ptr<Editor> editor;
    HostLoop& loop;
    Camera from, to;
    // In seconds. It must be above zero because step divides by it; animateCamera starts no
    // animation otherwise.
    double duration = 0;
    HostLoop::Duration start{};
    std::optional<HostLoop::TimerId> timer;
    bool cancelled = false;

    static void step(const std::shared_ptr<CameraAnimation>& a) {
        if (a->cancelled) return;
        const auto editor = a->editor.lock();
        if (!editor) return;
        // Progress comes from the clock, not from a count of ticks, so late timers make the move
        // coarser but not longer. The cap at 1 makes the last step land on the target.
        const double f = std::min(seconds(a->loop.now() - a->start) / a->duration, 1.0);
        // Eases in and out: f = 0.25 gives 0.0625 * 2.5 = 0.156, while 0 and 1 map to themselves.
        editor->camera = a->from.interpolated(a->to, f * f * (3 - 2 * f));
        editor->bumpSceneRevision();
        if (f >= 1) return;
        // The callback shares ownership of the animation, which keeps it alive until the timer
        // fires or is dropped.
        a->timer = a->loop.startTimer(animationStep, [a] { step(a); });
    }
};

void Editor::cancelCameraAnimation() {
    if (!cameraAnimation_) return;
    // The flag makes step return even if it is still called after the timer is cancelled.
    cameraAnimation_->cancelled = true;
    if (cameraAnimation_->timer) host_.loop.cancelTimer(*cameraAnimation_->timer);
    cameraAnimation_.reset();
}

void Editor::animateCamera(const Camera& to, double duration) {
    cancelCameraAnimation();
    const Camera from = camera;
    if (duration > 0 && std::isfinite(duration) && !(from == to)) {
        camera = from.interpolated(to, 0);
        bumpSceneRevision();
        cameraAnimation_ = std::make_shared<CameraAnimation>(
            CameraAnimation{weak_from_this(), host_.loop, from, to, duration, host_.loop.now()});
        CameraAnimation::step(cameraAnimation_);
    } else {
        camera = to;
        bumpSceneRevision();
    }
}

Camera Editor::framingVisibleBodies(Camera framed) const {
    std::optional<TolvaKernel::Shape::Bounds> box;
    for (const auto& body : visibleBodies()) {
        if (!body.shape) continue;
        const auto b = body.shape->bounds();
        // fmin and fmax pass over a not-a-number of one box in favour of the others.
        box = box ? TolvaKernel::Shape::Bounds{min(box->min, b.min), max(box->max, b.max)} : b;
    }
    if (box && isFinite(box->min) && isFinite(box->max)) {
        framed.fit(box->min, box->max);
    } else {
        framed.fit(defaultBoxMin, defaultBoxMax);
    }
    return framed;
}

void Editor::zoomToFit(bool animated) {
    const Camera framed = framingVisibleBodies(camera);
    if (animated) {
        animateCamera(framed, cameraMoveDuration);
    } else {
        camera = framed;
        bumpSceneRevision();
    }
}

void Editor::homeView() {
    Camera home = camera;
    // The rotation is set before framing, so that the fit is made for the home orientation.
    home.rotation = Camera::defaultRotation();
    home.orthographic = false;
    animateCamera(framingVisibleBodies(home), cameraMoveDuration);
}

} // namespace Quarvel
