/*
 * Checks the camera's arithmetic: where the eye stands, what the projection does to depth, how
 * points and rays map to the view, and how the camera fits, turns, pans and moves to another
 * camera. The tests work on plain Camera values and need no window or editor. Expected numbers are
 * worked out from the distance, the field of view and the view's height. Results that must be hit
 * exactly are compared with EXPECT_EQ, the others within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/camera/Camera.h"

namespace Quarvel {
namespace {

constexpr double tight = 1e-9;

void expectNear(const Vec3& a, const Vec3& b, double tolerance = tight) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Sets the distance and the kind of projection; target, rotation and field of view keep their
// defaults.
Camera cameraAt(double distance, bool orthographic = false) {
    Camera c;
    c.distance = distance;
    c.orthographic = orthographic;
    return c;
}

// The eye lies along the rotated z axis, whose z part is 1 - 2(x² + y²). With the x and y below
// that is 1 - 2 × 0.22985 = 0.5403, the cosine of 1. At a distance of 160 the eye's height is
// therefore about 86.4.
TEST(Camera, DefaultLooksFromTheFrontRightOneRadianDown) {
    const Camera c;
    const Quat& q = Camera::defaultRotation();
    EXPECT_NEAR(q.x, 0.4429314424796229, 1e-15);
    EXPECT_NEAR(q.y, 0.18346821067653826, 1e-15);
    EXPECT_NEAR(q.z, 0.3358363069679567, 1e-15);
    EXPECT_NEAR(q.w, 0.810780567019335, 1e-15);
    EXPECT_FALSE(c.orthographic);
    EXPECT_EQ(c.fieldOfView, 35 * M_PI / 180);
    const Vec3 eye = c.eye();
    EXPECT_NEAR(length(eye), 160, tight);
    EXPECT_NEAR(std::acos(eye.z / 160), 1.0, tight); // 1 radian from straight above
    EXPECT_GT(eye.x, 0);                             // right
    EXPECT_LT(eye.y, 0);                             // front
}

// The near plane is a thousandth of the distance but at least 0.01: 160 gives 0.16, while 5 would
// give 0.005 and is raised. Both far values fit 100 times the distance plus 1000.
TEST(Camera, NearAndFarPlanesFollowTheDistance) {
    struct Case {
        double distance, near, far;
    };
    for (const Case& c : {Case{160, 0.16, 17000}, Case{5, 0.01, 1500}}) {
        const Mat4 p = cameraAt(c.distance).projection(1);
        // In a perspective matrix with depth from 0 to 1, a = far / (near - far) and b = near ×
        // far / (near - far). So b / a gives back the near plane and b / (a + 1) the far plane.
        const double a = p.col[2][2], b = p.col[3][2];
        EXPECT_NEAR(b / a, c.near, 1e-9) << c.distance;
        EXPECT_NEAR(b / (a + 1), c.far, 1e-6) << c.distance;
        // Orthographic depth runs from 0 at near to 1 at far too.
        const Mat4 o = cameraAt(c.distance, true).projection(1);
        EXPECT_NEAR(o.col[2][2] * -c.near + o.col[3][2], 0, 1e-12);
        EXPECT_NEAR(o.col[2][2] * -c.far + o.col[3][2], 1, 1e-12);
    }
}

// The distance is the radius of the sphere around the box, divided by the sine of half the field
// of view, plus a tenth. The radius counts as at least 5: a single point and a 6 × 8 box, whose
// diagonal of 10 gives exactly 5, both end at about 18.29. The 30 × 40 box has a radius of 25 and
// ends five times as far away. Projection kind and rotation are left alone.
TEST(Camera, FitFramesTheBoxWithAFloorOfFiveMillimetres) {
    const double smallest = 5 / std::sin(17.5 * M_PI / 180) * 1.1;
    struct Case {
        Vec3 min, max, target;
        double distance;
    };
    for (const Case& c :
         {Case{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, smallest}, Case{{0, 0, 0}, {6, 8, 0}, {3, 4, 0}, smallest},
          Case{{-15, -20, 0}, {15, 20, 0}, {0, 0, 0}, 25 / std::sin(17.5 * M_PI / 180) * 1.1}}) {
        Camera camera = cameraAt(160, true);
        camera.fit(c.min, c.max);
        expectNear(camera.target, c.target);
        EXPECT_NEAR(camera.distance, c.distance, tight);
        EXPECT_TRUE(camera.orthographic);
        EXPECT_EQ(camera.rotation, Camera::defaultRotation());
    }
    EXPECT_NEAR(smallest, 18.29, 0.01);
}

TEST(Camera, ProjectsTheTargetToTheCentreAndNothingBehindTheEye) {
    const Camera c;
    const ViewSize size{800, 600};
    const auto centre = c.project(c.target, size);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 400, 1e-9);
    EXPECT_NEAR(centre->y, 300, 1e-9);
    // The target mirrored through the eye. It lies on the line of sight, so without a check for
    // depth it would be drawn in the centre.
    const Vec3 behind = c.eye() + (c.eye() - c.target);
    EXPECT_FALSE(c.project(behind, size));
}

TEST(Camera, RaysAndProjectionAreInverse) {
    const ViewSize size{800, 600};
    for (bool orthographic : {false, true}) {
        Camera c = cameraAt(200, orthographic);
        c.target = {10, -5, 3};
        for (const Vec2 at : {Vec2{400, 300}, Vec2{0, 0}, Vec2{650, 90}, Vec2{123, 599}}) {
            const Ray ray = c.ray(at, size);
            EXPECT_NEAR(length(ray.direction), 1, tight);
            // Any point along the ray must come back to the pixel it was cast from; 150 is simply
            // one in front of the eye.
            const auto back = c.project(ray.origin + ray.direction * 150, size);
            ASSERT_TRUE(back);
            EXPECT_NEAR(back->x, at.x, 1e-6) << orthographic;
            EXPECT_NEAR(back->y, at.y, 1e-6) << orthographic;
        }
        // The ray through the centre runs from the near plane towards the target.
        const Ray centre = c.ray({400, 300}, size);
        expectNear(centre.direction, normalize(c.target - c.eye()), 1e-9);
        const double near = std::max(c.distance / 1000, 0.01);
        EXPECT_NEAR(dot(centre.origin - c.eye(), centre.direction), near, 1e-6);
    }
}

// A width or height of 0 would make the aspect ratio or the scale divide by zero. The camera must
// still give finite values, and the target still counts as visible.
TEST(Camera, AViewNotLaidOutYetStillGivesFiniteRaysAndPoints) {
    const Camera c;
    for (const ViewSize size : {ViewSize{0, 0}, ViewSize{0, 600}, ViewSize{800, 0}}) {
        const Ray ray = c.ray({0, 0}, size);
        EXPECT_TRUE(isFinite(ray.origin) && isFinite(ray.direction)) << size.width << "x" << size.height;
        const auto point = c.project(c.target, size);
        ASSERT_TRUE(point);
        EXPECT_TRUE(isFinite(*point));
    }
}

// The distance is interpolated by ratio: halfway from 10 to 1000 is 100, not 505. The target moves
// in a straight line. The field of view stays that of the start until the end, the projection is
// perspective until then, and from t = 1 on the result is exactly the other camera.
TEST(Camera, InterpolationScalesDistanceEvenlyAndEndsExactly) {
    Camera a = cameraAt(10);
    Camera b = cameraAt(1000, true);
    b.target = {10, 20, 30};
    b.fieldOfView = 0.3;
    b.rotation = Quat::fromAxisAngle({0, 0, 1}, 1.0);
    const Camera half = a.interpolated(b, 0.5);
    EXPECT_NEAR(half.distance, 100, 1e-9);
    expectNear(half.target, {5, 10, 15});
    EXPECT_FALSE(half.orthographic);
    EXPECT_EQ(half.fieldOfView, a.fieldOfView);
    EXPECT_FALSE(a.interpolated(b, 0.999).orthographic);
    EXPECT_EQ(a.interpolated(b, 0).distance, a.distance);
    EXPECT_EQ(a.interpolated(b, 1), b);
    EXPECT_EQ(a.interpolated(b, 1.5), b);
    // Orthographic to perspective leaves orthographic at once.
    EXPECT_FALSE(b.interpolated(a, 0).orthographic);
}

// A quaternion and its negative stand for the same rotation, and mixing the two halfway without
// flipping one gives zero. Rotated axes are compared here because the sign of the result does not
// matter.
TEST(Camera, InterpolatingToTheNegatedQuaternionKeepsTheOrientation) {
    Camera a;
    Camera b = a;
    b.rotation = {-a.rotation.x, -a.rotation.y, -a.rotation.z, -a.rotation.w};
    b.distance = 300;
    for (double t : {0.25, 0.5, 0.75}) {
        const Camera c = a.interpolated(b, t);
        expectNear(c.rotation.rotate({1, 0, 0}), a.rotation.rotate({1, 0, 0}), 1e-12);
        expectNear(c.rotation.rotate({0, 0, 1}), a.rotation.rotate({0, 0, 1}), 1e-12);
    }
}

TEST(Camera, SlerpTurnsEvenly) {
    const Quat quarter = Quat::fromAxisAngle({0, 0, 1}, M_PI / 2);
    const Quat eighth = slerp(Quat::identity(), quarter, 0.5);
    expectNear(eighth.rotate({1, 0, 0}), {std::sqrt(0.5), std::sqrt(0.5), 0}, 1e-12);
    // Equal rotations have an angle of 0 between them, where the usual division by its sine fails.
    // The result must be the same quaternion exactly.
    EXPECT_EQ(slerp(quarter, quarter, 0.3), quarter);
}

// The camera's z axis points back at the viewer, along d made unit length. World z is up on the
// screen unless d is vertical: then x stays to the right, and up is +y from above and -y from
// below.
TEST(Camera, FacingADirection) {
    struct Case {
        Vec3 d, x, y;
    };
    for (const Case& c : {Case{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, Case{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                          Case{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, Case{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
                          Case{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) {
        const Quat q = Camera::rotationLookingFrom(c.d);
        expectNear(q.rotate({1, 0, 0}), c.x, 1e-12);
        expectNear(q.rotate({0, 1, 0}), c.y, 1e-12);
        expectNear(q.rotate({0, 0, 1}), normalize(c.d), 1e-12);
    }
    // Almost vertical, where the sideways axis comes from a very short vector and could turn into
    // NaN.
    const Quat nearlyUp = Camera::rotationLookingFrom({1e-4, 0, 1});
    EXPECT_TRUE(std::isfinite(nearlyUp.x) && std::isfinite(nearlyUp.w));
}

TEST(Camera, PanMovesTheSceneWithThePointer) {
    Camera c;
    const Vec3 right = c.rotation.rotate({1, 0, 0});
    c.pan(10, 0, 600);
    // Millimetres per point at the target's depth: the visible height there, 2 × 160 × tan(17.5°),
    // over 600 points is about 0.168. Ten points to the right move the target about 1.68 mm to the
    // left.
    const double perPoint = 2 * 160 * std::tan(c.fieldOfView / 2) / 600;
    expectNear(c.target, right * (-10 * perPoint), 1e-12);
    // The target moved left, so the origin now shows right of the centre.
    EXPECT_GT(c.project({0, 0, 0}, {800, 600})->x, 400);
}

} // namespace
} // namespace Quarvel
