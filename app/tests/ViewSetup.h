#pragma once
// A view that makes screen positions easy to reason about: looking straight down -Z at the
// origin from 200 mm, 35° field of view, 800 × 600 points. One point there is 0.2102 mm; the
// origin is at (400, 300), +X to the right and +Y up the screen.
#include "app/editor/Editor.h"

namespace Quarvel::Fixtures {

inline constexpr double topViewMMPerPoint = 0.21021;

inline void lookStraightDown(Editor& editor) {
    Camera camera;
    camera.target = {0, 0, 0};
    camera.distance = 200;
    camera.rotation = Quat::identity();
    camera.fieldOfView = Camera::defaultFieldOfView;
    editor.camera = camera;
    editor.viewSize = ViewSize{800, 600};
}

} // namespace Quarvel::Fixtures
