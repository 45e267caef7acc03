/*
 * Projects points onto one face of a shape: a plane face answers with its unbounded plane, while a
 * mesh face, or a cylinder asked about a point on its own axis, answers with the nearest point on
 * its triangles.
 */
#include "kernel/core/SurfaceProjector.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace TolvaKernel;

TEST(SurfaceProjector, PlaneFaceProjectsOntoTheWholePlane) {
    const Shape cube(Fixtures::box({0, 0, 0}, {1, 1, 1}));
    auto top = SurfaceProjector::make(cube, 1);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->project({5, 7, 3}), (Vec3{5, 7, 1}));
    EXPECT_FALSE(SurfaceProjector::make(cube, -1));
    EXPECT_FALSE(SurfaceProjector::make(cube, 6));
    Body noTriangles = cube.body();
    noTriangles.faces.push_back({});
    // Index 6 now names a face, but one without triangles, so it is refused as well.
    EXPECT_FALSE(SurfaceProjector::make(Shape(noTriangles), 6));
}

TEST(SurfaceProjector, MeshFaceUsesItsTriangles) {
    Body b = Fixtures::square(2);
    b.faces[0].surface = Surface::mesh();
    auto p = SurfaceProjector::make(Shape(b), 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->project({1, 0.5, 4}), (Vec3{1, 0.5, 0}));
    EXPECT_EQ(p->project({5, 1, -1}), (Vec3{2, 1, 0}));
    EXPECT_EQ(p->project({-3, -3, 0}), (Vec3{0, 0, 0}));
}

TEST(SurfaceProjector, CylinderAxisFallsBackToTriangles) {
    const Shape cyl(Fixtures::cylinder(2, 4, 32));
    auto side = SurfaceProjector::make(cyl, 0);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->project({5, 0, 1}), (Vec3{2, 0, 1}));
    const Vec3 onAxis = side->project({0, 0, 1});
    // The middle of a chord is the facet point nearest the axis: 2 * cos(pi / 32) is about 1.990.
    EXPECT_NEAR(std::hypot(onAxis.x, onAxis.y), 2 * std::cos(std::numbers::pi / 32), 1e-9);
    EXPECT_NEAR(onAxis.z, 1, 1e-9);
}
