/*
 * Checks how the editor moves its camera. animateCamera eases from the current camera to a given
 * one in timed steps, while zoomToFit and homeView work out the camera to move to. The tests
 * advance the harness loop by hand, so the camera at a given moment can be compared exactly, and a
 * timer count of zero shows that no animation is left running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using namespace Fixtures;

// The easing the animation is expected to follow: 0 at 0, 1 at 1 and flat at both ends, so a
// quarter of the time covers only about 0.156 of the way.
double smoothstep(double f) { return f * f * (3 - 2 * f); }

// Orthographic and with its own field of view, so the tests can see when these two switch over.
Camera topView() {
    Camera c;
    c.target = {10, 20, 0};
    c.distance = 80;
    c.rotation = Quat::identity();
    c.orthographic = true;
    c.fieldOfView = 0.5;
    return c;
}

TEST(EditorCamera, AnimationEasesOnTheClockAndEndsExactly) {
    Harness h;
    auto editor = h.make();
    const Camera start = editor->camera;
    const Camera end = topView();
    editor->animateCamera(end, 0.35);
    EXPECT_EQ(editor->camera.get(), start);
    // Steps are 8 ms apart and 12 of them fit into 100 ms. At 0.096 / 0.35, about 0.274 of the
    // time, the camera has covered about 0.184 of the way.
    h.loop.advance(100ms); // the last step ran at 96 ms
    EXPECT_EQ(editor->camera.get(), start.interpolated(end, smoothstep(0.096 / 0.35)));
    EXPECT_FALSE(editor->camera->orthographic);
    EXPECT_EQ(editor->camera->fieldOfView, start.fieldOfView);
    // Now at 340 ms, just short of the 350 ms duration. The next 20 ms take it past the end, where
    // the target must be met exactly and not just closely.
    h.loop.advance(240ms);
    EXPECT_FALSE(editor->camera->orthographic); // only the last step changes the projection
    h.loop.advance(20ms);
    EXPECT_EQ(editor->camera.get(), end);
    EXPECT_EQ(h.loop.timerCount(), 0u);
}

TEST(EditorCamera, LeavingOrthographicHappensAtTheFirstStep) {
    Harness h;
    auto editor = h.make();
    editor->camera = topView();
    // The loop is not advanced, so the switch to perspective has to happen within this call. The
    // movement itself is then shown in perspective, as it is in the other direction.
    editor->animateCamera(Camera{}, 0.35);
    EXPECT_FALSE(editor->camera->orthographic);
}

TEST(EditorCamera, ANewMoveStartsWhereTheLastStopped) {
    Harness h;
    auto editor = h.make();
    editor->animateCamera(topView(), 0.35);
    h.loop.advance(100ms);
    const Camera stopped = editor->camera;
    Camera second;
    second.distance = 300;
    editor->animateCamera(second, 0.35);
    EXPECT_EQ(editor->camera.get(), stopped);
    h.loop.advance(176ms); // 22 steps of 8 ms
    EXPECT_EQ(editor->camera.get(), stopped.interpolated(second, smoothstep(0.176 / 0.35)));
    // Long enough for both animations, so a first one still running would pull the camera away
    // from the second target.
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera.get(), second);
}

TEST(EditorCamera, MovingToTheCurrentCameraOnlyStopsTheAnimation) {
    Harness h;
    auto editor = h.make();
    editor->animateCamera(topView(), 0.35);
    h.loop.advance(50ms);
    const Camera here = editor->camera;
    const int64_t revision = editor->sceneRevision;
    // The target equals the current camera, so there is no way to travel: the old timer goes and
    // the scene is redrawn once.
    editor->animateCamera(here, 0.35);
    EXPECT_EQ(editor->sceneRevision.get(), revision + 1);
    EXPECT_EQ(h.loop.timerCount(), 0u);
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera.get(), here);
}

TEST(EditorCamera, DurationsThatAreNotPositiveJump) {
    // NaN fails every ordered comparison, so a test for "zero or less" alone would let it through.
    for (double duration :
         {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        Harness h;
        auto editor = h.make();
        editor->animateCamera(topView(), duration);
        EXPECT_EQ(editor->camera.get(), topView()) << duration;
        EXPECT_EQ(h.loop.timerCount(), 0u) << duration;
    }
}

TEST(EditorCamera, AClosedWindowStopsItsAnimation) {
    Harness h;
    auto editor = h.make();
    editor->animateCamera(topView(), 0.35);
    std::weak_ptr<Editor> watched = editor;
    editor.reset();
    EXPECT_TRUE(watched.expired()); // the animation does not keep the editor
    // Runs the clock past the animation's end, where a leftover timer would have to cope with the
    // editor being gone.
    h.loop.advance(1s);
}

TEST(EditorCamera, ZoomToFitFramesTheVisibleBodies) {
    Harness h;
    auto editor = h.make(ExtrudedRectangle::make().project);
    // Half the diagonal of the default 100 × 100 × 20 box, about 71.4. Dividing it by the sine of
    // half the view angle gives the distance at which a sphere of that radius just fits, and 1.1
    // adds a margin.
    const double defaultRadius = std::sqrt(100 * 100 + 100 * 100 + 20 * 20) / 2;
    const double sinHalf = std::sin(Camera::defaultFieldOfView / 2);

    editor->zoomToFit(false); // nothing built yet
    EXPECT_EQ(editor->camera->target, (Vec3{0, 0, 0}));
    EXPECT_NEAR(editor->camera->distance, defaultRadius / sinHalf * 1.1, 1e-9);

    editor->regenerate();
    h.finishRegeneration();
    editor->zoomToFit(true);
    h.loop.advance(1s);
    EXPECT_NEAR(editor->camera->target.z, 5, 1e-9);
    // The box is now the 20 × 10 × 10 body, with a radius of about 12.2.
    EXPECT_NEAR(editor->camera->distance, std::sqrt(20 * 20 + 10 * 10 + 10 * 10) / 2 / sinHalf * 1.1, 1e-9);
    EXPECT_EQ(editor->camera->rotation, Camera::defaultRotation());

    const UUID body = editor->result->bodies[0].id;
    // A hidden body does not count, so the view falls back to the default box although the body is
    // still built.
    editor->updateProject([&](TolvaCore::Project& p) { p.bodies[body].hidden = true; });
    editor->zoomToFit(false);
    EXPECT_NEAR(editor->camera->distance, defaultRadius / sinHalf * 1.1, 1e-9);
}

TEST(EditorCamera, HomeViewLooksFromTheDefaultDirectionInPerspective) {
    Harness h;
    auto editor = h.make();
    editor->camera = topView();
    editor->homeView();
    h.loop.advance(1s);
    // Starts from the top view because the field of view is expected to carry over; direction,
    // projection and framing are replaced.
    Camera home = topView();
    home.rotation = Camera::defaultRotation();
    home.orthographic = false;
    home.fit({-50, -50, -10}, {50, 50, 10});
    EXPECT_EQ(editor->camera.get(), home);

    // Already there: nothing moves, the view is drawn once more.
    const int64_t revision = editor->sceneRevision;
    editor->homeView();
    EXPECT_EQ(h.loop.timerCount(), 0u);
    EXPECT_EQ(editor->sceneRevision.get(), revision + 1);
}

TEST(EditorCamera, BodiesWithoutAFiniteBoxFrameTheDefaultBox) {
    Harness h;
    auto editor = h.make();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TolvaKernel::Body broken;
    // A single NaN point leaves this body without a usable box. Alone it must lead to the default
    // box around the origin; beside the sound body it must be skipped, giving that body's centre
    // (15,20,0).
    broken.points = {{nan, nan, nan}};
    TolvaKernel::Body sound;
    sound.points = {{0, 0, 0}, {30, 40, 0}};
    struct Case {
        std::vector<TolvaKernel::Body> bodies;
        Vec3 target;
    };
    for (const Case& c : {
             Case{{broken}, {0, 0, 0}},
             Case{{broken, sound}, {15, 20, 0}},
         }) {
        TolvaCore::RegenResult result;
        for (const auto& body : c.bodies) result.bodies.push_back({UUID::random(), TolvaKernel::Shape::make(body)});
        editor->result = result;
        editor->zoomToFit(false);
        EXPECT_EQ(editor->camera->target, c.target);
        EXPECT_TRUE(std::isfinite(editor->camera->distance));
    }
}

} // namespace
} // namespace Quarvel
