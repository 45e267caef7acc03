/*
 * Turns open sheets into solids by sweeping, extruding or thickening them, and shifts sheets by an
 * offset. The sheets come from three local builders: a flat square, a fanned disc and a curved
 * grid. Results are judged by the kind and order of their faces, by volumes and bounds that can be
 * worked out by hand, and by geoCheck, which answers "ok" for a body it accepts. Refused input is
 * compared with the exact error.
 */
#include "kernel/core/KernelError.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/GridBodies.h"
#include "kernel/modelling/Primitives.h"
#include "kernel/modelling/SurfaceSolid.h"
#include "ModellingFixtures.h"
#include "support/BodyChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace TolvaKernel;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::geoCheck;

namespace {

/// The unit-free square from (0, 0) to (size, size) at z = 0, two triangles facing +z, one plane face.
Body square(double size = 10) {
    Body b;
    b.points = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
    // Both triangles run counter-clockwise seen from +z, and this winding is what makes the sheet
    // face +z.
    b.tris = {0, 1, 2, 0, 2, 3};
    b.triFace = {0, 0};
    b.faces = {Face{Surface::plane(Plane::xy()), false, std::nullopt}};
    return b;
}

/// A flat disc of `n` rim points fanned from its centre, one mesh face.
Body disc(int n) {
    Body b;
    b.points.push_back({0, 0, 0});
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        b.points.push_back({5 * std::cos(a), 5 * std::sin(a), 0});
    }
    // Point 0 is the centre, so rim point i has index 1 + i. The modulo closes the fan: for n = 6
    // the last triangle is 0, 6, 1.
    for (int i = 0; i < n; ++i) b.tris.insert(b.tris.end(), {0, std::uint32_t(1 + i), std::uint32_t(1 + (i + 1) % n)});
    b.triFace.assign(std::size_t(n), 0);
    b.faces = {Face{Surface::mesh(), false, std::nullopt}};
    return b;
}

/// An open curved relief over 10 × 10 mm, heights 1 + a gentle bump.
ShapeRef bump() {
    // Six samples at a spacing of 2 span five intervals, which gives the 10 mm side. Heights run
    // from 1.025 (i = 2, j = 0) to 1.875 (i = 0, j = 5).
    std::vector<double> heights;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) heights.push_back(1 + 0.1 * (i - 2.5) * (i - 2.5) + 0.05 * j);
    return Kernel::heightSurface(heights, 6, 6, {0, 0}, {2, 2}, Plane::xy(), 0);
}

// Compares the position of the alternative held by the surface variant, so the numbers passed in
// depend on the order of its alternatives. Below, 0 stands for planes and 6 for mesh walls.
int countOf(const Body& body, std::size_t kind) {
    int n = 0;
    for (const Face& f : body.faces) n += f.surface.value.index() == kind;
    return n;
}

} // namespace

TEST(SolidFromSurface, SquareAlongItsNormalIsABox) {
    const Body box = solidFromSurface(square(), {0, 0, 3});
    // The sheet's 4 points are doubled and shared with the walls. Two triangles for each of 2 caps
    // and 4 walls make 12.
    EXPECT_EQ(box.points.size(), 8u);
    EXPECT_EQ(box.triangleCount(), 12u);
    ASSERT_EQ(box.faces.size(), 6u);
    for (const Face& f : box.faces) EXPECT_TRUE(f.surface.is<Plane>());
    const auto shape = Shape::make(box);
    EXPECT_EQ(shape->topology().components.size(), 1u);
    EXPECT_NEAR(shape->volume(), 300, 1e-9);
    EXPECT_EQ(geoCheck(box), "ok");
}

TEST(SolidFromSurface, SidesAlongTheSweepAreMeshWalls) {
    // Swept along +x inside its plane: the two sides parallel to x have C × D = 0.
    const Body slab = solidFromSurface(square(), {4, 0, 0});
    EXPECT_EQ(countOf(slab, 6), 2);
    // The sweep encloses no volume here, so the topology is checked instead: exactly one
    // component, and it is closed.
    EXPECT_EQ(Shape::make(slab)->topology().componentClosed, std::vector<bool>{true});
}

TEST(SolidFromSurface, FinelySampledRimIsOneCurvedWall) {
    const Body cylinder = solidFromSurface(disc(64), {0, 0, 2});
    // Two caps and one wall: 64 rim points turn by 360 / 64 = 5.6° each, which is smooth enough to
    // stay one face.
    ASSERT_EQ(cylinder.faces.size(), 3u);
    EXPECT_TRUE(cylinder.faces[2].surface.is<Surface::Mesh>());
    EXPECT_EQ(geoCheck(cylinder), "ok");
    // A coarse rim turns by more than 30° at each point: one flat wall per edge.
    const Body prism = solidFromSurface(disc(6), {0, 0, 2});
    EXPECT_EQ(prism.faces.size(), 2u + 6u);
    // Six rim points turn by 60° each. The caps are not planes, so this count sees just the walls.
    EXPECT_EQ(countOf(prism, 0), 6);
}

TEST(SolidFromSurface, RefusesClosedAndEmptySurfaces) {
    const Body sphere = sphereBody(2, Plane::xy(), Tolerance::standard());
    EXPECT_EQ(errorOf([&] {
                  solidFromSurface(sphere, {0, 0, 1});
              }),
              KernelError(KernelError::Kind::input, "This surface is closed; it already has an inside"));
    EXPECT_EQ(errorOf([&] {
                  solidFromSurface(Body{}, {0, 0, 1});
              }),
              KernelError(KernelError::Kind::input, "Select a face"));
}

TEST(Extrude, CurvedSheetBecomesASolid) {
    const auto sheet = bump();
    const auto solid = Kernel::extrude(*sheet, {0, 0, 1}, 3, false);
    EXPECT_EQ(geoCheck(solid->body()), "ok");
    // A straight sweep along z moves every column of the relief by 3, so the bumps cancel out and
    // the volume is the 10 × 10 footprint times 3.
    EXPECT_NEAR(solid->volume(), 10 * 10 * 3, 1e-6);
    // Symmetric: the same solid moved down by half the distance.
    const auto centred = Kernel::extrude(*sheet, {0, 0, 1}, 3, true);
    EXPECT_NEAR(centred->bounds().min.z, solid->bounds().min.z - 1.5, 1e-12);
}

TEST(Thicken, RefusesThinAndNonFiniteThicknesses) {
    const auto sheet = bump();
    // Negative thicknesses are legal, as -2 in the next test shows, so the lower limit applies to
    // the magnitude, and 1e-9 itself is still refused. NaN and infinity have a message of their
    // own.
    const struct {
        double t;
        const char* message;
    } cases[] = {
        {1e-9, "The thickness must be more than 0."},
        {-1e-10, "The thickness must be more than 0."},
        {std::numeric_limits<double>::quiet_NaN(), "The thickness must be a finite number."},
        {std::numeric_limits<double>::infinity(), "The thickness must be a finite number."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { Kernel::thicken(*sheet, c.t); }), KernelError(KernelError::Kind::input, c.message))
            << c.t;
    EXPECT_EQ(errorOf([&] { Kernel::thicken(*Shape::make(Body{}), 1); }).message, "Select a surface");
}

TEST(Thicken, GridSheetGivesOffsetCopyGridAndWall) {
    const auto sheet = bump();
    const auto up = Kernel::thicken(*sheet, 2);
    ASSERT_EQ(up->body().faces.size(), 3u);
    EXPECT_TRUE(up->body().faces[0].surface.is<Surface::Mesh>());
    EXPECT_TRUE(up->body().faces[1].surface.is<Surface::Grid>());
    EXPECT_TRUE(up->body().faces[2].surface.is<Surface::Mesh>());
    EXPECT_EQ(geoCheck(up->body()), "ok");
    // The limit is 0.1 short of the thickness because moving a point along a leaning normal lifts
    // it by less than the distance moved.
    EXPECT_GT(up->bounds().max.z, sheet->bounds().max.z + 1.9);

    // Thickening downwards leaves the original sheet on top, so the grid comes first and the
    // offset copy second, the reverse of the order above.
    const auto down = Kernel::thicken(*sheet, -2);
    ASSERT_EQ(down->body().faces.size(), 3u);
    EXPECT_TRUE(down->body().faces[0].surface.is<Surface::Grid>());
    EXPECT_TRUE(down->body().faces[1].surface.is<Surface::Mesh>());
    EXPECT_NEAR(down->bounds().max.z, sheet->bounds().max.z, 1e-12);
    EXPECT_LT(down->bounds().min.z, sheet->bounds().min.z - 1.9);
}

TEST(Thicken, KeepsTheFacingOfASheetWoundDownwards) {
    // A sheet whose triangles face -z grows downwards for t > 0, whatever its signed volume.
    Body sheet = square();
    // Swapping the last two corners turns 0, 1, 2 into 0, 2, 1 and so flips the triangle without
    // moving a point.
    for (std::size_t t = 0; t < sheet.triangleCount(); ++t) std::swap(sheet.tris[3 * t + 1], sheet.tris[3 * t + 2]);
    // The stored plane has to turn with the winding, or surface and triangles would face opposite
    // ways.
    sheet.faces[0].surface = Surface::plane(Plane{{0, 0, 0}, {0, 0, -1}, {1, 0, 0}});
    const auto slab = Kernel::thicken(*Shape::make(sheet), 1);
    EXPECT_NEAR(slab->bounds().min.z, -1, 1e-12);
    EXPECT_NEAR(slab->bounds().max.z, 0, 1e-12);
    EXPECT_NEAR(slab->volume(), 100, 1e-9);
}

TEST(OffsetSurface, PlaneMovesRigidlyCurvedFacesBecomeMesh) {
    const Body moved = offsetSurfaceBody(square(), 2.5);
    for (const Vec3& p : moved.points) EXPECT_EQ(p.z, 2.5);
    // The plane stored in the face must move with the points, otherwise the surface would no
    // longer match its triangles.
    EXPECT_EQ(moved.faces[0].surface.get<Plane>().origin.z, 2.5);

    const Body curved = offsetSurfaceBody(bump()->body(), 1);
    ASSERT_EQ(curved.faces.size(), 1u);
    EXPECT_TRUE(curved.faces[0].surface.is<Surface::Mesh>());
    // Offsetting moves points but keeps their numbering, so the triangle list stays identical.
    EXPECT_EQ(curved.tris, bump()->body().tris);
}
