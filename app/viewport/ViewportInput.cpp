/*
 * Translates pointer, wheel, pinch and key input into camera moves, handle drags, clicks and
 * command actions on the editor. A press decides whether a handle has been grabbed, movement past
 * a threshold makes it a drag, and the release ends the drag or counts as a click; the members set
 * by the press carry that decision through. Each direct camera move first cancels a running
 * animation, which would otherwise compete with it.
 */
#include "app/viewport/ViewportInput.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/commands/CommandHooks.h"
#include "app/commands/Gizmos.h"
#include "app/features/SplitPicking.h"

namespace Quarvel {

namespace {
constexpr std::string_view typedCharacters = "0123456789.-";
}

void ViewportInput::orbit(double dx, double dy) {
    editor_.cancelCameraAnimation();
    Camera camera = editor_.camera.get();
    const Quat qz = Quat::fromAxisAngle({0, 0, 1}, dx * orbitRate);
    // The axis is the camera's right before this step. The product applies this tilt first and the
    // turn about the world's vertical after it.
    const Quat qx = Quat::fromAxisAngle(camera.rotation.rotate({1, 0, 0}), dy * orbitRate);
    camera.rotation = (qz * qx * camera.rotation).normalized();
    editor_.camera = camera;
}

void ViewportInput::pan(double dx, double dy) {
    editor_.cancelCameraAnimation();
    Camera camera = editor_.camera.get();
    camera.pan(dx, dy, editor_.viewSize->height);
    editor_.camera = camera;
}

void ViewportInput::zoom(double factor) {
    editor_.cancelCameraAnimation();
    Camera camera = editor_.camera.get();
    const double d = camera.distance * factor;
    // Clamping would let a NaN through, so a distance that isn't finite leaves the camera as it
    // was.
    if (!std::isfinite(d)) return;
    camera.distance = std::clamp(d, minDistance, maxDistance);
    editor_.camera = camera;
}

void ViewportInput::resized(double width, double height) {
    // An empty size is ignored and the last usable one kept.
    if (width > 0 && height > 0) editor_.viewSize = ViewSize{width, height};
}

void ViewportInput::pressed(Vec2 at) {
    downAt_ = at;
    dragged_ = false;
    // The command's arrows first, then a gear, then a split lock.
    if (const std::optional<Gizmo> arrow = gizmo(editor_, at)) {
        editor_.dragStart = DragStart{at, arrow->value, arrow->key};
        pressDrags_ = true;
        return;
    }
    // Evaluation stops at the first success, so a split lock is tried only if no gear took the
    // press.
    pressDrags_ = commandHooks().beginGearDrag(editor_, at) || beginSplitDrag(editor_, at);
}

void ViewportInput::dragged(Vec2 at, Vec2 delta, Modifiers modifiers) {
    // Small jitters below the threshold move nothing, and a press that never passes it remains a
    // click.
    if (downAt_ && !dragged_ && TolvaKernel::length(at - *downAt_) > dragThreshold) dragged_ = true;
    if (!dragged_) return;
    if (pressDrags_)
        dragGizmo(editor_, at);
    else if (modifiers.alt || modifiers.shift)
        pan(delta.x, delta.y);
    else
        orbit(delta.x, delta.y);
}

void ViewportInput::released(Vec2 at, Modifiers modifiers) {
    // Runs even if the pointer hardly moved, so a grabbed handle is let go; such a press then
    // still counts as a click.
    if (pressDrags_) {
        pressDrags_ = false;
        endDrag(editor_);
    }
    if (!dragged_) editor_.click(at, modifiers.control || modifiers.shift);
    downAt_.reset();
    dragged_ = false;
}

void ViewportInput::moved(std::optional<Vec2> at) { editor_.pointerMoved(at); }

void ViewportInput::scrolled(Vec2 delta, bool precise, Modifiers modifiers) {
    // Coarse wheel steps zoom by a power, so one step forth and one back cancel out. Precise
    // scrolling orbits, or pans with shift.
    if (!precise)
        zoom(std::pow(wheelZoomBase, -delta.y));
    else if (modifiers.shift)
        pan(-delta.x, -delta.y);
    else
        orbit(-delta.x, -delta.y);
}

// A magnification of 0.25 gives 1 / 1.25 = 0.8 of the distance; -1 gives infinity, which zoom
// ignores.
void ViewportInput::magnified(double magnification) { zoom(1 / (magnification + 1)); }

// Returns whether the key was used. Enter accepts a typed point first, then finishes a spline, and
// only then commits the command.
bool ViewportInput::keyPressed(Key key, const std::string& text) {
    switch (key) {
    case Key::escape: editor_.escape(); return true;
    case Key::enter:
        if (!editor_.hudFields().empty())
            editor_.acceptTypedPoint();
        else if (editor_.tool.get() == SketchTool::spline && !editor_.draft->empty())
            editor_.finishSpline();
        else
            editor_.commitCommand();
        return true;
    case Key::erase:
        if (!removeSelectedSplitLock(editor_)) editor_.deleteSelection();
        return true;
    case Key::other: break;
    }
    if (text.size() == 1 && typedCharacters.find(text[0]) != std::string_view::npos && !editor_.hudFields().empty()) {
        // Passing through empty makes a repeat of the same character count as a change.
        editor_.hudTypeAhead = std::nullopt;
        editor_.hudTypeAhead = text;
        return true;
    }
    return false;
}

} // namespace Quarvel
