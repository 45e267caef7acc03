/*
 * Builds boxes, cylinders, spheres and tori through the Kernel factories and checks the mesh each
 * one hands back: its counts of points and triangles, the order and surfaces of its faces, its
 * volume and its validity. The tests share no state; each builds its shapes in a frame and reads
 * the body behind them. Sizes that cannot make a solid must end in an input error with a fixed
 * message, which errorOf hands back for comparison.
 */
#include "kernel/modelling/Primitives.h"

#include "ModellingFixtures.h"

#include <cmath>
#include <limits>

using namespace TolvaKernel;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::expectNear;
using TolvaKernel::testing::planeNormal;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
// NaN makes every ordered comparison false, so a check written as "size <= 0" would let it
// through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(Primitives, BoxFacesRunMinusXPlusXMinusYPlusYBottomTop) {
    const auto shape = Kernel::box({10, 20, 30}, Plane::xy());
    const Body& body = shape->body();
    ASSERT_EQ(body.points.size(), 8u);
    // Point 3 is the corner far along x and y at the bottom, and point 7 the one straight above
    // it; both are compared exactly, without a tolerance.
    EXPECT_EQ(body.points[3], (Vec3{10, 20, 0}));
    EXPECT_EQ(body.points[7], (Vec3{10, 20, 30}));
    // Three point indices a triangle: 6 faces of 2 triangles make 12 triangles and 36 indices.
    EXPECT_EQ(body.tris.size(), 36u);
    ASSERT_EQ(body.faces.size(), 6u);
    const Vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (size_t f = 0; f < 6; ++f) {
        ASSERT_TRUE(body.faces[f].surface.is<Plane>());
        expectNear(planeNormal(body.faces[f]), normals[f]);
        // Each face owns two neighbouring triangles, so face 4, the bottom, has triangles 8 and 9.
        EXPECT_EQ(body.triFace[2 * f], f);
        EXPECT_EQ(body.triFace[2 * f + 1], f);
    }
    EXPECT_NEAR(body.faces[5].surface.get<Plane>().origin.z, 30, 1e-12);
    EXPECT_NEAR(shape->volume(), 6000, 1e-9);
    EXPECT_TRUE(shape->isValid());
}

TEST(Primitives, BoxInATiltedFrameKeepsItsCornerAtTheOrigin) {
    // The direction (0, 1, 1) has length √2. If that length scaled an edge, the volume would not
    // be 2 · 3 · 4 = 24.
    const Plane frame = Plane::make({1, 2, 3}, {0, 1, 1}, {1, 0, 0});
    const auto shape = Kernel::box({2, 3, 4}, frame);
    EXPECT_EQ(shape->body().points[0], (Vec3{1, 2, 3}));
    EXPECT_NEAR(shape->volume(), 24, 1e-9);
}

TEST(Primitives, BadSizesAreRefused) {
    // NaN must be refused by the test for a positive size, while infinity passes that one and is
    // caught by the test for a finite size.
    struct Case {
        Vec3 size;
        const char* message;
    } cases[] = {
        {{0, 1, 1}, "A box needs a positive size"},
        {{1, -1, 1}, "A box needs a positive size"},
        {{1, 1, notANumber}, "A box needs a positive size"},
        {{inf, 1, 1}, "A box needs a finite size"},
    };
    for (const auto& c : cases) {
        const KernelError e = errorOf([&] { Kernel::box(c.size, Plane::xy()); });
        EXPECT_EQ(e.kind, KernelError::Kind::input);
        EXPECT_EQ(e.message, c.message);
    }
    // The calls are stored, not made, so that each throws inside errorOf and not while this array
    // is being filled.
    struct Round {
        std::function<void()> build;
        const char* message;
    } rounds[] = {
        {[] { Kernel::cylinder(5, 0, Plane::xy()); }, "A cylinder needs a positive radius and height"},
        {[] { Kernel::cylinder(notANumber, 1, Plane::xy()); }, "A cylinder needs a positive radius and height"},
        {[] { Kernel::cylinder(5, inf, Plane::xy()); }, "A cylinder needs a finite radius and height"},
        {[] { Kernel::sphere(0, Plane::xy()); }, "A sphere needs a positive radius"},
        {[] { Kernel::sphere(inf, Plane::xy()); }, "A sphere needs a finite radius"},
        {[] { Kernel::torus(5, 5, Plane::xy()); }, "A torus needs 0 < minor radius < major radius"},
        {[] { Kernel::torus(5, notANumber, Plane::xy()); }, "A torus needs 0 < minor radius < major radius"},
        {[] { Kernel::torus(inf, 5, Plane::xy()); }, "A torus needs finite radii"},
    };
    for (const auto& r : rounds) {
        const KernelError e = errorOf(r.build);
        EXPECT_EQ(e.kind, KernelError::Kind::input);
        EXPECT_EQ(e.message, r.message);
    }
}

TEST(Primitives, CylinderIsACircleExtrudedAlongTheFrameNormal) {
    const auto shape = Kernel::cylinder(5, 10, Plane::xy());
    const Body& body = shape->body();
    EXPECT_EQ(body.points.size(), 104u);
    // Two rings of 52 points make the 104. The side takes two triangles for each of its 52 quads,
    // 104 in all, and a cap of 52 corners without a centre point takes 52 - 2 = 50.
    EXPECT_EQ(body.tris.size() / 3, 104u + 2 * 50);
    ASSERT_EQ(body.faces.size(), 3u);
    // The side comes first, then the bottom cap, then the top.
    ASSERT_TRUE(body.faces[0].surface.is<Surface::Cylinder>());
    EXPECT_EQ(body.faces[0].surface.get<Surface::Cylinder>().radius, 5);
    EXPECT_FALSE(body.faces[0].flipped);
    ASSERT_TRUE(body.faces[1].surface.is<Plane>());
    ASSERT_TRUE(body.faces[2].surface.is<Plane>());
    EXPECT_NEAR(body.faces[1].surface.get<Plane>().origin.z, 0, 1e-12);
    expectNear(planeNormal(body.faces[1]), {0, 0, -1});
    EXPECT_NEAR(body.faces[2].surface.get<Plane>().origin.z, 10, 1e-12);
    EXPECT_EQ(body.points[0], (Vec3{5, 0, 0}));
    EXPECT_TRUE(shape->isValid());
    EXPECT_EQ(shape->solidCount(), 1);
}

TEST(Primitives, SphereAndTorusCountsFollowTheTolerance) {
    // The counts fit closed meshes, where points less half the triangles give 2 for a sphere and 0
    // for a torus: 2522 - 2520 = 2, 482 - 480 = 2 and 5824 - 5824 = 0. A change to the sampling
    // moves these numbers, but must keep those differences.
    struct Case {
        ShapeRef shape;
        size_t points, triangles;
        bool sphere;
    } cases[] = {
        {Kernel::sphere(10, Plane::xy()), 2522, 5040, true},
        {Kernel::sphere(1, Plane::xy()), 482, 960, true},
        {Kernel::torus(20, 5, Plane::xy()), 5824, 11648, false},
    };
    for (const auto& c : cases) {
        const Body& body = c.shape->body();
        EXPECT_EQ(body.points.size(), c.points);
        EXPECT_EQ(body.tris.size() / 3, c.triangles);
        ASSERT_EQ(body.faces.size(), 1u);
        EXPECT_EQ(c.sphere, body.faces[0].surface.is<Surface::Sphere>());
        EXPECT_FALSE(body.faces[0].flipped);
        EXPECT_GT(c.shape->volume(), 0);
        EXPECT_TRUE(c.shape->isValid());
        EXPECT_EQ(c.shape->solidCount(), 1);
    }
}
