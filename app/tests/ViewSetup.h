#pragma once
// A view that makes screen positions easy to reason about: looking straight down -Z at the
// origin from 200 mm, 35° field of view, 800 × 600 points. One point there is 0.2102 mm; the
// origin is at (400, 300), +X to the right and +Y up the screen. And the drafts the arrow and
// label tests open in it.
#include <gtest/gtest.h>

#include "app/tests/CommandFixtures.h"

namespace Quarvel::Fixtures {

inline void lookStraightDown(Editor& editor) {
    Camera camera;
    camera.target = {0, 0, 0};
    camera.distance = 200;
    camera.rotation = Quat::identity();
    camera.fieldOfView = Camera::defaultFieldOfView;
    editor.camera = camera;
    editor.viewSize = ViewSize{800, 600};
}

/// An editor looking straight down, whose commands are opened with their first regeneration applied.
struct TopView {
    CommandHarness h;
    std::shared_ptr<Editor> editor;
    explicit TopView(TolvaCore::Project project = {}) : editor(h.open(std::move(project))) {
        lookStraightDown(*editor);
    }
    void open(Command command) {
        begin(*editor, std::move(command));
        h.finishRegeneration();
    }
};

inline void expectNear(TolvaKernel::Vec3 a, TolvaKernel::Vec3 b, const std::string& what = {}) {
    constexpr double near = 1e-6;
    EXPECT_NEAR(a.x, b.x, near) << what;
    EXPECT_NEAR(a.y, b.y, near) << what;
    EXPECT_NEAR(a.z, b.z, near) << what;
}

inline TolvaCore::Primitive primitiveOf(TolvaCore::Primitive::Kind kind, TolvaKernel::Vec2 position = {}) {
    return TolvaCore::Primitive{std::move(kind), TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), position};
}

/// A move of one body (none needs to exist for its arrows and labels) pivoted at the origin.
inline TolvaCore::Move moveOf(TolvaKernel::Vec3 translation) {
    return TolvaCore::Move{{UUID::random()}, translation, {}, {}};
}

} // namespace Quarvel::Fixtures
