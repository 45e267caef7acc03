#include "kernel/core/Kernel.h"
#include "kernel/geo/GeoMeshes.h"
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"
#include "ModellingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>

using namespace TolvaKernel;
using TolvaKernel::testing::countSurfaces;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::expectNear;
using TolvaKernel::testing::failure;
using TolvaKernel::testing::rectangle;

namespace {

constexpr double pi = std::numbers::pi;

ShapeRef cube(double size = 20) { return Kernel::box({size, size, size}, Plane::xy()); }

// The first topological edge all of whose points satisfy `on`.
int edgeWhere(const Shape& shape, const std::function<bool(const Vec3&)>& on) {
    const Topology& topology = shape.topology();
    for (std::size_t e = 0; e < topology.edges.size(); ++e) {
        bool all = true;
        for (const Vec3& p : topology.edges[e].points) all = all && on(p);
        if (all) return int(e);
    }
    ADD_FAILURE() << "no such edge";
    return -1;
}

std::vector<int> allEdges(const Shape& shape) {
    std::vector<int> edges(shape.topology().edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e) edges[e] = int(e);
    return edges;
}

// A closed, valid solid that the engine's own check accepts.
void expectSoundSolid(const Shape& shape, const char* name = "") {
    EXPECT_TRUE(shape.isValid()) << name;
    for (bool closed : shape.topology().componentClosed) EXPECT_TRUE(closed) << name;
    char message[256] = {};
    const int status =
        withGeoMeshes({&shape.body()}, [&](const std::vector<GeoMeshIn>& m) { return geo_check(&m[0], message); });
    EXPECT_EQ(status, 0) << name << ": " << message;
}

// The record of the first edge satisfying `on`.
Blends::Edge blendEdgeWhere(const Shape& shape, const std::function<bool(const Vec3&)>& on) {
    const Blends::Lookup lookup = Blends::Lookup::make(shape.body());
    const std::optional<Blends::Edge> edge =
        Blends::blendEdge(edgeWhere(shape, on), shape.topology(), shape.body(), lookup);
    EXPECT_TRUE(edge);
    return edge.value_or(Blends::Edge{});
}

// The bodies of a mesh pair file ("# ..." lines, then per mesh "mesh <points> <triangles>", the
// points and the triangles), each one mesh face.
std::vector<Body> readBodies(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<Body> bodies;
    for (std::string word; in >> word;) {
        if (word[0] == '#') {
            std::getline(in, word);
            continue;
        }
        std::size_t points = 0, tris = 0;
        in >> points >> tris;
        Body& b = bodies.emplace_back();
        b.points.resize(points);
        for (Vec3& p : b.points) in >> p.x >> p.y >> p.z;
        b.tris.resize(3 * tris);
        for (std::uint32_t& i : b.tris) in >> i;
        b.triFace.assign(tris, 0);
        b.faces.push_back(Face{});
    }
    return bodies;
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }

} // namespace

TEST(Blends, Refusals) {
    const ShapeRef box = cube();
    const int edges = int(box->topology().edges.size());
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double size;
        bool chamfer;
        std::vector<int> edges;
        const char* message;
    } cases[] = {
        {0, false, {0}, "The radius must be more than 0."},
        {-1, false, {0}, "The radius must be more than 0."},
        {nan, false, {0}, "The radius must be more than 0."},
        {0, true, {0}, "The distance must be more than 0."},
        {0, false, {}, "The radius must be more than 0."}, // the size is tested before the edges
        {inf, false, {0}, "The radius must be a finite number."},
        {inf, true, {0}, "The distance must be a finite number."},
        {1, false, {}, "Select the edges."},
        {1, true, {edges}, "An edge is not on this body"},
        {1, false, {0, -1}, "An edge is not on this body"},
        {25, false, {0}, "The radius is too large for these edges."},
        {25, true, {0}, "The distance is too large for these edges."},
    };
    for (const auto& c : cases) {
        const KernelError error = errorOf(
            [&] { c.chamfer ? Kernel::chamfer(*box, c.edges, c.size) : Kernel::fillet(*box, c.edges, c.size); });
        EXPECT_EQ(error.message, c.message);
        const bool tooLarge = c.size == 25;
        EXPECT_EQ(error.kind, tooLarge ? KernelError::Kind::kernel : KernelError::Kind::input) << c.message;
    }
    const ShapeRef sheet =
        Shape::make(faceBody(profiles(Plane::xy(), {rectangle({0, 0}, {5, 5})}, Kernel::tolerance())));
    EXPECT_EQ(failure([&] { Kernel::fillet(*sheet, {0}, 1); }), "Only edges between two faces can be blended");
}

TEST(Blends, OneCubeEdgeBecomesAQuarterCylinder) {
    const ShapeRef box = cube();
    const int edge = edgeWhere(*box, [](const Vec3& p) { return near(p.z, 20) && near(p.x, 20); });
    const ShapeRef rounded = Kernel::fillet(*box, {edge}, 2);
    expectSoundSolid(*rounded);
    EXPECT_EQ(rounded->faceCount(), 7);
    ASSERT_EQ(countSurfaces(*rounded, 1), 1);
    for (const Face& f : rounded->body().faces)
        if (f.surface.is<Surface::Cylinder>()) {
            const auto& c = f.surface.get<Surface::Cylinder>();
            EXPECT_NEAR(c.radius, 2, 1e-12);
            EXPECT_NEAR(std::fabs(c.axis.y), 1, 1e-12);
            EXPECT_NEAR(c.origin.x, 18, 1e-9);
            EXPECT_NEAR(c.origin.z, 18, 1e-9);
            EXPECT_TRUE(f.flipped == false);
        }
    // The faceted quarter circle takes a little more than the exact 20·(4 − π).
    EXPECT_NEAR(rounded->volume(), 7982.4, 0.2);
    EXPECT_LT(rounded->volume(), 8000 - 20 * (4 - pi));
    const Shape::Bounds b = rounded->bounds();
    EXPECT_EQ(b.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(b.max, (Vec3{20, 20, 20}));

    // Repeats and order do not matter.
    const ShapeRef twice = Kernel::fillet(*box, {edge, edge}, 2);
    EXPECT_EQ(twice->body(), rounded->body());
}

TEST(Blends, EveryCubeEdge) {
    const ShapeRef box = cube();
    const ShapeRef rounded = Kernel::fillet(*box, allEdges(*box), 2);
    expectSoundSolid(*rounded, "fillet");
    EXPECT_EQ(countSurfaces(*rounded, 0), 6);
    EXPECT_EQ(countSurfaces(*rounded, 1), 12);
    EXPECT_EQ(countSurfaces(*rounded, 3), 8);
    EXPECT_EQ(rounded->faceCount(), 26);
    // Exact: the cube less 12 edge strips and 8 corner pieces.
    const double exact = 8000 - 12 * 16 * (4 - pi) - 8 * (8 - 4 * pi / 3);
    EXPECT_NEAR(rounded->volume(), exact, 0.005 * exact);
    for (const Face& f : rounded->body().faces)
        if (f.surface.is<Surface::Sphere>()) {
            EXPECT_NEAR(f.surface.get<Surface::Sphere>().radius, 2, 1e-12);
        }

    const ShapeRef bevelled = Kernel::chamfer(*box, allEdges(*box), 2);
    expectSoundSolid(*bevelled, "chamfer");
    EXPECT_EQ(countSurfaces(*bevelled, 3), 0);
    EXPECT_EQ(bevelled->faceCount(), int(bevelled->body().faces.size()));
    EXPECT_EQ(countSurfaces(*bevelled, 0), bevelled->faceCount());
    // Centred, the solid is |x|, |y|, |z| ≤ 10 with |x| + |y| ≤ 18 and likewise for the other pairs:
    // 8000 − 3·160 + 3·8·(8/3) − 8·2 by inclusion and exclusion.
    EXPECT_NEAR(bevelled->volume(), 7568, 1e-6);
}

TEST(Blends, CircularEdgeOfACylinderGivesATorus) {
    const ShapeRef rod = Kernel::cylinder(5, 10, Plane::xy());
    const int top = edgeWhere(*rod, [](const Vec3& p) { return near(p.z, 10); });
    const ShapeRef rounded = Kernel::fillet(*rod, {top}, 1);
    expectSoundSolid(*rounded);
    ASSERT_EQ(countSurfaces(*rounded, 4), 1);
    for (const Face& f : rounded->body().faces)
        if (f.surface.is<Surface::Torus>()) {
            const auto& t = f.surface.get<Surface::Torus>();
            EXPECT_NEAR(t.major, 4, 1e-9);
            EXPECT_NEAR(t.minor, 1, 1e-9);
            expectNear(t.center, {0, 0, 9});
        }
    EXPECT_LT(rounded->volume(), rod->volume());
    // Pappus: the corner's area r²(1 − π/4) about the axis at its centroid, 5 − r(10 − 3π)/(12 − 3π);
    // the faceted arc takes a little more.
    const double removed = 2 * pi * (1 - pi / 4) * (5 - (10 - 3 * pi) / (12 - 3 * pi));
    EXPECT_GT(rod->volume() - rounded->volume(), removed);
    EXPECT_NEAR(rod->volume() - rounded->volume(), removed, 0.2);

    const ShapeRef bevelled = Kernel::chamfer(*rod, {top}, 1);
    expectSoundSolid(*bevelled);
    EXPECT_EQ(countSurfaces(*bevelled, 2), 1); // the bevel is a cone
}

TEST(Blends, ConcaveEdgeAddsMaterial) {
    const std::vector<Segment> outline{Segment::line({0, 0}, {20, 0}),    Segment::line({20, 0}, {20, 10}),
                                       Segment::line({20, 10}, {10, 10}), Segment::line({10, 10}, {10, 20}),
                                       Segment::line({10, 20}, {0, 20}),  Segment::line({0, 20}, {0, 0})};
    const ShapeRef block = Kernel::extrude(*Kernel::face(Plane::xy(), {outline}), {0, 0, 1}, 10, false);
    const int inner = edgeWhere(*block, [](const Vec3& p) { return near(p.x, 10) && near(p.y, 10); });
    const Blends::Edge edge = blendEdgeWhere(*block, [](const Vec3& p) { return near(p.x, 10) && near(p.y, 10); });
    EXPECT_FALSE(edge.convex);
    // The section's centre stands in the open, 3 from both faces, touching them 3 from the edge.
    const Blends::Section s = Blends::section(edge, 3, false);
    EXPECT_FALSE(containsPoint(*s.arcCenter, nullptr, block->body().points, block->body().tris));
    EXPECT_NEAR(dot(*s.arcCenter - edge.start, edge.nA), 3, 1e-12);
    EXPECT_NEAR(dot(*s.arcCenter - edge.start, edge.nB), 3, 1e-12);
    EXPECT_NEAR(distance(s.onA, edge.start), 3, 1e-12);
    EXPECT_NEAR(distance(s.onB, edge.start), 3, 1e-12);
    const ShapeRef rounded = Kernel::fillet(*block, {inner}, 3);
    expectSoundSolid(*rounded);
    // The faceted arc adds a little more than the exact 10·9·(1 − π/4).
    EXPECT_GT(rounded->volume() - block->volume(), 10 * 9 * (1 - pi / 4));
    EXPECT_NEAR(rounded->volume() - block->volume(), 10 * 9 * (1 - pi / 4), 0.5);
    EXPECT_EQ(countSurfaces(*rounded, 1), 1);
    EXPECT_EQ(rounded->bounds(), block->bounds());
}

TEST(Blends, EdgesMadeByABoolean) {
    // A box with a square boss: the boss's foot is a concave loop of four edges, its top a convex one.
    const ShapeRef base = cube();
    const ShapeRef boss = Kernel::box({6, 6, 5}, Plane::make({7, 7, 20}, {0, 0, 1}, {1, 0, 0}));
    const ShapeRef part = Kernel::boolean(*base, *boss, BooleanOp::fuse);
    std::vector<int> foot, top;
    const Topology& topology = part->topology();
    for (std::size_t e = 0; e < topology.edges.size(); ++e) {
        bool atFoot = true, atTop = true;
        for (const Vec3& p : topology.edges[e].points) {
            atFoot = atFoot && near(p.z, 20) && p.x > 6 && p.x < 14 && p.y > 6 && p.y < 14;
            atTop = atTop && near(p.z, 25);
        }
        if (atFoot) foot.push_back(int(e));
        if (atTop) top.push_back(int(e));
    }
    ASSERT_EQ(foot.size(), 4u);
    ASSERT_EQ(top.size(), 4u);
    const ShapeRef filled = Kernel::fillet(*part, foot, 1);
    expectSoundSolid(*filled, "foot");
    EXPECT_GT(filled->volume(), part->volume());
    const ShapeRef rounded = Kernel::fillet(*part, top, 1);
    expectSoundSolid(*rounded, "top");
    EXPECT_LT(rounded->volume(), part->volume());
}

TEST(Blends, EdgeRecords) {
    const ShapeRef box = cube();
    const Blends::Edge e = blendEdgeWhere(*box, [](const Vec3& p) { return near(p.z, 20) && near(p.x, 20); });
    ASSERT_TRUE(e.path.is<Blends::Edge::Straight>());
    EXPECT_TRUE(e.convex);
    expectNear(e.tStart, e.tEnd);
    expectNear(cross(e.tStart, e.dA), e.nA);
    // dA and dB point into their faces, away from the edge.
    for (const auto& [n, d] : {std::pair{e.nA, e.dA}, std::pair{e.nB, e.dB}}) expectNear(d, -(e.nA + e.nB - n));
    const Blends::Edge back = e.reversed();
    EXPECT_EQ(back.path.get<Blends::Edge::Straight>().start, e.end);
    expectNear(back.tStart, -e.tEnd);
    EXPECT_EQ(back.reversed(), e);

    const ShapeRef rod = Kernel::cylinder(5, 10, Plane::xy());
    const Blends::Edge circle = blendEdgeWhere(*rod, [](const Vec3& p) { return near(p.z, 10); });
    ASSERT_TRUE(circle.path.is<Blends::Edge::Circular>());
    const auto& c = circle.path.get<Blends::Edge::Circular>();
    EXPECT_TRUE(c.closed);
    EXPECT_NEAR(c.sweep, 2 * pi, 1e-12);
    EXPECT_TRUE(circle.convex);
    const std::vector<Blends::Chain> ring = Blends::chains({circle});
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_TRUE(ring[0].closed);

    // A plane at 45° through a cylinder meets it in an ellipse.
    const ShapeRef tall = Kernel::cylinder(5, 20, Plane::xy());
    const ShapeRef slanted = Kernel::boolean(
        *tall, *Kernel::box({40, 40, 40}, Plane::make({-20, -20, -10}, {0, -1, 1}, {1, 0, 0})), BooleanOp::cut);
    const int ellipse = edgeWhere(*slanted, [](const Vec3& p) { return p.z > 4 && p.z < 16; });
    EXPECT_EQ(failure([&] { Kernel::fillet(*slanted, {ellipse}, 0.5); }),
              "This edge can't be rounded yet: one of its faces must be flat, and the faces must meet at the same "
              "angle all along it.");

    // The four top edges of a box turn by 90° at the corners: four chains.
    std::vector<Blends::Edge> topEdges;
    const Blends::Lookup lookup = Blends::Lookup::make(box->body());
    for (std::size_t k = 0; k < box->topology().edges.size(); ++k) {
        bool atTop = true;
        for (const Vec3& p : box->topology().edges[k].points) atTop = atTop && near(p.z, 20);
        if (atTop) topEdges.push_back(*Blends::blendEdge(int(k), box->topology(), box->body(), lookup));
    }
    ASSERT_EQ(topEdges.size(), 4u);
    EXPECT_EQ(Blends::chains(topEdges).size(), 4u);
}

TEST(Blends, SizeLimits) {
    const ShapeRef box = cube();
    const Body& body = box->body();
    const Blends::Edge a = blendEdgeWhere(*box, [](const Vec3& p) { return near(p.z, 20) && near(p.x, 20); });
    const Blends::Edge b = blendEdgeWhere(*box, [](const Vec3& p) { return near(p.z, 20) && near(p.x, 0); });
    EXPECT_NO_THROW(Blends::checkSize({a}, 5, false, body));
    EXPECT_EQ(failure([&] { Blends::checkSize({a}, 25, false, body); }), "The radius is too large for these edges.");
    // Two fillets on a shared face may not come within half the other's setback of it.
    EXPECT_NO_THROW(Blends::checkSize({a, b}, 10, false, body));
    EXPECT_EQ(failure([&] {
                  Blends::checkSize({a, b}, 13.4, false, body);
              }),
              "The radius is too large for these edges.");
    EXPECT_NO_THROW(Blends::checkSize({a, b}, 13.4, true, body));

    const Blends::Section s = Blends::section(a, 2, false);
    expectNear(*s.arcCenter, {18, s.arcCenter->y, 18});
    EXPECT_NEAR(Blends::distance({18, 5, 18}, a), std::sqrt(8.0), 1e-12);
    EXPECT_EQ(Blends::distance({0, 0, 0}, Blends::Edge{.path = {Blends::Edge::Polyline{}}, .points = {{1, 1, 1}}}),
              std::numeric_limits<double>::infinity());
}

TEST(Blends, Corners) {
    EXPECT_EQ(Blends::cornerKey({2.5e-6, -2.5e-6, 1.5e-6}), (std::array<std::int64_t, 3>{3, -3, 2}));
    EXPECT_EQ(Blends::cornerKey({4e-7, 0, -4e-7}), (std::array<std::int64_t, 3>{0, 0, 0}));

    const ShapeRef box = cube(10);
    std::vector<Blends::Edge> edges;
    const Blends::Lookup lookup = Blends::Lookup::make(box->body());
    for (std::size_t k = 0; k < box->topology().edges.size(); ++k) {
        const auto& points = box->topology().edges[k].points;
        if (std::any_of(points.begin(), points.end(), [](const Vec3& p) { return p == Vec3{10, 10, 10}; }))
            edges.push_back(*Blends::blendEdge(int(k), box->topology(), box->body(), lookup));
    }
    ASSERT_EQ(edges.size(), 3u);
    const std::optional<Vec3> c = Blends::cornerCenter({10, 10, 10}, 2, {0, 1, 2}, edges);
    ASSERT_TRUE(c);
    expectNear(*c, {8, 8, 8});
    const Body tool = Blends::cornerTool({10, 10, 10}, *c, 2, 0.5, Kernel::tolerance(), {0, 1, 2}, edges);
    const ShapeRef shape = Shape::make(tool);
    expectSoundSolid(*shape);
    EXPECT_EQ(shape->bounds(), (Shape::Bounds{{8, 8, 8}, {10.5, 10.5, 10.5}}));
    EXPECT_EQ(countSurfaces(*shape, 3), 1);
}

TEST(Blends, ShortenedPiecesThatRunBackwardsAreRefused) {
    // A line shortened past its own start would sweep the tool backwards.
    const ShapeRef box = cube();
    const Blends::Edge e = blendEdgeWhere(*box, [](const Vec3& p) { return near(p.z, 20) && near(p.x, 20); });
    for (const double shortening : {-10.0, -12.0})
        EXPECT_EQ(failure([&] {
                      Blends::chainTool({e}, 2, 0.5, {shortening, shortening}, false, false, Kernel::tolerance());
                  }),
                  "The blend is longer than its edge.");
    const Body tool = Blends::chainTool({e}, 2, 0.5, {-1, 2.5}, false, false, Kernel::tolerance());
    const Box span = bounds(tool.points);
    EXPECT_NEAR(span.max.y - span.min.y, 21.5, 1e-9);
}

TEST(Blends, ConvexToolsStopWhereTheEdgeRunsIntoMaterial) {
    // A step: the top edge of the lower block along its front runs into the upper block at x = 10.
    const ShapeRef step =
        Kernel::boolean(*Kernel::box({20, 20, 10}, Plane::xy()),
                        *Kernel::box({10, 20, 10}, Plane::make({0, 0, 10}, {0, 0, 1}, {1, 0, 0})), BooleanOp::fuse);
    const int front = edgeWhere(*step, [](const Vec3& p) { return near(p.y, 0) && near(p.z, 10); });
    const ShapeRef stepped = Kernel::fillet(*step, {front}, 1);
    expectSoundSolid(*stepped, "step");
    const double strip = 1 - pi / 4; // per unit length at radius 1
    EXPECT_GT(step->volume() - stepped->volume(), 10 * strip);
    EXPECT_LT(step->volume() - stepped->volume(), 10 * strip * 1.03);

    // A pocket's rim: each rim edge meets the next at a corner where material goes on. The tools turn
    // into each other and meet mitred (once they ran on past the corner and gouged the wall beyond).
    const ShapeRef pocketed =
        Kernel::boolean(*Kernel::box({20, 20, 10}, Plane::xy()),
                        *Kernel::box({6, 6, 6}, Plane::make({7, 7, 5}, {0, 0, 1}, {1, 0, 0})), BooleanOp::cut);
    std::vector<int> rim;
    for (std::size_t e = 0; e < pocketed->topology().edges.size(); ++e) {
        bool onRim = true;
        for (const Vec3& p : pocketed->topology().edges[e].points)
            onRim = onRim && near(p.z, 10) && p.x > 6 && p.x < 14 && p.y > 6 && p.y < 14;
        if (onRim) rim.push_back(int(e));
    }
    ASSERT_EQ(rim.size(), 4u);
    const ShapeRef rounded = Kernel::fillet(*pocketed, rim, 0.5);
    expectSoundSolid(*rounded, "pocket");
    // Four strips of 6 and, at each of the eight ends, the wedge up to the mitre: the strip's area
    // times its centroid's distance from the wall.
    const double area = 0.25 * strip, wedge = area * 0.5 * (10 - 3 * pi) / (12 - 3 * pi);
    EXPECT_GT(pocketed->volume() - rounded->volume(), 24 * area + 8 * wedge);
    EXPECT_LT(pocketed->volume() - rounded->volume(), (24 * area + 8 * wedge) * 1.03);
    EXPECT_EQ(rounded->faceCount(), 15); // no end faces of unrounded corners are left
    EXPECT_EQ(countSurfaces(*rounded, 1), 4);
}

TEST(Blends, EdgesWhereFacesMeetSmoothlyAreLeftAlone) {
    // A filleted cube's cylinder runs smoothly into its two faces; selecting every edge again rounds
    // only the sharp ones.
    const ShapeRef box = cube();
    const ShapeRef once =
        Kernel::fillet(*box, {edgeWhere(*box, [](const Vec3& p) { return near(p.z, 20) && near(p.x, 20); })}, 2);
    const ShapeRef twice = Kernel::fillet(*once, allEdges(*once), 0.5);
    expectSoundSolid(*twice);
    EXPECT_LT(twice->volume(), once->volume());
    const int smooth = edgeWhere(*once, [](const Vec3& p) { return near(p.z, 20) && near(p.x, 18); });
    EXPECT_EQ(Kernel::fillet(*once, {smooth}, 0.5)->body(), once->body());
}

TEST(Blends, TurnedCubeCornersMeetTheirEdges) {
    // The corner balls once kept the world's axes, so on a turned cube their facets missed the edge
    // tools' arcs and left slivers as extra faces.
    const ShapeRef box = Kernel::box({20, 20, 20}, Plane::make({1, 2, 3}, {1, 1, 1}, {1, -1, 0}));
    const ShapeRef rounded = Kernel::fillet(*box, allEdges(*box), 2);
    expectSoundSolid(*rounded);
    EXPECT_EQ(rounded->faceCount(), 26);
    EXPECT_EQ(countSurfaces(*rounded, 3), 8);
    EXPECT_NEAR(rounded->volume(), Kernel::fillet(*cube(), allEdges(*cube()), 2)->volume(), 1e-6);
}

TEST(Blends, EdgesAlongAFreeCurveFollowItPointByPoint) {
    // A block whose back is a Bézier: its top and bottom edges there lie on a flat cap and a mesh wall.
    const std::vector<Segment> outline{Segment::line({0, 0}, {20, 0}), Segment::line({20, 0}, {20, 10}),
                                       Segment::bezier({20, 10}, {14, 14}, {6, 14}, {0, 10}),
                                       Segment::line({0, 10}, {0, 0})};
    const ShapeRef block = Kernel::extrude(*Kernel::face(Plane::xy(), {outline}), {0, 0, 1}, 5, false);
    std::vector<int> curved;
    const Topology& topology = block->topology();
    for (std::size_t e = 0; e < topology.edges.size(); ++e)
        if (topology.edges[e].points.size() > 2) curved.push_back(int(e));
    ASSERT_EQ(curved.size(), 2u);
    const Blends::Lookup lookup = Blends::Lookup::make(block->body());
    for (const int e : curved) {
        const Blends::Edge edge = *Blends::blendEdge(e, topology, block->body(), lookup);
        EXPECT_TRUE(edge.path.is<Blends::Edge::Polyline>());
        EXPECT_TRUE(edge.convex);
        EXPECT_NEAR(dot(edge.nA, edge.nB), 0, 1e-9);
        EXPECT_GT(length(edge.nAEnd), 0.5);
        const Blends::Edge back = edge.reversed();
        EXPECT_EQ(back.nA, edge.nAEnd);
        EXPECT_EQ(back.dBEnd, edge.dB);
    }
    const ShapeRef rounded = Kernel::fillet(*block, curved, 0.5);
    expectSoundSolid(*rounded);
    EXPECT_EQ(countSurfaces(*rounded, 6), 3); // the wall and the two blend strips
    EXPECT_LT(rounded->volume(), block->volume());
    expectNear(rounded->bounds().min, block->bounds().min);
    expectNear(rounded->bounds().max, block->bounds().max);
}

// A fillet's tools cut from a prism (corner balls then kept the world's axes): the engine hands back a
// collapsed piece of four triangles beside the solid, which was kept as a solid of its own because its
// volume, summed about the far-off origin, was all rounding.
TEST(Blends, CornerSliverCut) {
    const std::vector<Body> pair =
        readBodies(std::filesystem::path(QUARVEL_TEST_DATA) / "blends" / "prism_corner_sliver.txt");
    ASSERT_EQ(pair.size(), 2u);
    const ShapeRef cut = Shape::make(booleanBodies(pair[0], pair[1], BooleanOp::cut));
    expectSoundSolid(*cut);
    EXPECT_EQ(cut->topology().components.size(), 1u);
}

namespace {

// A straight blend record from a to b between faces with normals nA and nB (convex, no triangles).
Blends::Edge straightEdge(Vec3 a, Vec3 b, int faceA, int faceB, Vec3 nA = {0, 0, 1}, Vec3 nB = {0, 1, 0}) {
    Blends::Edge e;
    e.path = {Blends::Edge::Straight{a, b}};
    e.points = {a, b};
    e.start = a;
    e.end = b;
    e.tStart = e.tEnd = normalize(b - a);
    e.nA = nA;
    e.nB = nB;
    e.dA = -nB;
    e.dB = -nA;
    e.faceA = faceA;
    e.faceB = faceB;
    e.convex = true;
    return e;
}

// A half circle of radius 5 about the z axis at height 10, from angle `from` (radians) on.
Blends::Edge halfCircle(double from) {
    Blends::Edge e;
    for (int i = 0; i <= 8; ++i) {
        const double a = from + pi * i / 8;
        e.points.push_back({5 * std::cos(a), 5 * std::sin(a), 10});
    }
    e.path = {Blends::Edge::Circular{{0, 0, 0}, {0, 0, 1}, pi, false}};
    e.start = e.points.front();
    e.end = e.points.back();
    e.tStart = normalize(cross({0, 0, 1}, e.start));
    e.tEnd = normalize(cross({0, 0, 1}, e.end));
    e.nA = {0, 0, 1};
    e.nB = normalize(e.start);
    e.dA = -e.nB;
    e.dB = {0, 0, -1};
    e.faceA = 2;
    e.faceB = 0;
    e.convex = true;
    return e;
}

} // namespace

TEST(Blends, Chains) {
    const struct {
        const char* name;
        std::vector<Blends::Edge> edges;
        std::vector<std::vector<int>> members;
        std::vector<bool> closed;
    } cases[] = {
        {"collinear edges on the same faces",
         {straightEdge({5, 0, 0}, {10, 0, 0}, 0, 1), straightEdge({0, 0, 0}, {5, 0, 0}, 0, 1)},
         {{1, 0}},
         {false}},
        {"one of them the other way round",
         {straightEdge({0, 0, 0}, {5, 0, 0}, 0, 1), straightEdge({10, 0, 0}, {5, 0, 0}, 0, 1)},
         {{0, 1}},
         {false}},
        {"tangent on other faces",
         {straightEdge({0, 0, 0}, {5, 0, 0}, 0, 1), straightEdge({5, 0, 0}, {10, 0, 0}, 2, 3)},
         {{0}, {1}},
         {false, false}},
        {"a turn of 90°",
         {straightEdge({0, 0, 0}, {5, 0, 0}, 0, 1), straightEdge({5, 0, 0}, {5, 5, 0}, 0, 2, {0, 0, 1}, {1, 0, 0})},
         {{0}, {1}},
         {false, false}},
        {"two halves of one circle", {halfCircle(0), halfCircle(pi)}, {{0, 1}}, {true}},
    };
    for (const auto& c : cases) {
        const std::vector<Blends::Chain> chains = Blends::chains(c.edges);
        ASSERT_EQ(chains.size(), c.members.size()) << c.name;
        for (std::size_t k = 0; k < chains.size(); ++k) {
            EXPECT_EQ(chains[k].members, c.members[k]) << c.name;
            EXPECT_EQ(chains[k].closed, c.closed[k]) << c.name;
            for (std::size_t j = 1; j < chains[k].edges.size(); ++j)
                expectNear(chains[k].edges[j].start, chains[k].edges[j - 1].end);
        }
    }
}

TEST(Blends, CornersNeedThreeIndependentFaces) {
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const std::vector<Blends::Edge> edges{straightEdge({0, 0, 0}, {-5, 0, 0}, 0, 1, z, y),
                                          straightEdge({0, 0, 0}, {0, -5, 0}, 0, 2, z, x),
                                          straightEdge({0, 0, 0}, {1, 1, 0}, 1, 3, y, normalize(Vec3{1, -1, 0})),
                                          straightEdge({0, 0, 0}, {0, 0, -5}, 1, 4, y, normalize(Vec3{1, 1, 1e-10})),
                                          straightEdge({0, 0, 0}, {0, 0, -5}, 5, 2, x, y)};
    EXPECT_TRUE(Blends::cornerCenter({0, 0, 0}, 1, {0, 1}, edges));     // x, y and z
    EXPECT_FALSE(Blends::cornerCenter({0, 0, 0}, 1, {0, 1, 2}, edges)); // four normals
    EXPECT_FALSE(Blends::cornerCenter({0, 0, 0}, 1, {3, 4}, edges));    // three, all but in one plane
}
