#pragma once
// The viewport's pointer, wheel, pinch and key handling: which moves orbit, pan or zoom the
// camera, which are clicks for the editor, and what the viewport's keys do. Toolkit-free: the
// window's view passes its events in as view points and deltas.
#include <optional>
#include <string>

#include "app/editor/Editor.h"

namespace Quarvel {

class ViewportInput {
public:
    /// Modifier keys held during an event.
    struct Modifiers {
        bool shift = false, alt = false, control = false;
    };
    /// The keys the viewport acts on; other keys are passed on.
    enum class Key { escape, enter, erase, other };

    /// The pointer must move more than this, in view points, for a press to become a drag.
    static constexpr double dragThreshold = 3;
    /// Radians of orbit per view point moved.
    static constexpr double orbitRate = -0.008;
    static constexpr double wheelZoomBase = 1.1;
    static constexpr double minDistance = 1, maxDistance = 20000;

    explicit ViewportInput(Editor& editor) : editor_(editor) {}

    void orbit(double dx, double dy);
    void pan(double dx, double dy);
    /// Multiplies the camera distance by `factor`, kept within 1…20000 mm.
    void zoom(double factor);
    /// A new view size from the window; sizes of zero are ignored.
    void resized(double width, double height);

    /// A press on one of the open command's arrows, a gear or a split lock starts dragging it;
    /// elsewhere a drag orbits.
    void pressed(Vec2 at);
    /// A move with the left button down; `delta` is the move since the last event.
    void dragged(Vec2 at, Vec2 delta, Modifiers modifiers);
    /// Ends a drag begun by the press; a release that never moved is also a click.
    void released(Vec2 at, Modifiers modifiers);
    /// A drag with the right or middle button: always a pan.
    void otherDragged(Vec2 delta) { pan(delta.x, delta.y); }
    /// The pointer moved without a button, or left the view (no point).
    void moved(std::optional<Vec2> at);
    /// A wheel step (`precise` false: steps of one notch) or a trackpad scroll (`precise` true).
    void scrolled(Vec2 delta, bool precise, Modifiers modifiers);
    /// A pinch: positive magnification spreads the fingers and brings the camera closer.
    void magnified(double magnification);
    /// Returns whether the key was used; `text` is what the key types. Delete removes a selected
    /// split lock before the selection.
    bool keyPressed(Key key, const std::string& text);

    bool isDragging() const { return dragged_; }

private:
    Editor& editor_;
    std::optional<Vec2> downAt_;
    bool dragged_ = false;
    bool pressDrags_ = false;
};

} // namespace Quarvel
