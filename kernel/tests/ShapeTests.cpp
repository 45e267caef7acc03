/*
 * Checks what a Shape works out from a Body's triangles, faces and wires: topology, measures,
 * validity, edge and face lookups, and the separate solids and faces. Tests take a small mesh,
 * sometimes damage its points, triangles or face indices on purpose, and then query the shape made
 * from it. Topological edges run where two faces meet or where a face ends in an open border, and
 * wire edges are numbered after them. Lookups by index give an empty result when the index is out
 * of range or the geometry is of another kind. The topology is shared by all queries on one shape,
 * which the threaded test depends on.
 */
#include "kernel/core/Shape.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <thread>

using namespace TolvaKernel;

namespace {

// The last argument turns the inner box inside out, so its 27 counts as negative and the enclosed
// volume is 1000 - 27 = 973.
Body cavity() {
    Body b = Fixtures::box({0, 0, 0}, {10, 10, 10});
    b.append(Fixtures::box({2, 2, 2}, {5, 5, 5}, true));
    return b;
}

// There are no triangles and so no topological edges, which makes the wire's single edge number 0.
Body wireOnly(std::vector<Vec3> points) {
    Body b;
    b.wires.push_back({{{std::move(points), Wire::Kind::free()}}});
    return b;
}

} // namespace

TEST(Shape, EmptyBody) {
    const auto s = Shape::make({});
    EXPECT_TRUE(s->isValid());
    EXPECT_EQ(s->faceCount(), 0);
    EXPECT_EQ(s->edgeCount(), 0);
    EXPECT_EQ(s->solidCount(), 0);
    EXPECT_EQ(s->volume(), 0);
    EXPECT_EQ(s->area(), 0);
    EXPECT_EQ(s->bounds(), (Shape::Bounds{}));
    EXPECT_TRUE(s->faces().empty());
    EXPECT_TRUE(s->solids().empty());
}

TEST(Shape, CubeTopology) {
    const auto s = Shape::make(Fixtures::box({0, 0, 0}, {1, 1, 1}));
    const Topology& t = s->topology();
    ASSERT_EQ(t.edges.size(), 12u);
    // Each pair names the lower face first, and the edges are sorted by pair. The diagonals that
    // split each side into triangles are absent, because both their neighbours belong to the same
    // face.
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        EXPECT_FALSE(t.edges[e].closed);
        EXPECT_EQ(t.edges[e].points.size(), 2u);
        ASSERT_TRUE(t.edges[e].faces.second);
        EXPECT_LT(t.edges[e].faces.first, *t.edges[e].faces.second);
        if (e > 0) {
            const auto& prev = t.edges[e - 1].faces;
            EXPECT_LE(std::pair(prev.first, *prev.second), std::pair(t.edges[e].faces.first, *t.edges[e].faces.second));
        }
    }
    EXPECT_EQ(t.components.size(), 1u);
    EXPECT_TRUE(t.componentClosed[0]);
    EXPECT_NEAR(s->volume(), 1, 1e-12);
    EXPECT_EQ(s->solidCount(), 1);
    EXPECT_TRUE(s->isValid());
    EXPECT_EQ(s->edgeCount(), 12);
    EXPECT_NEAR(s->area(), 6, 1e-12);
}

TEST(Shape, CylinderCapsMeetTheSideInClosedEdges) {
    const auto s = Shape::make(Fixtures::cylinder(2, 3, 24));
    const Topology& t = s->topology();
    // Only the two rims count: the side is one face all the way round, so it has no seam edge.
    ASSERT_EQ(t.edges.size(), 2u);
    for (const TopoEdge& e : t.edges) {
        EXPECT_TRUE(e.closed);
        // A closed edge repeats its first point at the end, so 24 segments give 25 points.
        EXPECT_EQ(e.points.size(), 25u);
        EXPECT_EQ(e.points.front(), e.points.back());
        EXPECT_EQ(e.faces.first, 0);
    }
    EXPECT_EQ(s->solidCount(), 1);
    const auto c = s->cylinder(0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->origin, (Vec3{0, 0, 0}));
    EXPECT_DOUBLE_EQ(c->length, 3);
    // Face 1 is a flat cap, so it has no cylinder, and edge 0 is a circle, so it has no line.
    EXPECT_FALSE(s->cylinder(1));
    EXPECT_FALSE(s->line(0));
}

TEST(Shape, OpenSquareHasOneClosedBorderEdge) {
    const auto s = Shape::make(Fixtures::square());
    const Topology& t = s->topology();
    ASSERT_EQ(t.edges.size(), 1u);
    EXPECT_TRUE(t.edges[0].closed);
    EXPECT_EQ(t.edges[0].points.size(), 5u);
    EXPECT_FALSE(t.edges[0].faces.second);
    EXPECT_EQ(s->edgeCount(), 1);
    EXPECT_FALSE(t.componentClosed[0]);
    EXPECT_EQ(s->solidCount(), 0);
    // An open sheet encloses nothing and reports a volume of 0, yet being open does not make it
    // invalid.
    EXPECT_EQ(s->volume(), 0);
    EXPECT_TRUE(s->isValid());
}

TEST(Shape, NonManifoldMeshes) {
    Body sameDirection = Fixtures::square();
    // Both triangles run from point 0 to point 1. Neighbours with matching orientation would cross
    // their shared edge in opposite directions.
    sameDirection.tris = {0, 1, 2, 0, 1, 3};
    EXPECT_FALSE(Shape::make(sameDirection)->topology().manifold);
    EXPECT_FALSE(Shape::make(sameDirection)->isValid());

    Body fan;
    fan.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    // Three triangles, each its own face, meet on the edge between points 0 and 1.
    fan.tris = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    fan.triFace = {0, 1, 2};
    fan.faces.assign(3, Face{});
    const Topology t = Topology::make(fan);
    EXPECT_FALSE(t.manifold);
    // An edge records at most two faces, so the one shared by three must be left out of the list
    // altogether.
    for (const TopoEdge& e : t.edges)
        for (std::size_t i = 0; i + 1 < e.points.size(); ++i) {
            const bool sharedEdge = (e.points[i] == fan.points[0] && e.points[i + 1] == fan.points[1]) ||
                                    (e.points[i] == fan.points[1] && e.points[i + 1] == fan.points[0]);
            EXPECT_FALSE(sharedEdge);
        }
    EXPECT_FALSE(t.componentClosed[0]);
}

TEST(Shape, CavityCountsAsOneSolid) {
    const auto s = Shape::make(cavity());
    EXPECT_NEAR(s->volume(), 1000 - 27, 1e-9);
    EXPECT_EQ(s->solidCount(), 1);
    EXPECT_TRUE(s->isValid());
    const auto solids = s->solids();
    ASSERT_EQ(solids.size(), 1u);
    // Both shells of 12 triangles stay together: the void belongs to the solid around it.
    EXPECT_EQ(solids[0]->body().triangleCount(), 24u);
    EXPECT_NEAR(solids[0]->volume(), 973, 1e-9);

    // On its own the inverted box has a negative volume, so it is neither valid nor a solid.
    const auto inner = Shape::make(Fixtures::box({2, 2, 2}, {5, 5, 5}, true));
    EXPECT_FALSE(inner->isValid());
    EXPECT_TRUE(inner->solids().empty());

    Body twoBoxes = Fixtures::box({0, 0, 0}, {1, 1, 1});
    twoBoxes.append(Fixtures::box({3, 0, 0}, {4, 2, 1}));
    const auto both = Shape::make(twoBoxes)->solids();
    ASSERT_EQ(both.size(), 2u);
    // Solids come in the order they were appended; the second box is 1·2·1 = 2.
    EXPECT_NEAR(both[1]->volume(), 2, 1e-12);
}

TEST(Shape, FlatDoubleSidedSheetIsInvalid) {
    Body sheet = Fixtures::square();
    // The same triangle appears with both windings, so every edge is matched and the component
    // counts as closed, but its volume is zero.
    sheet.tris = {0, 1, 2, 0, 2, 1};
    const auto s = Shape::make(sheet);
    EXPECT_TRUE(s->topology().componentClosed[0]);
    EXPECT_FALSE(s->isValid());
}

TEST(Shape, ShortTriFaceCountsEveryTriangleAsFaceZero) {
    Body b = Fixtures::box({0, 0, 0}, {1, 1, 1});
    // One entry is missing for 12 triangles. With all of them counted as face 0, no edge separates
    // two faces and the closed cube has none left.
    b.triFace.pop_back();
    EXPECT_TRUE(Topology::make(b).edges.empty());
}

TEST(Shape, NonFiniteCoordinatesAreInvalid) {
    Body b = Fixtures::box({0, 0, 0}, {1, 1, 1});
    b.points[3].y = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(Shape::make(b)->isValid());
}

TEST(Shape, EdgeQueries) {
    // The middle point is 5e-8 off the straight line and is accepted; at 2e-7 below it is refused,
    // so the tolerance lies between the two.
    const auto straight = Shape::make(wireOnly({{0, 0, 0}, {1, 5e-8, 0}, {2, 0, 0}}));
    EXPECT_EQ(straight->edgeCount(), 1);
    const auto l = straight->line(0);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->direction, (Vec3{1, 0, 0}));
    EXPECT_FALSE(Shape::make(wireOnly({{0, 0, 0}, {1, 2e-7, 0}, {2, 0, 0}}))->line(0));
    EXPECT_FALSE(straight->line(1));
    EXPECT_FALSE(straight->line(-1));

    // The repeated first point adds a piece of zero length, which must not disturb the result. The
    // length is 1 + 3 = 4, and halfway, at 2, the path has gone 1 along x and 1 up y, where it
    // heads along +y.
    const auto bent = Shape::make(wireOnly({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 3, 0}}));
    const auto p = bent->propsOfEdge(0);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->length, 4);
    EXPECT_EQ(p->middle, (Vec3{1, 1, 0}));
    EXPECT_EQ(p->tangent, (Vec3{0, 1, 0}));
    // With no length at all there is no middle or tangent to give.
    EXPECT_FALSE(Shape::make(wireOnly({{1, 1, 1}, {1, 1, 1}}))->propsOfEdge(0));
    EXPECT_EQ(bent->bounds(), (Shape::Bounds{{0, 0, 0}, {1, 3, 0}}));

    // Wire edges are numbered after the topological ones.
    Body withWire = Fixtures::box({0, 0, 0}, {1, 1, 1});
    withWire.wires = wireOnly({{7, 7, 7}, {8, 7, 7}}).wires;
    const auto w = Shape::make(withWire);
    // The cube's edges take 0 to 11, the wire takes 12, and 13 is already out of range.
    EXPECT_EQ(w->edgeCount(), 13);
    EXPECT_EQ(w->points(12)->front(), (Vec3{7, 7, 7}));
    EXPECT_FALSE(w->points(13));
}

TEST(Shape, FaceQueries) {
    const auto s = Shape::make(Fixtures::box({0, 0, 0}, {2, 2, 5}));
    const auto top = s->plane(1);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->xDir, (Vec3{1, 0, 0}));
    // The origin is the middle of the 2 by 2 face, not a corner.
    EXPECT_EQ(top->origin, (Vec3{1, 1, 5}));
    const auto side = s->plane(5); // normal +x
    ASSERT_TRUE(side);
    // World x is perpendicular to this face, so it cannot serve as a direction within it, and y is
    // used.
    EXPECT_EQ(side->xDir, (Vec3{0, 1, 0}));
    EXPECT_FALSE(s->plane(6));
    EXPECT_FALSE(s->plane(-1));
    const auto props = s->propsOfFace(1);
    ASSERT_TRUE(props);
    EXPECT_DOUBLE_EQ(props->area, 4);
    EXPECT_EQ(props->normal, (Vec3{0, 0, 1}));

    // A flipped wall (a hole) faces the axis.
    Body hole = Fixtures::cylinder(1, 2, 32);
    const auto outside = Shape::make(hole)->propsOfFace(0);
    hole.faces[0].flipped = true;
    const auto wall = Shape::make(hole)->propsOfFace(0);
    ASSERT_TRUE(wall && outside);
    EXPECT_EQ(wall->normal, -outside->normal);
    EXPECT_NEAR(wall->normal.z, 0, 1e-15);
    EXPECT_NEAR(length(wall->normal), 1, 1e-15);
}

TEST(Shape, FacesCarryProfilesFromTheirBoundary) {
    const auto faces = Shape::make(Fixtures::box({0, 0, 0}, {1, 1, 1}))->faces();
    ASSERT_EQ(faces.size(), 6u);
    for (const ShapeRef& f : faces) {
        const Body& b = f->body();
        ASSERT_EQ(b.faces.size(), 1u);
        EXPECT_EQ(b.triangleCount(), 2u);
        // A face split off as its own body keeps only the corners it uses, 4 of the cube's points.
        EXPECT_EQ(b.points.size(), 4u);
        ASSERT_TRUE(b.faces[0].profile);
        const Profile& p = *b.faces[0].profile;
        ASSERT_EQ(p.loops.size(), 1u);
        ASSERT_EQ(p.loops[0].points.size(), 4u);
        // The area is positive on all six sides, so each outline runs counterclockwise as seen in
        // its own face's plane.
        EXPECT_NEAR(signedArea(p.loops[0].points), 1, 1e-12);
        std::vector<std::int64_t> curves;
        for (const EdgeInfo& e : p.loops[0].info) {
            EXPECT_TRUE(e.tag.is<CurveTag::Line>());
            curves.push_back(e.curve);
        }
        // Sorting leaves open which side the loop starts with; only the four distinct curve
        // numbers matter.
        std::sort(curves.begin(), curves.end());
        EXPECT_EQ(curves, (std::vector<std::int64_t>{0, 1, 2, 3}));
    }
}

TEST(Shape, CapProfileKnowsItsArcs) {
    const Body cyl = Fixtures::cylinder(2, 3, 24);
    const auto profile = cyl.profile(2);
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->loops.size(), 1u);
    // Unlike a closed edge, a profile loop does not repeat its first point, so there are 24 here
    // and not 25.
    EXPECT_EQ(profile->loops[0].points.size(), 24u);
    for (const EdgeInfo& e : profile->loops[0].info) EXPECT_EQ(e, (EdgeInfo{0, CurveTag::arc({0, 0}, 2)}));
    EXPECT_FALSE(cyl.profile(0));
    // The area is that of the true circle. 24 chords in a circle of radius 2 would give
    // 48·sin(15°) ≈ 12.42 instead of 12.57.
    EXPECT_NEAR(Shape::make(Body(cyl))->faces()[2]->area(), 4 * std::numbers::pi, 1e-9);
}

TEST(Shape, ContainsPoint) {
    const Body cube = Fixtures::box({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(containsPoint({0.5, 0.5, 0.5}, nullptr, cube.points, cube.tris));
    EXPECT_FALSE(containsPoint({2, 0.5, 0.5}, nullptr, cube.points, cube.tris));
    EXPECT_FALSE(containsPoint({-1, -1, -1}, nullptr, cube.points, cube.tris));
    // A null list means the whole mesh, while an empty list selects nothing, so even the cube's
    // centre counts as outside.
    const std::vector<int> none;
    EXPECT_FALSE(containsPoint({0.5, 0.5, 0.5}, &none, cube.points, cube.tris));
}

// Run under the ThreadSanitizer build as well: eight threads race for the first topology build.
TEST(Shape, ConcurrentQueriesShareOneTopology) {
    // Each round needs a new shape, since the race for the first build can happen only once per
    // shape.
    for (int round = 0; round < 20; ++round) {
        const auto s = Shape::make(cavity());
        std::vector<std::thread> threads;
        std::vector<double> volumes(8);
        std::vector<const Topology*> seen(8);
        // The result vectors already have their full size and each thread writes only its own
        // slot. The index is captured by value because the loop goes on changing it.
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                volumes[i] = s->volume();
                seen[i] = &s->topology();
                (void)s->edgeCount();
                (void)s->isValid();
            });
        for (auto& t : threads) t.join();
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(volumes[i], 973, 1e-9);
            // Equal addresses show that every thread was given the same topology object, not an
            // equal copy.
            EXPECT_EQ(seen[i], seen[0]);
        }
    }
}

TEST(Shape, ProfileOfAFaceWithAHole) {
    Body ring;
    ring.points = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    // Points 0 to 3 are the outer corners and 4 to 7 the inner ones. Each pass fills the strip
    // along one side with two triangles; for k = 0 these are 0, 1, 5 and 0, 5, 4.
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t n = (k + 1) % 4;
        ring.tris.insert(ring.tris.end(), {k, n, 4 + n, k, 4 + n, 4 + k});
        ring.triFace.insert(ring.triFace.end(), {0, 0});
    }
    ring.faces.push_back({Surface::plane(Plane::xy()), false, std::nullopt});
    const auto profile = ring.profile(0);
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->loops.size(), 2u);
    // The outer loop comes first, 3·3 = 9, and the hole runs clockwise, giving -1. Together they
    // leave the 8 expected of the face below.
    EXPECT_DOUBLE_EQ(signedArea(profile->loops[0].points), 9);
    EXPECT_DOUBLE_EQ(signedArea(profile->loops[1].points), -1);
    // Open borders: one curve per loop, tagged free.
    for (const EdgeInfo& e : profile->loops[0].info) EXPECT_EQ(e, (EdgeInfo{0, CurveTag::free()}));
    // Curve numbers go on from one loop to the next instead of starting again at 0.
    for (const EdgeInfo& e : profile->loops[1].info) EXPECT_EQ(e, (EdgeInfo{1, CurveTag::free()}));
    EXPECT_NEAR(Shape(ring).faces()[0]->area(), 8, 1e-12);
}
