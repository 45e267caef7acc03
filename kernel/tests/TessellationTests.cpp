#include "kernel/core/Kernel.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/TessellationInternal.h"
#include "kernel/modelling/Primitives.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

using namespace TolvaKernel;

namespace {

Vec3f toFloat(const Vec3& v) { return {float(v.x), float(v.y), float(v.z)}; }

// Largest distance of a mesh vertex of face f from the cylinder of radius r about the z axis.
double sideDeviation(const Mesh& m, int f, double r) {
    double worst = 0;
    for (std::uint32_t t = m.faceTriangleStart[f]; t < m.faceTriangleStart[f + 1]; ++t) {
        const Vec3f& a = m.positions[m.indices[t * 3]];
        const Vec3f& b = m.positions[m.indices[t * 3 + 1]];
        const Vec3f mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
        worst = std::max(worst, r - std::hypot(double(mid.x), double(mid.y)));
    }
    return worst;
}

} // namespace

TEST(RenderMesh, EmptyBody) {
    const Mesh m = Kernel::mesh(Shape({}), 0.01, 0.2, false);
    EXPECT_TRUE(m.positions.empty() && m.normals.empty() && m.indices.empty() && m.edgePoints.empty());
    EXPECT_EQ(m.faceTriangleStart, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(m.edgeStart, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(m.faceCount(), 0);
    EXPECT_EQ(m.edgeCount(), 0);
}

TEST(RenderMesh, CubeHasFourVerticesPerFace) {
    const Shape cube(Fixtures::box({0, 0, 0}, {1, 1, 1}));
    const Mesh m = Kernel::mesh(cube, 0.01, 0.2, false);
    EXPECT_EQ(m.positions.size(), 24u);
    EXPECT_EQ(m.faceTriangleStart, (std::vector<std::uint32_t>{0, 2, 4, 6, 8, 10, 12}));
    for (int f = 0; f < 6; ++f)
        for (std::uint32_t t = m.faceTriangleStart[f]; t < m.faceTriangleStart[f + 1]; ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(m.normals[m.indices[t * 3 + k]], toFloat(cube.body().faces[f].surface.get<Plane>().normal));
    EXPECT_EQ(m.edgeCount(), 12);
    std::vector<std::uint32_t> starts;
    for (std::uint32_t i = 0; i <= 24; i += 2) starts.push_back(i);
    EXPECT_EQ(m.edgeStart, starts);
    EXPECT_EQ(Kernel::mesh(cube, 0.0001, 0.05, true), m); // plane faces never refine
}

TEST(RenderMesh, CurvedNormals) {
    Body b = Fixtures::cylinder(2, 1, 16);
    const Mesh out = Kernel::mesh(Shape(b), 0.01, 0.2, false);
    b.faces[0].flipped = true;
    const Mesh in = Kernel::mesh(Shape(b), 0.01, 0.2, false);
    for (std::uint32_t i = 0; i < 32; ++i) { // the side's vertices come first
        const Vec3f p = out.positions[i], n = out.normals[i];
        EXPECT_NEAR(n.x * p.x + n.y * p.y, 2, 1e-5);
        EXPECT_EQ(in.normals[i], (Vec3f{-n.x, -n.y, -n.z}));
    }
    // A mesh face takes the unit sum of its triangles' normals at each vertex.
    Body flat = Fixtures::square();
    flat.faces[0].surface = Surface::mesh();
    const Mesh m = Kernel::mesh(Shape(flat), 0.01, 0.2, false);
    for (const Vec3f& n : m.normals) EXPECT_EQ(n, (Vec3f{0, 0, 1}));
}

TEST(RenderMesh, FreshRefinementOfACylinder) {
    const Shape cyl(Fixtures::cylinder(10, 5, 72));
    const Mesh plain = Kernel::mesh(cyl, 0.01, 0.2, false);
    EXPECT_EQ(Kernel::mesh(cyl, 0.01, 0.2, true), plain); // 0.01 is not below 0.999 × 0.01
    const Mesh fine = Kernel::mesh(cyl, 0.005, 0.05, true);
    ASSERT_EQ(fine.faceCount(), 3);
    EXPECT_GT(fine.faceTriangleStart[1], plain.faceTriangleStart[1]);
    // The caps are split along their border with the side.
    EXPECT_GT(fine.faceTriangleStart[2] - fine.faceTriangleStart[1],
              plain.faceTriangleStart[2] - plain.faceTriangleStart[1]);
    EXPECT_LT(sideDeviation(fine, 0, 10), sideDeviation(plain, 0, 10));
    EXPECT_EQ(fine.edgeCount(), plain.edgeCount());
}

TEST(RenderMesh, RefinementStaysWithinBudget) {
    const Body cyl = Fixtures::cylinder(10, 5, 72); // 288 triangles
    const Body none = refineTowardsSurfaces(cyl, 4 * 288, 1e-6);
    EXPECT_EQ(none.tris, cyl.tris);
    const Body some = refineTowardsSurfaces(cyl, 4 * 288 + 1, 1e-6);
    EXPECT_GT(some.triangleCount(), 288u);
    EXPECT_LE(some.triangleCount(), 4u * 288);
    const Body many = refineTowardsSurfaces(cyl, 20000, 1e-9);
    EXPECT_LE(many.triangleCount(), 20000u);
    EXPECT_EQ(many.faces, cyl.faces);
    // Every new point lies on the side, and the refined body stays a closed solid.
    for (std::size_t p = cyl.points.size(); p < many.points.size(); ++p)
        EXPECT_NEAR(std::hypot(many.points[p].x, many.points[p].y), 10, 1e-9);
    const Shape refined(many);
    EXPECT_EQ(refined.solidCount(), 1);
    EXPECT_TRUE(refined.isValid());
}

// The version names the polygon library this build links, so a report from a user says which one.
TEST(Kernel, VersionNamesTheLinkedClipper) {
    EXPECT_NE(Kernel::version().find("Clipper " CLIPPER_VERSION), std::string::npos) << Kernel::version();
}

// A cylinder the kernel builds, meshed at the kernel's tolerance, lies within its chord distance
// of the true side at every size: what the view and the exporters rely on.
TEST(Kernel, MeshesAtTheToleranceStayWithinIt) {
    const Tolerance& tolerance = Kernel::tolerance();
    for (double radius : {0.05, 2.0, 400.0}) {
        const Mesh m = Kernel::mesh(*Kernel::cylinder(radius, 1, Plane::xy()), tolerance.chord, tolerance.angle, true);
        EXPECT_LE(sideDeviation(m, 0, radius), tolerance.chord * (1 + 1e-6)) << radius;
    }
}

TEST(Kernel, TransformAndTranslate) {
    const auto cyl = Shape::make(Fixtures::cylinder(2, 3, 16));
    const auto up = Kernel::translate(*cyl, {0, 0, 5});
    EXPECT_NE(up, cyl);
    for (std::size_t i = 0; i < cyl->body().points.size(); ++i)
        EXPECT_EQ(up->body().points[i], (cyl->body().points[i] + Vec3{0, 0, 5}));
    EXPECT_EQ(up->body().faces[0].surface, Surface::cylinder({0, 0, 5}, {0, 0, 1}, 2));
    EXPECT_EQ(cyl->body(), Fixtures::cylinder(2, 3, 16));

    const std::vector<double> mirror = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const auto m = Kernel::transform(*cyl, mirror);
    EXPECT_EQ(m->body().tris[1], cyl->body().tris[2]);
    EXPECT_NEAR(m->volume(), cyl->volume(), 1e-9);
    const std::vector<double> stretch = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    EXPECT_TRUE(Kernel::transform(*cyl, stretch)->body().faces[0].surface.is<Surface::Mesh>());

    try {
        Kernel::transform(*cyl, std::vector<double>(9, 1.0));
        FAIL() << "a 9-number matrix was accepted";
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::input);
    }
}
