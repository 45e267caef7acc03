/*
 * Checks that extruding and revolving flat regions gives closed solids with the right surfaces,
 * face order, extents and volumes, and that unusable input is refused with a set message. Most
 * regions are built through Kernel::face from rectangles, circles or segments, then swept by
 * Kernel::extrude or Kernel::revolve. The tests lean on a fixed face order: one face for each
 * outline edge that sweeps an area, in loop order, followed by the caps where there are any.
 * Expected volumes come from the area of the region, with a loose tolerance where an exact circle
 * is compared with facets.
 */
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

#include "ModellingFixtures.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace TolvaKernel;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::expectNear;
using TolvaKernel::testing::planeNormal;
using TolvaKernel::testing::rectangle;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The area is 200, so a distance of 5 gives the volume of 1000 used below.
ShapeRef rectangleRegion() { return Kernel::face(Plane::xy(), {rectangle({0, 0}, {10, 20})}); }

// One loop of a single closed segment, so the sweep has one side face.
ShapeRef circleRegion(Vec2 center, double radius, const Plane& plane = Plane::xy()) {
    return Kernel::face(plane, {{Segment::circle(center, radius)}});
}

// Starts from the infinity on the far side, so the first point replaces it whatever its height. A
// body without points gives back that infinity.
double zExtent(const Body& body, bool top) {
    double z = top ? -inf : inf;
    for (const Vec3& p : body.points) z = top ? std::max(z, p.z) : std::min(z, p.z);
    return z;
}

} // namespace

TEST(Extrude, RectangleGivesSidesInLoopOrderThenBottomAndTop) {
    // The direction has length 2 on purpose: only where it points counts, so the top lies at z = 5
    // and not at z = 10.
    const auto solid = Kernel::extrude(*rectangleRegion(), {0, 0, 2}, 5, false);
    const Body& body = solid->body();
    // Neighbouring faces share their corners: four below and four above. Each of the six faces is
    // two triangles, which makes twelve.
    EXPECT_EQ(body.points.size(), 8u);
    EXPECT_EQ(body.tris.size() / 3, 12u);
    ASSERT_EQ(body.faces.size(), 6u);
    // The outward normals as the loop runs counterclockwise from the origin: along y = 0 first,
    // then x = 10, y = 20 and x = 0.
    const Vec3 sides[4] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (size_t f = 0; f < 4; ++f) {
        ASSERT_TRUE(body.faces[f].surface.is<Plane>());
        expectNear(planeNormal(body.faces[f]), sides[f]);
    }
    expectNear(planeNormal(body.faces[4]), {0, 0, -1});
    expectNear(planeNormal(body.faces[5]), {0, 0, 1});
    EXPECT_NEAR(body.faces[5].surface.get<Plane>().origin.z, 5, 1e-12);
    EXPECT_NEAR(solid->volume(), 1000, 1e-9);
    EXPECT_TRUE(solid->isValid());
}

TEST(Extrude, NegativeAndSymmetricDistancesPlaceTheSolid) {
    struct Case {
        double distance;
        bool symmetric;
        double bottom, top;
    } cases[] = {{5, false, 0, 5}, {-5, false, -5, 0}, {5, true, -2.5, 2.5}, {-5, true, -2.5, 2.5}};
    for (const auto& c : cases) {
        const auto solid = Kernel::extrude(*rectangleRegion(), {0, 0, 1}, c.distance, c.symmetric);
        EXPECT_NEAR(zExtent(solid->body(), false), c.bottom, 1e-12);
        EXPECT_NEAR(zExtent(solid->body(), true), c.top, 1e-12);
        // The volume stays positive for a negative distance, so the triangles must be wound the
        // other way when the sweep goes against the plane's normal.
        EXPECT_NEAR(solid->volume(), 1000, 1e-9);
        EXPECT_TRUE(solid->isValid());
        // The cap in the profile's plane faces away from the solid.
        expectNear(planeNormal(solid->body().faces[4]), {0, 0, c.distance > 0 ? -1.0 : 1.0});
    }
}

TEST(Extrude, CircleSideIsACylinderOnlyWhenExtrudedSquare) {
    const auto straight = Kernel::extrude(*circleRegion({0, 0}, 5), {0, 0, 1}, 10, false);
    ASSERT_EQ(straight->body().faces.size(), 3u);
    EXPECT_TRUE(straight->body().faces[0].surface.is<Surface::Cylinder>());
    const auto oblique = Kernel::extrude(*circleRegion({0, 0}, 5), {1, 0, 1}, 10, false);
    ASSERT_EQ(oblique->body().faces.size(), 3u);
    // Swept at a slant, the circle gives a wall whose square section is an ellipse, which a
    // Cylinder cannot describe, so the face is kept as a mesh.
    EXPECT_TRUE(oblique->body().faces[0].surface.is<Surface::Mesh>());
    EXPECT_TRUE(oblique->isValid());
    // The distance is measured along the slanted direction: 10 along {1, 0, 1} rises only 10 /
    // sqrt(2), and the volume shrinks by the same factor.
    EXPECT_NEAR(oblique->volume(), straight->volume() / std::sqrt(2.0), 1e-9);
}

TEST(Extrude, BadArgumentsAreRefused) {
    const auto region = rectangleRegion();
    // A tiny distance such as 1e-10 counts as zero. Infinite and not-a-number values have messages
    // of their own, so they are told apart from a missing direction or one that sweeps no volume.
    struct Case {
        Vec3 direction;
        double distance;
        const char* message;
    } cases[] = {
        {{0, 0, 1}, 1e-10, "Extrude distance is zero"},
        {{0, 0, 0}, 5, "The extrude direction is missing"},
        {{1, 0, 0}, 5, "The extrude direction lies in the profile's plane"},
        {{0, 0, 1}, inf, "Extrude distance is not a finite number"},
        {{0, 0, 1}, notANumber, "Extrude distance is not a finite number"},
        {{0, inf, 1}, 5, "The extrude direction is not finite"},
        {{0, 0, notANumber}, 5, "The extrude direction is not finite"},
    };
    for (const auto& c : cases) {
        const KernelError e = errorOf([&] { Kernel::extrude(*region, c.direction, c.distance, false); });
        EXPECT_EQ(e.kind, KernelError::Kind::input);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST(Extrude, SeparateRegionsAreGatheredInOrder) {
    const auto regions = Kernel::face(Plane::xy(), {rectangle({0, 0}, {10, 20}), rectangle({20, 0}, {25, 5})});
    const auto solid = Kernel::extrude(*regions, {0, 0, 1}, 5, false);
    const Body& body = solid->body();
    ASSERT_EQ(body.faces.size(), 12u);
    EXPECT_EQ(body.points[0], (Vec3{0, 0, 0}));
    // The first region fills points 0 to 7, so the second begins at index 8 with its own first
    // corner.
    EXPECT_EQ(body.points[8], (Vec3{20, 0, 0}));
    // The regions have areas 200 and 25, both taken 5 high.
    EXPECT_NEAR(solid->volume(), 1000 + 125, 1e-9);
    EXPECT_EQ(solid->solidCount(), 2);
}

TEST(Extrude, WhatCannotBeExtrudedIsRefused) {
    const auto path = Shape::make(Body{});
    EXPECT_EQ(errorOf([&] { Kernel::extrude(*path, {0, 0, 1}, 1, false); }).message, "Select a profile or a flat face");
    // One curved shape, two refusals: revolve asks for flat faces, while extrude says that the
    // surface is already closed.
    const auto sphere = Kernel::sphere(2, Plane::xy());
    EXPECT_EQ(errorOf([&] {
                  Kernel::revolve(*sphere, {10, 0, 0}, {0, 0, 1}, pi);
              }).message,
              "Only flat faces can be used here");
    EXPECT_EQ(errorOf([&] {
                  Kernel::extrude(*sphere, {0, 0, 1}, 1, false);
              }).message,
              "This surface is closed; it already has an inside");
}

TEST(Revolve, RectangleBesideTheAxisGivesPlanesAndCylinders) {
    // In this plane the first coordinate runs along x and the second along z, so around the z axis
    // the rectangle covers radii 10 to 20 and heights 0 to 5.
    const auto region = Kernel::face(Plane::xz(), {rectangle({10, 0}, {20, 5})});
    const auto whole = Kernel::revolve(*region, {0, 0, 0}, {0, 0, 1}, 2 * pi);
    const Body& body = whole->body();
    // A whole turn closes on itself and needs no caps: the four edges give the bottom, the outer
    // wall, the top and the inner wall, in that order.
    ASSERT_EQ(body.faces.size(), 4u);
    EXPECT_TRUE(body.faces[0].surface.is<Plane>());
    ASSERT_TRUE(body.faces[1].surface.is<Surface::Cylinder>());
    EXPECT_NEAR(body.faces[1].surface.get<Surface::Cylinder>().radius, 20, 1e-12);
    EXPECT_FALSE(body.faces[1].flipped);
    EXPECT_TRUE(body.faces[2].surface.is<Plane>());
    ASSERT_TRUE(body.faces[3].surface.is<Surface::Cylinder>());
    EXPECT_NEAR(body.faces[3].surface.get<Surface::Cylinder>().radius, 10, 1e-12);
    // The inner wall bounds the hole, so its outward side faces the axis, against the cylinder's
    // own.
    EXPECT_TRUE(body.faces[3].flipped);
    EXPECT_TRUE(whole->isValid());
    // The exact ring has volume 1500 pi, about 4712. The facets only come near the circle, hence
    // the margin of one per cent.
    EXPECT_NEAR(whole->volume(), pi * (400 - 100) * 5, 0.01 * pi * 300 * 5);

    const auto quarter = Kernel::revolve(*region, {0, 0, 0}, {0, 0, 1}, pi / 2);
    // A part turn is open at both ends, so two caps follow the four swept faces.
    ASSERT_EQ(quarter->body().faces.size(), 6u);
    EXPECT_TRUE(quarter->body().faces[4].surface.is<Plane>());
    // Turning about +z carries x towards y. The first cap stays at y = 0 and faces back along -y,
    // while the last ends up at x = 0 and faces -x.
    expectNear(planeNormal(quarter->body().faces[4]), {0, -1, 0});
    expectNear(planeNormal(quarter->body().faces[5]), {-1, 0, 0});
    EXPECT_TRUE(quarter->isValid());
}

TEST(Revolve, WholeTurnsEitherWayAndBeyondGiveOneRing) {
    const auto region = Kernel::face(Plane::xz(), {rectangle({10, 0}, {20, 5})});
    const auto forward = Kernel::revolve(*region, {0, 0, 0}, {0, 0, 1}, 2 * pi);
    // Angles beyond a whole turn are held to one turn. Sweeping on to 3 pi would cover half the
    // ring twice, which the equal point count and volume rule out.
    for (const double angle : {-2 * pi, 3 * pi, -7 * pi}) {
        const auto solid = Kernel::revolve(*region, {0, 0, 0}, {0, 0, 1}, angle);
        EXPECT_EQ(solid->body().faces.size(), 4u);
        EXPECT_EQ(solid->body().points.size(), forward->body().points.size());
        EXPECT_NEAR(solid->volume(), forward->volume(), 1e-9);
        EXPECT_TRUE(solid->isValid());
    }
}

TEST(Revolve, EdgeSurfacesFollowTheirCurves) {
    // A half disc on the axis: the diameter makes no face and the arc a sphere.
    const auto halfDisc =
        Kernel::face(Plane::xz(), {{Segment::arc({0, 0}, {0, -3}, {0, 3}, true), Segment::line({0, 3}, {0, -3})}});
    const auto ball = Kernel::revolve(*halfDisc, {0, 0, 0}, {0, 0, 1}, 2 * pi);
    // The arc gives the only face: the diameter stays in place on the axis, and a whole turn has
    // no caps.
    ASSERT_EQ(ball->body().faces.size(), 1u);
    EXPECT_TRUE(ball->body().faces[0].surface.is<Surface::Sphere>());
    EXPECT_TRUE(ball->isValid());

    const auto ring = Kernel::revolve(*circleRegion({10, 0}, 2, Plane::xz()), {0, 0, 0}, {0, 0, 1}, 2 * pi);
    ASSERT_EQ(ring->body().faces.size(), 1u);
    ASSERT_TRUE(ring->body().faces[0].surface.is<Surface::Torus>());
    // The major radius is the distance of the circle's centre from the axis, 10, and not its own
    // radius of 2.
    EXPECT_NEAR(ring->body().faces[0].surface.get<Surface::Torus>().major, 10, 1e-12);
    EXPECT_TRUE(ring->isValid());

    // A triangle whose slanted side runs from the axis outwards: a cone pointing away from its apex.
    const auto triangle = Kernel::face(
        Plane::xz(), {{Segment::line({0, 0}, {4, 0}), Segment::line({4, 0}, {0, 6}), Segment::line({0, 6}, {0, 0})}});
    const auto cone = Kernel::revolve(*triangle, {0, 0, 0}, {0, 0, 1}, 2 * pi);
    // The edge from {0, 0} to {4, 0} sweeps the base disc as face 0 and the slanted one the cone
    // as face 1. The third edge lies on the axis and makes no face.
    ASSERT_EQ(cone->body().faces.size(), 2u);
    ASSERT_TRUE(cone->body().faces[1].surface.is<Surface::Cone>());
    const auto& c = cone->body().faces[1].surface.get<Surface::Cone>();
    expectNear(c.apex, {0, 0, 6});
    expectNear(c.axis, {0, 0, -1});
    // Measured from the axis: the side moves 4 outwards over a height of 6, about 33.7 degrees.
    EXPECT_NEAR(c.halfAngle, std::atan(4.0 / 6.0), 1e-12);
    EXPECT_TRUE(cone->isValid());
}

TEST(Revolve, BadArgumentsAreRefused) {
    const auto beside = Kernel::face(Plane::xz(), {rectangle({10, 0}, {20, 5})});
    // Spans x from -5 to 5, on both sides of the axis, so its two halves would sweep through each
    // other.
    const auto across = Kernel::face(Plane::xz(), {rectangle({-5, 0}, {5, 5})});
    const auto touching = Kernel::face(Plane::xz(), {rectangle({0, 0}, {5, 5})});
    struct Case {
        ShapeRef region;
        Vec3 origin, direction;
        double angle;
        const char* message;
    } cases[] = {
        {across, {0, 0, 0}, {0, 0, 1}, pi, "The profile crosses the revolve axis"},
        {beside, {0, 0, 0}, {0, 0, 1}, 1e-10, "Revolve angle is zero"},
        {beside, {0, 0, 0}, {0, 0, 0}, pi, "The revolve axis has no direction"},
        {beside, {0, 0, 0}, {0, 0, 1}, inf, "Revolve angle is not a finite number"},
        {beside, {0, 0, 0}, {0, 0, 1}, notANumber, "Revolve angle is not a finite number"},
        {beside, {notANumber, 0, 0}, {0, 0, 1}, pi, "The revolve axis is not finite"},
        {beside, {0, 0, 0}, {0, inf, 1}, pi, "The revolve axis is not finite"},
    };
    for (const auto& c : cases) {
        const KernelError e = errorOf([&] { Kernel::revolve(*c.region, c.origin, c.direction, c.angle); });
        EXPECT_EQ(e.kind, KernelError::Kind::input);
        EXPECT_EQ(e.message, c.message);
    }
    // An edge lying on the axis is allowed, and only a region reaching across it is refused. The
    // half turn gives a valid solid.
    EXPECT_TRUE(Kernel::revolve(*touching, {0, 0, 0}, {0, 0, 1}, pi)->isValid());

    // Built by hand and passed straight to revolveProfiles, without Kernel::face. Its three points
    // have first coordinate 0, so the whole loop lies on the z axis and no edge can sweep a face.
    Profile onAxis{
        Plane::xz(),
        {Loop{{{0, 0}, {0, 5}, {0, 1e-10}},
              {EdgeInfo{0, CurveTag::line()}, EdgeInfo{1, CurveTag::line()}, EdgeInfo{2, CurveTag::line()}}}}};
    EXPECT_EQ(errorOf([&] {
                  revolveProfiles({onAxis}, {0, 0, 0}, {0, 0, 1}, pi, Tolerance::standard());
              }).message,
              "The profile lies on the revolve axis");
}
