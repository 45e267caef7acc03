// The view cube's model: which faces the camera sees, which cell lies under a point, and what a
// click, a drag and the projection button do to the camera.
#include <gtest/gtest.h>

#include "app/tests/EditorFixtures.h"
#include "app/viewport/ViewCubeModel.h"
#include "app/viewport/ViewportInput.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

// Side of the square the cube is drawn in; its centre is therefore at (56, 56).
constexpr double cube = 112;

// For unit quaternions the absolute dot product is the cosine of half the angle between them, so
// the tolerance of 1e-9 allows a difference of roughly 0.00009 rad.
void expectRotation(const Quat& actual, const Quat& expected, const char* what) {
    // q and -q are the same turn.
    EXPECT_NEAR(std::fabs(actual.dot(expected)), 1, 1e-9) << what;
}

TEST(ViewCube, FacesSeenFromTheDefaultCameraAndFromAbove) {
    // The three depths are the parts of the unit direction to the camera along each face's normal:
    // 0.5403² + 0.5950² + 0.5950² is 1 within rounding. Faces turned away are left out, and the
    // rest come in ascending depth.
    const std::vector<ViewCubeModel::Face> faces = ViewCubeModel{Camera::defaultRotation(), cube}.faces();
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0].label, "TOP"); // the least square is drawn first
    EXPECT_NEAR(faces[0].depth, 0.5403, 1e-4);
    EXPECT_EQ(faces[1].label, "FRONT");
    EXPECT_NEAR(faces[1].depth, 0.5950, 1e-4);
    EXPECT_EQ(faces[2].label, "RIGHT");
    EXPECT_NEAR(faces[2].depth, 0.5950, 1e-4);

    // The identity rotation looks straight down -Z, so the side faces have no depth towards the
    // camera and must not be listed.
    const ViewCubeModel above{Quat::identity(), cube};
    const std::vector<ViewCubeModel::Face> top = above.faces();
    ASSERT_EQ(top.size(), 1u); // the sides are seen edge-on
    EXPECT_EQ(top[0].label, "TOP");
    // A face seen head-on reaches 0.27 × 112 = 30.24 points from the centre, so TOP spans 25.76 to
    // 86.24 on both axes.
    EXPECT_EQ(top[0].outline[0].x, 56 - 0.27 * cube);
    EXPECT_EQ(above.direction({56, 56}), (Vec3{0, 0, 1}));
}

// A cell's direction is the sum of the normals of the faces it borders: TOP (0, 0, 1) and FRONT
// (0, -1, 0) give (0, -1, 1). Screen y grows downwards, so with TOP in view FRONT lies at the
// larger y. The points 24 or 26 from the centre fall in the outer strips, while (5, 5) is 51 away
// and past the face's 30.24.
TEST(ViewCube, CellsUnderThePointer) {
    const ViewCubeModel above{Quat::identity(), cube};
    const ViewCubeModel front{Camera::rotationLookingFrom({0, -1, 0}), cube};
    struct Case {
        const char* what;
        // A reference, so the models must outlive the table.
        const ViewCubeModel& model;
        Vec2 at;
        std::optional<Vec3> expected;
    };
    const Case cases[] = {
        {"TOP's strip by FRONT", above, {56, 80}, Vec3{0, -1, 1}},
        {"TOP's corner by FRONT and RIGHT", above, {80, 80}, Vec3{1, -1, 1}},
        {"FRONT's top-right corner", front, {80, 30}, Vec3{1, -1, 1}},
        {"FRONT's left strip", front, {30, 56}, Vec3{-1, -1, 0}},
        {"the gap around the cube", above, {5, 5}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.model.direction(c.at), c.expected) << c.what;
}

TEST(ViewCube, AClickTurnsTheViewOverTheCameraMoveAndAShortMoveIsStillAClick) {
    Harness h;
    auto editor = h.make();
    Camera camera;
    camera.rotation = Camera::rotationLookingFrom({0, -1, 0});
    camera.distance = 90;
    editor->camera = camera;
    ViewCubeGesture gesture;
    gesture.moved(*editor, {2, 0});
    EXPECT_EQ(editor->camera.get(), camera); // within the threshold nothing turns
    // Seen from the front, (80, 30) is the corner shared by FRONT, RIGHT and TOP, which gives the
    // direction (1, -1, 1).
    gesture.ended(*editor, {80, 30}, cube);
    // The release merely starts the animation; the camera turns as the loop's clock advances. It
    // is part of the way there after 100 ms and has arrived by 400 ms.
    EXPECT_EQ(editor->camera.get(), camera);
    h.loop.advance(std::chrono::milliseconds(100));
    EXPECT_NE(editor->camera.get(), camera);
    h.loop.advance(std::chrono::milliseconds(300));
    expectRotation(editor->camera->rotation, Camera::rotationLookingFrom({1, -1, 1}), "isometric");
    EXPECT_EQ(editor->camera->distance, 90);

    gesture.ended(*editor, {1, 1}, cube); // off the cube: nothing
    h.loop.advance(std::chrono::milliseconds(400));
    expectRotation(editor->camera->rotation, Camera::rotationLookingFrom({1, -1, 1}), "unchanged");
}

TEST(ViewCube, ADragPastTheThresholdTurnsByAllOfItThenByEachStep) {
    Harness h;
    auto editor = h.make();
    // Sideways movement turns about the world's Z axis and so multiplies on the left; vertical
    // movement turns about the camera's own X axis and multiplies on the right. Swapping the sides
    // would tilt the horizon.
    const auto turn = [](const Quat& from, Vec2 by) {
        return (Quat::fromAxisAngle({0, 0, 1}, ViewportInput::orbitRate * by.x) * from *
                Quat::fromAxisAngle({1, 0, 0}, ViewportInput::orbitRate * by.y))
            .normalized();
    };
    const Quat start = editor->camera->rotation;
    // Started so that the drag has an animation to stop; if it kept running, the last check would
    // see the camera move.
    editor->animateCamera(Camera{}, 0.35);
    ViewCubeGesture gesture;
    gesture.moved(*editor, {3, 0});
    EXPECT_EQ(editor->camera->rotation, start);
    const int64_t revision = editor->sceneRevision;
    // The offsets passed in are totals since the press, not steps. The first one past the
    // threshold is applied whole, so the points moved before it are not lost.
    gesture.moved(*editor, {4, 0});
    const Quat first = turn(start, {4, 0}); // 0.032 rad: the whole way so far
    expectRotation(editor->camera->rotation, first, "first step");
    EXPECT_GT(editor->sceneRevision.get(), revision);
    // From (4, 0) to (4, 2) the step is (0, 2), or 0.016 rad about the camera's X axis; applying
    // the total again would turn sideways twice.
    gesture.moved(*editor, {4, 2});
    expectRotation(editor->camera->rotation, turn(first, {0, 2}), "second step");
    const Quat dragged = editor->camera->rotation;
    // The point is the middle of the cube and would turn the view if this release counted as a
    // click.
    gesture.ended(*editor, {56, 56}, cube); // a drag is no click
    h.loop.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(editor->camera->rotation, dragged); // and the running animation was stopped
}

TEST(ViewCube, TheProjectionButtonFlipsAtOnce) {
    Harness h;
    auto editor = h.make();
    // The loop's clock is not advanced here, so the flip has to happen within the call, with one
    // redraw for each.
    const int64_t revision = editor->sceneRevision;
    toggleProjection(*editor);
    EXPECT_TRUE(editor->camera->orthographic);
    EXPECT_EQ(editor->sceneRevision.get(), revision + 1);
    toggleProjection(*editor);
    EXPECT_FALSE(editor->camera->orthographic);
}

} // namespace
} // namespace Quarvel
