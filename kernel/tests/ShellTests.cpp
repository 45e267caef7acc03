#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/GridBodies.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"
#include "kernel/modelling/Shells.h"
#include "ModellingFixtures.h"
#include "support/BodyChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

using namespace TolvaKernel;
using TolvaKernel::testing::distanceToSurface;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::expectNear;
using TolvaKernel::testing::geoCheck;
using TolvaKernel::testing::rectangle;

namespace {

constexpr double pi = std::numbers::pi;
/// How far a faceted wall may fall short of its thickness: the chord of the kernel's tolerance.
constexpr double facetSlack = 0.011;

ShapeRef box(Vec3 size) { return Kernel::box(size, Plane::xy()); }

/// A 20 × 14 × 8 block whose four upright edges are rounded with radius 3: planes and cylinders.
ShapeRef roundedBlock() {
    const double w = 20, d = 14, r = 3;
    const std::vector<Segment> outline = {
        Segment::line({r, 0}, {w - r, 0}), Segment::arc({w - r, r}, {w - r, 0}, {w, r}, true),
        Segment::line({w, r}, {w, d - r}), Segment::arc({w - r, d - r}, {w, d - r}, {w - r, d}, true),
        Segment::line({w - r, d}, {r, d}), Segment::arc({r, d - r}, {r, d}, {0, d - r}, true),
        Segment::line({0, d - r}, {0, r}), Segment::arc({r, r}, {0, r}, {r, 0}, true),
    };
    return Kernel::extrude(*Kernel::face(Plane::xy(), {outline}), {0, 0, 1}, 8, false);
}

/// A 20 mm cube with every edge filleted with radius 2: planes, cylinders and sphere corners.
ShapeRef filletedBox() {
    const auto cube = box({20, 20, 20});
    std::vector<int> edges(std::size_t(cube->edgeCount()));
    std::iota(edges.begin(), edges.end(), 0);
    return Kernel::fillet(*cube, edges, 2);
}

/// The plane face facing +z.
int topFace(const Shape& solid) {
    for (int f = 0; f < solid.faceCount(); ++f) {
        const Surface& s = solid.body().faces[std::size_t(f)].surface;
        if (s.is<Plane>() && s.get<Plane>().normal.z > 0.99) return f;
    }
    return -1;
}

/// Curved solids to hollow, with the faces left open (the cylinder's top, the block's top; the
/// filleted box's top runs smoothly into its fillets).
struct CurvedCase {
    const char* name;
    ShapeRef solid;
    std::vector<int> open;
};
std::vector<CurvedCase> curvedBodies() {
    return {
        {"cylinder", Kernel::cylinder(10, 20, Plane::xy()), {2}},
        {"sphere", Kernel::sphere(10, Plane::xy()), {}},
        {"rounded block", roundedBlock(), {}},
        {"rounded block open", roundedBlock(), {9}},
        {"filleted box", filletedBox(), {}},
        {"filleted box open", filletedBox(), {topFace(*filletedBox())}},
    };
}

/// Every point of the hollowed body away from the solid's own surface lies at least `t` from the
/// walls (every face but the open ones), less the faceting slack, and the result is a clean closed
/// solid.
void expectWalls(const Body& solid, const std::vector<int>& open, const Body& hollow, double t) {
    EXPECT_EQ(geoCheck(hollow), "ok");
    std::vector<int> walls;
    for (int f = 0; f < int(solid.faces.size()); ++f)
        if (std::find(open.begin(), open.end(), f) == open.end()) walls.push_back(f);
    const Body wallBody = solid.subsetFaces(walls);
    int inner = 0;
    for (const Vec3& p : hollow.points) {
        if (distanceToSurface(p, solid) < 1e-6) continue;
        ++inner;
        EXPECT_GE(distanceToSurface(p, wallBody), t - facetSlack) << p.x << " " << p.y << " " << p.z;
    }
    EXPECT_GT(inner, 0);
}

/// The volume identity of the cut the shell makes: (solid − inner) + (solid ∩ inner) = solid.
void expectVolumeIdentity(const Body& solid, const Body& inner) {
    const double cut = Shape::make(booleanBodies(solid, inner, BooleanOp::cut))->volume();
    const double common = Shape::make(booleanBodies(solid, inner, BooleanOp::common))->volume();
    const double whole = Shape::make(solid)->volume();
    EXPECT_NEAR(cut + common, whole, 1e-6 * whole);
}

} // namespace

TEST(OffsetFaces, WholeBoxGrowsByTwiceTheDistance) {
    const auto grown = Kernel::offset(*box({10, 20, 30}), 1);
    const Shape::Bounds b = grown->bounds();
    expectNear(b.min, {-1, -1, -1});
    expectNear(b.max, {11, 21, 31});
    EXPECT_NEAR(grown->volume(), 12 * 22 * 32, 1e-9);
    EXPECT_EQ(grown->body().points.size(), 8u);
    EXPECT_EQ(geoCheck(grown->body()), "ok");
}

TEST(OffsetFaces, CurvedSolidsGrowAndShrinkWithTheirSurfaces) {
    for (const auto& c : curvedBodies()) {
        SCOPED_TRACE(c.name);
        for (const double d : {1.0, -1.0}) {
            const auto moved = Kernel::offset(*c.solid, d);
            EXPECT_EQ(geoCheck(moved->body()), "ok") << d;
            EXPECT_EQ(moved->body().faces.size(), c.solid->body().faces.size());
            EXPECT_TRUE(d > 0 ? moved->volume() > c.solid->volume() : moved->volume() < c.solid->volume());
        }
    }
    const auto ball = Kernel::offset(*Kernel::sphere(10, Plane::xy()), -1);
    EXPECT_EQ(ball->body().faces[0].surface.get<Surface::Sphere>().radius, 9);
    // A sheet moves along its normal instead.
    const auto sheet = Kernel::offset(*Kernel::face(Plane::xy(), {rectangle({0, 0}, {1, 1})}), 2);
    EXPECT_EQ(sheet->bounds().min.z, 2);
}

TEST(OffsetFaces, OneFaceMovesAndItsCornersStayOnTheNeighbours) {
    const auto solid = box({10, 10, 10});
    const auto moved = Kernel::offsetFaces(*solid, {5, 42, -1}, 2); // face 5 is the top; the others are ignored
    expectNear(moved->bounds().max, {10, 10, 12});
    expectNear(moved->bounds().min, {0, 0, 0});
    EXPECT_NEAR(moved->body().faces[5].surface.get<Plane>().origin.z, 12, 1e-9);
    EXPECT_NEAR(moved->volume(), 1200, 1e-9);
}

TEST(OffsetFaces, WallsThatWouldCrossAreRefused) {
    EXPECT_EQ(errorOf([&] {
                  Kernel::offsetFaces(*box({10, 10, 10}), {5}, -11);
              }),
              KernelError(KernelError::Kind::kernel, "The faces cannot move that far (the walls would cross)."));
}

TEST(OffsetFaces, RefusesShapesWithoutSolidsAndDistancesThatAreNotFinite) {
    const auto sheet = Kernel::face(Plane::xy(), {rectangle({0, 0}, {1, 1})});
    EXPECT_EQ(errorOf([&] { Kernel::offsetFaces(*sheet, {0}, 1); }),
              KernelError(KernelError::Kind::input, "Only a solid's faces can be moved"));
    for (const double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(errorOf([&] {
                      Kernel::offsetFaces(*box({1, 1, 1}), {0}, d);
                  }),
                  KernelError(KernelError::Kind::input, "The distance must be a finite number."));
        EXPECT_EQ(errorOf([&] { Kernel::offset(*sheet, d); }),
                  KernelError(KernelError::Kind::input, "The distance must be a finite number."));
    }
}

TEST(OffsetFaces, CylindersFollowTheirSide) {
    // A boss (outward cylinder) grows with the offset, a hole (flipped cylinder) shrinks.
    const auto boss = Kernel::cylinder(5, 10, Plane::xy());
    const Body grown = Kernel::offsetFaces(*boss, {0}, 1)->body();
    EXPECT_NEAR(grown.faces[0].surface.get<Surface::Cylinder>().radius, 6, 1e-12);
    const auto plate =
        Kernel::boolean(*Kernel::box({20, 20, 4}, Plane::make({-10, -10, 0}, {0, 0, 1}, {1, 0, 0})),
                        *Kernel::cylinder(5, 6, Plane::make({0, 0, -1}, {0, 0, 1}, {1, 0, 0})), BooleanOp::cut);
    int hole = -1;
    for (std::size_t f = 0; f < plate->body().faces.size(); ++f)
        if (plate->body().faces[f].surface.is<Surface::Cylinder>()) hole = int(f);
    ASSERT_GE(hole, 0);
    ASSERT_TRUE(plate->body().faces[std::size_t(hole)].flipped);
    const Body widened = Kernel::offsetFaces(*plate, {hole}, 1)->body();
    EXPECT_NEAR(widened.faces[std::size_t(hole)].surface.get<Surface::Cylinder>().radius, 4, 1e-12);
    // A boss shrunk to a radius of 1e-10 keeps no cylinder.
    const Body gone = offsetFaceBody(boss->body(), {-(5 - 1e-10), 0, 0});
    EXPECT_TRUE(gone.faces[0].surface.is<Surface::Mesh>());
}

TEST(OffsetFaces, ConstraintsMeetExactlyOrByLeastSquares) {
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    expectNear(vertexDisplacement({}), {0, 0, 0});
    expectNear(vertexDisplacement({{x, 2}}), {2, 0, 0});
    expectNear(vertexDisplacement({{x, 2}, {y, -1}}), {2, -1, 0});
    expectNear(vertexDisplacement({{x, 2}, {x, 4}}), {3, 0, 0});
    expectNear(vertexDisplacement({{x, 1}, {y, 2}, {z, 3}}), {1, 2, 3}, 1e-9);
    // Four directions round a cone's apex: the least-squares point.
    const Vec3 u = normalize(Vec3{1, 0, 1}), v = normalize(Vec3{-1, 0, 1});
    expectNear(vertexDisplacement({{u, 1}, {v, 1}, {normalize(Vec3{0, 1, 1}), 1}, {normalize(Vec3{0, -1, 1}), 1}}),
               {0, 0, std::sqrt(2.0)}, 1e-9);
}

TEST(Shell, OpenBoxHasWallsOfTheThickness) {
    const auto solid = box({10, 10, 10});
    const auto hollow = Kernel::shell(*solid, {5}, 1);
    EXPECT_NEAR(hollow->volume(), 424, 1e-9);
    // A thin wall still opens the top: the open face reaches 0.5 out, never less.
    EXPECT_NEAR(Kernel::shell(*solid, {5}, 0.2)->volume(), 1000 - 9.6 * 9.6 * 9.8, 1e-9);
    EXPECT_EQ(geoCheck(hollow->body()), "ok");
    // The cavity opens through the top: nothing of the top face is left.
    EXPECT_NEAR(hollow->bounds().max.z, 10, 1e-12);
    expectVolumeIdentity(solid->body(), offsetFaceBody(solid->body(), {-1, -1, -1, -1, -1, 0.5}));
}

TEST(Shell, RefusesBadThicknessesFacesAndBodies) {
    const auto solid = box({10, 10, 10});
    for (const double t : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(errorOf([&] { Kernel::shell(*solid, {}, t); }),
                  KernelError(KernelError::Kind::input, "The wall must be thicker than 0."));
    EXPECT_EQ(errorOf([&] { Kernel::shell(*solid, {}, std::numeric_limits<double>::infinity()); }),
              KernelError(KernelError::Kind::input, "The wall thickness must be a finite number."));
    EXPECT_EQ(errorOf([&] {
                  Kernel::shell(*solid, {5, 7}, 1);
              }),
              KernelError(KernelError::Kind::input, "Face 7 is not on this body"));
    EXPECT_EQ(errorOf([&] { Kernel::shell(*solid, {-1}, 1); }).message, "Face -1 is not on this body");
    const auto sheet = Kernel::face(Plane::xy(), {rectangle({0, 0}, {1, 1})});
    EXPECT_EQ(errorOf([&] { Kernel::shell(*sheet, {}, 1); }),
              KernelError(KernelError::Kind::input, "Only a closed body can be hollowed"));
    EXPECT_EQ(errorOf([&] { Kernel::shell(*Shape::make(Body{}), {}, 1); }).message,
              "Only a closed body can be hollowed");
}

TEST(Shell, TooThickForTheBodyFallsBackAndFails) {
    // Walls of 5 meet in the middle of a 10 mm cube: the faces cannot move, and erosion leaves nothing.
    EXPECT_EQ(errorOf([&] {
                  Kernel::shell(*box({10, 10, 10}), {}, 5);
              }),
              KernelError(KernelError::Kind::kernel, "The wall is too thick for this body."));
}

TEST(Shell, CurvedBodiesByMovingTheirFaces) {
    for (const auto& c : curvedBodies()) {
        SCOPED_TRACE(c.name);
        const auto hollow = Kernel::shell(*c.solid, c.open, 1);
        EXPECT_LT(hollow->volume(), c.solid->volume());
        expectWalls(c.solid->body(), c.open, hollow->body(), 1);
    }
}

TEST(Shell, CurvedBodiesByErosion) {
    for (const auto& c : curvedBodies()) {
        SCOPED_TRACE(c.name);
        const Body inner = shellByMinkowski(c.solid->body(), c.open, 1, 1);
        EXPECT_EQ(geoCheck(inner), "ok");
        const Body hollow = booleanBodies(c.solid->body(), inner, BooleanOp::cut);
        expectWalls(c.solid->body(), c.open, hollow, 1);
        expectVolumeIdentity(c.solid->body(), inner);
    }
}

// A flat side between two rounds moves its whole distance, and the thin triangles of the flat
// faces beside it, whose corners the move carries along, do not stop it: the wall of a rounded
// box thickened from inside, and its outer side moved out.
TEST(OffsetFaces, AFlatSideBetweenRoundsMovesItsWholeDistance) {
    const auto block = roundedBlock();
    const auto hollow = Kernel::shell(*block, {topFace(*block)}, 0.5);
    // The plane face at y = `at` facing `facing` along y.
    const auto side = [](const Shape& solid, double at, double facing) {
        for (int f = 0; f < solid.faceCount(); ++f) {
            const Surface& s = solid.body().faces[std::size_t(f)].surface;
            if (s.is<Plane>() && s.get<Plane>().normal.y * facing > 0.99 &&
                std::fabs(s.get<Plane>().origin.y - at) < 1e-9)
                return f;
        }
        return -1;
    };
    struct Case {
        const char* name;
        ShapeRef solid;
        double at, facing, distance;
    } cases[] = {
        {"outer side out", block, 0, -1, 1},
        {"inner wall in", hollow, 0.5, 1, 0.3},
        {"inner wall back", hollow, 0.5, 1, -0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int f = side(*c.solid, c.at, c.facing);
        ASSERT_GE(f, 0);
        const auto moved = Kernel::offsetFaces(*c.solid, {f}, c.distance);
        EXPECT_EQ(geoCheck(moved->body()), "ok");
        const Body& body = moved->body();
        for (std::size_t t = 0; t < body.triangleCount(); ++t)
            if (body.triFace[t] == std::uint32_t(f)) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(body.points[body.tris[3 * t + std::size_t(k)]].y, c.at + c.facing * c.distance, 1e-9);
            }
        EXPECT_EQ(moved->volume() > c.solid->volume(), c.distance > 0);
    }
}
