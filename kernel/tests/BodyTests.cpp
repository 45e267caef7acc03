/*
 * Checks the operations on Body, Surface and Wire against small fixtures whose results can be
 * worked out by hand. The body tests append, transform, cut out subsets and refit faces, and watch
 * that point indices, face numbers, triangle winding and surface descriptions still agree
 * afterwards. The surface tests cover points where no normal or closest point exists and the
 * difference between coinciding and being equal. Many expectations use fixed face and triangle
 * numbers, so they depend on the order in which the fixtures and mixedBody build their faces.
 */
#include "kernel/core/Body.h"
#include "kernel/core/GeometryInternal.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace TolvaKernel;

namespace {

// Takes the matrix by rows, so r0 alone yields the new x: {2, 0, 0} doubles x. The rest of the
// Affine keeps its default.
Affine linear(Vec3 r0, Vec3 r1, Vec3 r2) {
    Affine a;
    a.linear = Mat3::fromRows(r0, r1, r2);
    return a;
}

// The cylinder brings faces 0 to 2, with the curved side at 0; cone, sphere, torus and grid follow
// as 3 to 6. No triangles are added for those four, so the volume comes from the cylinder alone.
Body mixedBody() {
    Body b = Fixtures::cylinder(2, 4, 16);
    b.faces.push_back({Surface::cone({0, 0, 9}, {0, 0, -1}, 0.3), false, std::nullopt});
    b.faces.push_back({Surface::sphere({1, 1, 1}, 3), false, std::nullopt});
    b.faces.push_back({Surface::torus({0, 0, 0}, {0, 0, 1}, 5, 1), false, std::nullopt});
    b.faces.push_back(
        {Surface::grid(GridSurface::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}}, 2, 2, false, false)), false,
         std::nullopt});
    b.wires.push_back({{{{{1, 0, 0}, {0, 1, 0}}, Wire::Kind::arc({0, 0, 0}, {0, 0, 1}, 1)}}});
    return b;
}

} // namespace

TEST(Body, AppendRenumbersPointsAndFaces) {
    Body a = Fixtures::box({0, 0, 0}, {1, 1, 1});
    // Sizes 10 and 3 become the offsets for the appended body: its point indices grow by 10 and
    // its face numbers by 3.
    a.points.resize(10);
    a.faces.resize(3);
    a.wires.push_back({{{{{0, 0, 0}}, Wire::Kind::line()}}});
    Body b = Fixtures::square();
    b.faces.push_back(b.faces[0]);
    // Reversed face numbers show that the offset is added to the stored values: {1, 0} becomes {4,
    // 3}, not {3, 4}.
    b.triFace = {1, 0};
    b.wires.push_back({{{{{9, 9, 9}}, Wire::Kind::free()}}});
    const std::size_t oldTris = a.tris.size(), oldTriFace = a.triFace.size();
    a.append(b);
    EXPECT_EQ(a.points.size(), 14u);
    EXPECT_EQ(std::vector<std::uint32_t>(a.tris.begin() + oldTris, a.tris.end()),
              (std::vector<std::uint32_t>{10, 11, 12, 10, 12, 13}));
    EXPECT_EQ(std::vector<std::uint32_t>(a.triFace.begin() + oldTriFace, a.triFace.end()),
              (std::vector<std::uint32_t>{4, 3}));
    ASSERT_EQ(a.wires.size(), 2u);
    EXPECT_TRUE(a.wires[0].edges[0].kind.is<Wire::Kind::Line>());
}

TEST(Body, MirrorReversesWindingAndKeepsSurfaces) {
    const Body b = mixedBody();
    const Body m = b.transformed(linear({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    EXPECT_EQ(m.tris[0], b.tris[0]);
    // A mirror turns triangles inside out, so the second and third corner trade places to turn
    // them back.
    EXPECT_EQ(m.tris[1], b.tris[2]);
    EXPECT_EQ(m.tris[2], b.tris[1]);
    EXPECT_EQ(m.triFace, b.triFace);
    // The axis lies in the mirror plane x = 0, so the cylinder maps onto itself.
    EXPECT_EQ(m.faces[0].surface, Surface::cylinder({0, 0, 0}, {0, 0, 1}, 2));
    EXPECT_EQ(m.faces[0].flipped, b.faces[0].flipped);
    EXPECT_TRUE(m.faces[3].surface.is<Surface::Cone>());
    EXPECT_EQ(m.faces[4].surface.get<Surface::Sphere>().center, (Vec3{-1, 1, 1}));
    EXPECT_TRUE(m.wires[0].edges[0].kind.is<Wire::Kind::Arc>());
    // The mirror keeps every triangle outward: the volume's sign is unchanged.
    std::vector<int> all(b.triangleCount());
    for (std::size_t t = 0; t < all.size(); ++t) all[t] = int(t);
    EXPECT_NEAR(m.signedVolume(all), b.signedVolume(all), 1e-9);
    // Rules out the case where the comparison above holds because both volumes are zero or
    // negative.
    EXPECT_GT(b.signedVolume(all), 0);
}

TEST(Body, NonUniformScaleTurnsCurvedFacesIntoMesh) {
    const Body b = mixedBody();
    const Body s = b.transformed(linear({2, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    // Stretching x alone makes round sections elliptical, which these surface kinds cannot
    // describe, so the faces fall back to mesh. Planes and grids survive, since a plane stays flat
    // and a grid just has its points moved.
    for (int f : {0, 3, 4, 5}) EXPECT_TRUE(s.faces[f].surface.is<Surface::Mesh>()) << f;
    EXPECT_TRUE(s.faces[1].surface.is<Plane>());
    EXPECT_TRUE(s.faces[6].surface.is<Surface::Grid>());
    EXPECT_EQ(s.faces[6].surface.get<Surface::Grid>().grid->points()[3], (Vec3{2, 1, 1}));
    EXPECT_TRUE(s.wires[0].edges[0].kind.is<Wire::Kind::Free>());

    // A plane's normal goes through the inverse transpose.
    Body slanted = Fixtures::square();
    slanted.faces[0].surface = Surface::plane(Plane::make({0, 0, 0}, {1, 0, 1}, {1, 0, -1}));
    // Halving x in the normal (1, 0, 1) gives (0.5, 0, 1). The in-plane direction (1, 0, -1)
    // becomes (2, 0, -1), and the dot product 1 - 1 is still 0. Moving the normal like a point
    // would give (2, 0, 1) and a product of 3.
    const Plane p = slanted.transformed(linear({2, 0, 0}, {0, 1, 0}, {0, 0, 1})).faces[0].surface.get<Plane>();
    EXPECT_NEAR(dot(p.normal, normalize(Vec3{0.5, 0, 1})), 1, 1e-12);
    EXPECT_NEAR(dot(p.xDir, p.normal), 0, 1e-12);

    // Equal scaling on all axes keeps round shapes round, so the kinds stay and the lengths
    // double.
    const Body twice = b.transformed(linear({2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
    EXPECT_DOUBLE_EQ(twice.faces[0].surface.get<Surface::Cylinder>().radius, 4);
    EXPECT_DOUBLE_EQ(twice.faces[5].surface.get<Surface::Torus>().major, 10);
    EXPECT_DOUBLE_EQ(twice.faces[5].surface.get<Surface::Torus>().minor, 2);
    EXPECT_DOUBLE_EQ(twice.wires[0].edges[0].kind.get<Wire::Kind::Arc>().radius, 2);
}

TEST(Body, Subsets) {
    const Body box = Fixtures::box({0, 0, 0}, {1, 1, 1});
    // The order of the list sets the new numbers: face 2 becomes 0 and face 0 becomes 1, and the
    // triangles follow in that order. The two faces share an edge, so 4 + 4 - 2 = 6 points remain.
    const Body s = box.subsetFaces({2, 0});
    ASSERT_EQ(s.faces.size(), 2u);
    EXPECT_EQ(s.faces[0], box.faces[2]);
    EXPECT_EQ(s.triFace, (std::vector<std::uint32_t>{0, 0, 1, 1}));
    EXPECT_EQ(s.points.size(), 6u);
    // The box has two triangles per face, so face 2 starts at triangle 4, whose first corner is
    // tris[12].
    EXPECT_EQ(s.points[0], box.points[box.tris[4 * 3]]);
    EXPECT_TRUE(s.wires.empty());

    // Triangles of faces 5 and 1, without a face list: faces come in ascending order.
    const Body t = box.subsetTriangles({10, 2, 11});
    ASSERT_EQ(t.faces.size(), 2u);
    EXPECT_EQ(t.faces[0], box.faces[1]);
    EXPECT_EQ(t.faces[1], box.faces[5]);
    // Triangle 2 comes first although 10 was listed before it; keeping the order of the list would
    // give {1, 0, 1}.
    EXPECT_EQ(t.triFace, (std::vector<std::uint32_t>{0, 1, 1}));
}

TEST(Body, RefitFaces) {
    Body b = Fixtures::box({0, 0, 0}, {2, 2, 2});
    // Wrong on purpose: the origin is off centre, the normal points into the box and xDir leans
    // out of the plane. Refitting takes normal and origin from the triangles; without its part
    // along the normal, (1, 0, 0.5) becomes (1, 0, 0).
    b.faces[1].surface = Surface::plane({{5, 5, 2}, {0, 0, -1}, {1, 0, 0.5}});
    b.faces[1].flipped = true;
    b.faces.push_back({Surface::plane({{0, 0, 9}, {0, 0, 1}, {1, 0, 0}}), false, std::nullopt});
    b.refitFaces();
    const Plane top = b.faces[1].surface.get<Plane>();
    EXPECT_EQ(top.normal, (Vec3{0, 0, 1}));
    EXPECT_NEAR(distance(top.origin, Vec3{1, 1, 2}), 0, 1e-12);
    EXPECT_EQ(top.xDir, (Vec3{1, 0, 0}));
    EXPECT_FALSE(b.faces[1].flipped);
    EXPECT_EQ(b.faces[6].surface.get<Plane>().origin, (Vec3{0, 0, 9})); // no triangles: unchanged

    Body hole = Fixtures::cylinder(1, 1, 24);
    // Reversed triangles face the axis, against the cylinder's own outward normal, so the face has
    // to end up flipped.
    reverseWinding(hole.tris);
    hole.refitFaces();
    EXPECT_TRUE(hole.faces[0].flipped);
    Body c = Fixtures::cylinder(1, 1, 24);
    // A stale flag is cleared because the triangles face outward: the flag is worked out afresh,
    // not toggled.
    c.faces[0].flipped = true;
    c.refitFaces();
    EXPECT_FALSE(c.faces[0].flipped);
}

TEST(Surface, NormalsAndClosestPoints) {
    const Surface cyl = Surface::cylinder({0, 0, 0}, {0, 0, 1}, 2);
    // On the axis no outward direction stands out, so there is no normal. The same holds for a
    // sphere's centre and for the centre circle of a torus tube.
    EXPECT_FALSE(cyl.normal({0, 0, 5}));
    EXPECT_EQ(*cyl.normal({3, 0, 1}), (Vec3{1, 0, 0}));
    EXPECT_EQ(*cyl.closestPoint({3, 0, 1}), (Vec3{2, 0, 1}));
    const Surface sphere = Surface::sphere({1, 1, 1}, 2);
    EXPECT_FALSE(sphere.closestPoint({1, 1, 1}));
    EXPECT_EQ(*sphere.closestPoint({1, 1, 5}), (Vec3{1, 1, 3}));
    const Surface cone = Surface::cone({0, 0, 0}, {0, 0, 1}, std::numbers::pi / 4);
    EXPECT_EQ(*cone.closestPoint({0, 0, -3}), (Vec3{0, 0, 0}));
    // The cone opens towards +z at 45 degrees. This point lies so far behind the apex that the
    // apex itself is nearest, even off the axis.
    EXPECT_EQ(*cone.closestPoint({1, 0, -3}), (Vec3{0, 0, 0}));
    const Vec3 n = *cone.normal({1, 0, 1});
    EXPECT_NEAR(n.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(n.z, -std::sqrt(0.5), 1e-15);
    const Surface torus = Surface::torus({0, 0, 0}, {0, 0, 1}, 5, 1);
    // The tube's centre is at (5, 0, 0) on this side, and one minor radius towards the point gives
    // (6, 0, 0).
    EXPECT_EQ(*torus.closestPoint({7, 0, 0}), (Vec3{6, 0, 0}));
    // From the axis, the whole ring is equally far, so no single closest point exists.
    EXPECT_FALSE(torus.closestPoint({0, 0, 3}));
    EXPECT_FALSE(torus.normal({5, 0, 0}));
    EXPECT_FALSE(Surface::mesh().normal({0, 0, 0}));
    EXPECT_EQ(*Surface::plane(Plane::xy()).closestPoint({3, 4, 5}), (Vec3{3, 4, 0}));
}

TEST(Surface, Coincidence) {
    // Opposite normals keep planes apart, while the position of the origin within the plane and
    // xDir do not matter. For cylinders the axis direction may be reversed.
    EXPECT_FALSE(Surface::plane(Plane::xy()).coincides(Surface::plane({{0, 0, 0}, {0, 0, -1}, {1, 0, 0}}), 1e-6));
    EXPECT_TRUE(Surface::plane(Plane::xy()).coincides(Surface::plane({{5, 5, 1e-7}, {0, 0, 1}, {0, 1, 0}}), 1e-6));
    EXPECT_TRUE(
        Surface::cylinder({0, 0, 0}, {0, 0, 1}, 2).coincides(Surface::cylinder({0, 0, 7}, {0, 0, -1}, 2), 1e-6));
    EXPECT_FALSE(
        Surface::cylinder({0, 0, 0}, {0, 0, 1}, 2).coincides(Surface::cylinder({1, 0, 0}, {0, 0, 1}, 2), 1e-6));
    const auto g = GridSurface::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, 2, 2, false, false);
    const auto h = GridSurface::make(g->points(), 2, 2, false, false);
    EXPECT_TRUE(Surface::grid(g).coincides(Surface::grid(g), 0));
    // Grids coincide by identity: equal points in another object do not count, even with a
    // tolerance of 1.
    EXPECT_FALSE(Surface::grid(g).coincides(Surface::grid(h), 1));
    EXPECT_FALSE(Surface::grid(g) == Surface::grid(h));
    // Mesh surfaces have no shape to compare, so two of them are equal yet do not coincide.
    EXPECT_FALSE(Surface::mesh().coincides(Surface::mesh(), 1));
    EXPECT_TRUE(Surface::mesh() == Surface::mesh());
    EXPECT_FALSE(Surface::mesh().coincides(Surface::plane(Plane::xy()), 1));
}

TEST(Wire, ChainsOfEdges) {
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0};
    const std::vector<Wire::Edge> edges = {{{}, Wire::Kind::free()},
                                           {{a, b}, Wire::Kind::line()},
                                           {{b, c}, Wire::Kind::line()},
                                           {{c}, Wire::Kind::free()}};
    // The empty edge adds nothing, the shared point b appears once, and the lone c repeats the
    // last point and is dropped.
    EXPECT_EQ(chainPolylines(edges), (std::vector<Vec3>{a, b, c}));
    // The ends may differ by a tiny gap: 5e-8 still counts as closed and 2e-7 does not.
    EXPECT_TRUE(isClosedChain({{{a, b}, {}}, {{b, Vec3{5e-8, 0, 0}}, {}}}));
    EXPECT_FALSE(isClosedChain({{{a, b}, {}}, {{b, Vec3{2e-7, 0, 0}}, {}}}));
    EXPECT_FALSE(isClosedChain({}));
}
