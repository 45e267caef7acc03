/*
 * Tests the welded mesh, in which triangles of neighbouring faces share their points so that the
 * surface can be refined and measured across edges. Welded::make merges nearby positions, refine()
 * splits the chosen faces down to an edge length within a triangle budget, and mesh() turns the
 * result back into a render mesh with separate vertices for each face. Borders, masks, normals and
 * distances are read from the points as they stand, so the tests that refine do so before asking
 * for them. Points added by refine() come after the existing ones, which lets tests pick them out
 * by index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/surface/Welded.h"
#include "core/tests/PrintShapes.h"

using namespace TolvaCore;
using TolvaKernel::Mesh;
using TolvaKernel::Shape;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

namespace {

/// The face of the shape whose normal is `normal`.
int64_t faceFacing(const Shape& shape, const Vec3& normal) {
    // The normal passed in must have unit length: the limit of 0.999 then accepts about 2.5° of
    // deviation. Faces without properties are skipped. If nothing matches, the test is marked as
    // failed but goes on with -1.
    for (int f = 0; f < shape.faceCount(); ++f)
        if (auto props = shape.propsOfFace(f); props && dot(props->normal, normal) > 0.999) return f;
    ADD_FAILURE() << "no such face";
    return -1;
}

// Returns 0 if none of the faces has a triangle, so an upper limit on the result says nothing
// unless the faces are known to be there.
double longestEdge(const Welded& w, const std::set<int64_t>& faces) {
    double longest = 0;
    for (std::size_t t = 0; t < w.triangles.size(); ++t)
        if (faces.contains(w.triangleFace[t]))
            for (int k = 0; k < 3; ++k)
                longest =
                    std::max(longest, distance(w.points[w.triangles[t][k]], w.points[w.triangles[t][(k + 1) % 3]]));
    return longest;
}

// Dereferences the result at once, so it is only for shapes whose mesh is known to weld.
Welded welded(const Shape& shape) { return *Welded::make(PrintShapes::meshOf(shape)); }

} // namespace

TEST(Welded, NearbyPositionsWeldAndCollapsedTrianglesDrop) {
    Mesh mesh;
    // Face 0: a triangle whose last corner rounds onto its second; face 1: a proper triangle
    // sharing two corners with face 0 within the welding grid.
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1.000001f, 0, 0}, {0, 0, 0.000001f}, {1, 0, 0}, {0, 1, 0}};
    mesh.indices = {0, 1, 2, 3, 4, 5};
    // Face f owns the triangles from entry f up to entry f + 1, so two faces need three entries.
    mesh.faceTriangleStart = {0, 1, 2};
    const auto w = Welded::make(mesh);
    ASSERT_TRUE(w);
    // The six positions become three points: 0 with 3, then 1 with 2 and 4, then 5 alone. Triangle
    // 0 is left with two equal corners and drops out.
    EXPECT_EQ(w->points.size(), 3u);
    ASSERT_EQ(w->triangles.size(), 1u);
    EXPECT_EQ(w->triangleFace, std::vector<int32_t>{1});
    // Face 0 still counts although its only triangle is gone, so face numbers keep matching those
    // of the shape.
    EXPECT_EQ(w->faceCount, 2);
    // A point shared by both faces names the later one.
    EXPECT_EQ(w->faceOfVertex[0], 1);
}

TEST(Welded, BrokenMeshesAreNotWelded) {
    Mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Index 3 is one past the last of the three positions.
    mesh.indices = {0, 1, 3};
    mesh.faceTriangleStart = {0, 1};
    EXPECT_FALSE(Welded::make(mesh));
    mesh.indices = {0, 1, 2};
    // The indices are good now, but the face claims two triangles where there is only one.
    mesh.faceTriangleStart = {0, 2};
    EXPECT_FALSE(Welded::make(mesh));
}

TEST(Welded, RefinedSquareKeepsItsPlaneAndEdgeLength) {
    const auto box = PrintShapes::box({}, {1, 1, 1});
    Welded w = welded(*box);
    const int64_t top = faceFacing(*box, {0, 0, 1});
    const std::size_t before = w.points.size();
    // The budget of 1,200,000 triangles is far more than this needs, so the edge length alone
    // decides when refining ends.
    w.refine({top}, *box, 0.3, 1'200'000);
    EXPECT_LE(longestEdge(w, {top}), 0.3);
    for (std::size_t p = before; p < w.points.size(); ++p) {
        // New points on the top's outline are shared with the sides; all stay on the box.
        const Vec3& q = w.points[p];
        EXPECT_NEAR(q.z, 1, 1e-12);
        EXPECT_GE(std::min({q.x, q.y}), -1e-12);
        EXPECT_LE(std::max({q.x, q.y}), 1 + 1e-12);
    }
    // The side faces are only split along the shared edges, never refined inside.
    EXPECT_GT(longestEdge(w, {faceFacing(*box, {0, 0, -1})}), 1);
}

TEST(Welded, NewPointsOfARoundFaceLieAtItsRadius) {
    const auto cylinder = TolvaKernel::Kernel::cylinder(5, 4, TolvaKernel::Plane::xy());
    Welded w = welded(*cylinder);
    std::set<int64_t> round;
    for (int f = 0; f < cylinder->faceCount(); ++f)
        if (cylinder->cylinder(f)) round.insert(f);
    ASSERT_EQ(round.size(), 1u);
    const std::size_t before = w.points.size();
    w.refine(round, *cylinder, 0.5, 1'200'000);
    ASSERT_GT(w.points.size(), before);
    EXPECT_LE(longestEdge(w, round), 0.5);
    // The middle of a straight edge lies inside the cylinder: for an edge 1 long across the curve
    // it is at √(25 − 0.25) = 4.975. New points must therefore be moved out to the radius of 5.
    for (std::size_t p = before; p < w.points.size(); ++p)
        EXPECT_NEAR(std::hypot(w.points[p].x, w.points[p].y), 5, 1e-9);
}

TEST(Welded, RefinementStopsAtTheBudget) {
    const auto box = PrintShapes::box({}, {10, 10, 10});
    Welded w = welded(*box);
    const Welded untouched = w;
    // The budget is one below the present count, so not a single split may happen.
    w.refine({0, 1, 2, 3, 4, 5}, *box, 0.1, int64_t(w.triangles.size()) - 1);
    EXPECT_EQ(w.points, untouched.points);
    EXPECT_EQ(w.triangles, untouched.triangles);
    // A triangle with edges up to 0.1 covers at most 0.0043 mm², so this face of 100 mm² would
    // need over 20,000. The budget is thus what stops the work, and the count may pass it by one
    // at most.
    w.refine({0}, *box, 0.1, 500);
    EXPECT_GE(w.triangles.size(), 500u);
    EXPECT_LE(w.triangles.size(), 501u);
}

TEST(Welded, BorderOfAFaceIsItsOutlineAndAClosedBodyHasNone) {
    const auto box = PrintShapes::box({}, {2, 2, 2});
    Welded w = welded(*box);
    std::set<int64_t> all;
    for (int f = 0; f < box->faceCount(); ++f) all.insert(f);
    // With all faces chosen, every edge has a chosen triangle on both sides, so none is a border.
    EXPECT_TRUE(w.borderEdges(all).empty());

    const int64_t top = faceFacing(*box, {0, 0, 1});
    w.refine({top}, *box, 0.5, 1'200'000);
    const auto border = w.borderEdges({top});
    // The result holds point indices, and each corner appears once although two sides meet there:
    // 4 + 4 × 3 = 16.
    EXPECT_EQ(border.size(), 16u); // 4 corners and 3 new points on each side of 2 mm
    for (int32_t p : border) {
        const Vec3& q = w.points[p];
        EXPECT_NEAR(q.z, 2, 1e-12);
        EXPECT_TRUE(std::abs(q.x) < 1e-12 || std::abs(q.x - 2) < 1e-12 || std::abs(q.y) < 1e-12 ||
                    std::abs(q.y - 2) < 1e-12);
    }
}

TEST(Welded, SurfaceDistancesFollowTheMaskedSurface) {
    const auto box = PrintShapes::box({}, {4, 4, 4});
    Welded w = welded(*box);
    const int64_t top = faceFacing(*box, {0, 0, 1});
    w.refine({top}, *box, 0.5, 1'200'000);
    const auto normals = w.vertexNormals({top});
    const auto mask = w.vertexMask({top});
    int32_t corner = -1;
    for (std::size_t p = 0; p < w.points.size(); ++p)
        if (distance(w.points[p], {0, 0, 4}) < 1e-12) corner = int32_t(p);
    ASSERT_GE(corner, 0);

    // The last argument chooses the starting value: true starts from the distance between the
    // given position and the point, false starts from 0. Here both places are the same, so the
    // start is 0 either way.
    const auto d = w.surfaceDistances({{corner, w.points[corner]}}, normals, mask, true);
    for (std::size_t p = 0; p < w.points.size(); ++p) {
        if (mask[p]) {
            // Across the flat top, distances are straight lines from the corner.
            EXPECT_NEAR(d[p], distance(w.points[p], {0, 0, 4}), 1e-9);
        } else {
            // Points outside the mask are never reached and stay at infinity.
            EXPECT_TRUE(std::isinf(d[p]));
        }
    }
    // From a position off the surface the start is the straight distance to it.
    const auto lifted = w.surfaceDistances({{corner, {0, 0, 7}}}, normals, mask, true);
    // From z = 7 down to the corner at z = 4 is 3.
    EXPECT_NEAR(lifted[corner], 3, 1e-12);
    const auto zero = w.surfaceDistances({{corner, {0, 0, 7}}}, normals, mask, false);
    EXPECT_EQ(zero[corner], 0);
}

TEST(Welded, DistancesTurnRoundEdgesOnFreshAnchors) {
    const auto box = PrintShapes::box({}, {4, 4, 4});
    Welded w = welded(*box);
    std::set<int64_t> all;
    for (int f = 0; f < box->faceCount(); ++f) all.insert(f);
    w.refine(all, *box, 0.5, 1'200'000);
    const auto normals = w.vertexNormals(all);
    int32_t from = -1, to = -1;
    for (std::size_t p = 0; p < w.points.size(); ++p) {
        // Both places are mesh points because refining halves the edges: one is the middle of the
        // top, the other the middle of a bottom edge.
        if (distance(w.points[p], {2, 2, 4}) < 1e-9) from = int32_t(p);
        if (distance(w.points[p], {2, 0, 0}) < 1e-9) to = int32_t(p);
    }
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    const auto d = w.surfaceDistances({{from, w.points[from]}}, normals, w.vertexMask(all), false);
    // Over the top and down the side: 2 + 4, not the straight 4.47 through the body.
    EXPECT_NEAR(d[to], 6, 0.3);
    // No path over the surface is shorter than 6, so the result may err upwards by up to 0.3 but
    // not downwards, apart from rounding.
    EXPECT_GE(d[to], 6 - 1e-9);
}

TEST(Welded, RenderMeshKeepsFacesApartAndMovesEdgesWithThePoints) {
    const auto box = PrintShapes::box({}, {2, 3, 4});
    const Mesh plain = PrintShapes::meshOf(*box);
    Welded w = *Welded::make(plain);
    const int64_t top = faceFacing(*box, {0, 0, 1});
    w.refine({top}, *box, 0.6, 1'200'000);
    // Lifts the whole top from 4 to 5, including the outline points it shares with the sides.
    for (std::size_t p = 0; p < w.points.size(); ++p)
        if (std::abs(w.points[p].z - 4) < 1e-12) w.points[p].z = 5;
    // The edge points passed in still have their old heights, so mesh() has to carry the move over
    // to them.
    const Mesh mesh = w.mesh(plain.edgePoints, plain.edgeStart);

    ASSERT_EQ(mesh.faceCount(), plain.faceCount());
    EXPECT_EQ(mesh.faceTriangleStart.back() * 3, mesh.indices.size());
    EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
    EXPECT_EQ(mesh.edgeStart, plain.edgeStart);
    // Every face owns its vertices, so the corners of the box are repeated on three faces.
    std::size_t used = 0;
    for (int f = 0; f < mesh.faceCount(); ++f) {
        std::set<uint32_t> vertices;
        for (uint32_t i = 3 * mesh.faceTriangleStart[f]; i < 3 * mesh.faceTriangleStart[f + 1]; ++i)
            vertices.insert(mesh.indices[i]);
        used += vertices.size();
    }
    // A vertex used by two faces would be counted twice and push the sum above the number of
    // positions; an unused one would leave it below.
    EXPECT_EQ(used, mesh.positions.size());
    for (const Vec3f& n : mesh.normals) EXPECT_NEAR(std::hypot(n.x, n.y, n.z), 1, 1e-6);
    // The top's outline moved with its points.
    for (std::size_t i = 0; i < plain.edgePoints.size(); ++i)
        EXPECT_EQ(mesh.edgePoints[i].z, plain.edgePoints[i].z == 4 ? 5 : plain.edgePoints[i].z);
}
