/*
 * Checks how bare triangles are grouped into faces, and how faces a body already has are merged or
 * split. Small bodies go through recogniseFaces or unifyFaces, which rewrite faces and triFace in
 * place; the tests then look at face counts, surface kinds and the face number of the triangles.
 * The two lists belong together: triFace holds one index into faces per triangle, while tris holds
 * three point indices per triangle. Several checks compare face numbers directly, so they rely on
 * a face order that follows from the geometry and not from the order of the triangles.
 */
#include "kernel/modelling/FaceMerging.h"
#include "kernel/modelling/FaceRecognition.h"
#include "kernel/modelling/Primitives.h"

#include "ModellingFixtures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

using namespace TolvaKernel;
using TolvaKernel::testing::expectNear;
using TolvaKernel::testing::planeNormal;

namespace {

// Equal to pi/6, or 30 degrees: neighbouring walls of the 40-sided cylinder turn by 9 degrees and
// stay below it, while a box edge turns by 90.
constexpr double creaseAngle = 0.5235987755982988;

/// The box's triangles with their faces forgotten.
Body bareBox() {
    Body body = boxBody({2, 3, 4}, Plane::xy());
    body.faces.clear();
    body.triFace.clear();
    return body;
}

/// The body's triangles in the given order (`order[i]` is the old number of new triangle i),
/// each keeping its winding.
Body reorderedTriangles(Body body, const std::vector<size_t>& order) {
    // Collected apart because the loop still reads the old list. Only tris is permuted, not
    // triFace, so this suits bodies whose faces are not assigned yet.
    std::vector<uint32_t> tris;
    for (const size_t t : order) tris.insert(tris.end(), body.tris.begin() + 3 * t, body.tris.begin() + 3 * t + 3);
    body.tris = tris;
    return body;
}

/// A closed faceted cylinder of `sides` wall facets.
Body facetedCylinder(int sides, double radius, double height) {
    Body body;
    // Points 0 to n-1 form the bottom ring and n to 2n-1 the top one, so i + n lies straight above
    // i.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * std::numbers::pi * i / sides;
            body.points.push_back({radius * std::cos(a), radius * std::sin(a), height * k});
        }
    const uint32_t n = uint32_t(sides);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        body.tris.insert(body.tris.end(), {i, j, j + n, i, j + n, i + n});
    }
    // Each cap is a fan of n - 2 triangles from its ring's first point. The bottom one swaps its
    // last two corners so that it faces down, away from the body.
    for (uint32_t i = 1; i + 1 < n; ++i) {
        body.tris.insert(body.tris.end(), {0, i + 1, i});
        body.tris.insert(body.tris.end(), {n, n + i, n + i + 1});
    }
    return body;
}

/// The plane faces' normals in face order.
std::vector<Vec3> normalsOf(const Body& body) {
    std::vector<Vec3> normals;
    // Other surfaces get a zero vector as a placeholder, which keeps the index equal to the face
    // number.
    for (const Face& f : body.faces) normals.push_back(f.surface.is<Plane>() ? planeNormal(f) : Vec3{});
    return normals;
}

/// Two neighbouring triangles on two faces of one surface; the second is folded back onto
/// the first (facing the other way) when `folded`.
Body twoTriangles(const Surface& surface, bool folded) {
    Body body;
    // Only the last point moves. The triangles run along edge 0-1 in opposite directions either
    // way, so they always count as neighbours; with y = -1 both face -x, with y = 0.9 the second
    // faces +x.
    body.points = {{1, 0, 0}, {1, 0, 1}, {1, 1, 0.5}, {1, folded ? 0.9 : -1.0, 0.6}};
    body.tris = {0, 1, 2, 1, 0, 3};
    body.triFace = {0, 1};
    body.faces = {Face{surface, false, std::nullopt}, Face{surface, false, std::nullopt}};
    return body;
}

} // namespace

TEST(FaceRecognition, BoxGivesSixPlaneFacesInCanonicalOrder) {
    Body body = bareBox();
    recogniseFaces(body, creaseAngle);
    ASSERT_EQ(body.faces.size(), 6u);
    for (const Face& face : body.faces) EXPECT_TRUE(face.surface.is<Plane>());
    // Faces through the origin corner first (ordered by centroid: x = 0, then y = 0, then z = 0).
    const std::vector<Vec3> expected = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    // The far faces continue the same order: their centroids (1, 1.5, 4), (1, 3, 2) and (2, 1.5,
    // 2) rise by x, then y, then z.
    const auto normals = normalsOf(body);
    for (size_t f = 0; f < 6; ++f) expectNear(normals[f], expected[f]);
    EXPECT_NEAR(Shape::make(body)->volume(), 24, 1e-12);
}

TEST(FaceRecognition, TriangleOrderDoesNotChangeTheFaces) {
    std::mt19937 random(7);
    for (const Body& source : {bareBox(), facetedCylinder(40, 5, 20)}) {
        const size_t count = source.tris.size() / 3;
        std::vector<size_t> reversed(count), shuffled(count);
        std::iota(shuffled.begin(), shuffled.end(), size_t(0));
        // Must come before the shuffle, while the list still counts upwards.
        std::reverse_copy(shuffled.begin(), shuffled.end(), reversed.begin());
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        Body forward = source;
        recogniseFaces(forward, creaseAngle);
        for (const auto& order : {reversed, shuffled}) {
            Body other = reorderedTriangles(source, order);
            recogniseFaces(other, creaseAngle);
            ASSERT_EQ(forward.faces.size(), other.faces.size());
            // New triangle t is old triangle order[t]: with 12 triangles reversed, triangle 0 must
            // carry the face number that triangle 11 had. No renumbering is allowed for.
            for (size_t t = 0; t < count; ++t) EXPECT_EQ(other.triFace[t], forward.triFace[order[t]]);
            for (size_t f = 0; f < forward.faces.size(); ++f) {
                ASSERT_EQ(forward.faces[f].surface.is<Plane>(), other.faces[f].surface.is<Plane>());
                if (forward.faces[f].surface.is<Plane>())
                    expectNear(planeNormal(forward.faces[f]), planeNormal(other.faces[f]));
            }
        }
    }
}

TEST(FaceRecognition, CylinderWallIsOneMeshFaceWhenFacetsAreTall) {
    // A facet is 2 * 5 * sin(pi/40), about 0.785, wide. At height 20 the smooth upright edges are
    // far longer than the creases at the rims; at height 0.1 they are shorter.
    Body tall = facetedCylinder(40, 5, 20);
    recogniseFaces(tall, creaseAngle);
    ASSERT_EQ(tall.faces.size(), 3u);
    EXPECT_EQ(std::count_if(tall.faces.begin(), tall.faces.end(),
                            [](const Face& f) { return f.surface.is<Surface::Mesh>(); }),
              1);
    // Wide, short facets: each crease is longer than its smooth edges, so each is flat.
    Body flat = facetedCylinder(40, 5, 0.1);
    recogniseFaces(flat, creaseAngle);
    // 40 wall facets and two caps.
    EXPECT_EQ(flat.faces.size(), 42u);
    for (const Face& f : flat.faces) EXPECT_TRUE(f.surface.is<Plane>());
}

TEST(FaceRecognition, SmallAndDegenerateInput) {
    Body empty;
    empty.points = {{0, 0, 0}};
    // Leftover face data without any triangle must be cleared, not kept.
    empty.faces = {Face{}};
    empty.triFace = {0};
    recogniseFaces(empty, creaseAngle);
    EXPECT_TRUE(empty.faces.empty());
    EXPECT_TRUE(empty.triFace.empty());

    Body single;
    single.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    single.tris = {0, 1, 2};
    recogniseFaces(single, creaseAngle);
    ASSERT_EQ(single.faces.size(), 1u);
    EXPECT_TRUE(single.faces[0].surface.is<Plane>());

    // A zero-area triangle becomes a mesh face of its own.
    Body withNeedle = single;
    // The new point is in line with points 0 and 1, hence no area. The needle runs along their
    // edge against the first triangle, so it is a proper neighbour and still must not join its
    // face.
    withNeedle.points.push_back({2, 0, 0});
    withNeedle.tris.insert(withNeedle.tris.end(), {1, 0, 3});
    recogniseFaces(withNeedle, creaseAngle);
    ASSERT_EQ(withNeedle.faces.size(), 2u);
    EXPECT_EQ(std::count_if(withNeedle.faces.begin(), withNeedle.faces.end(),
                            [](const Face& f) { return f.surface.is<Surface::Mesh>(); }),
              1);
}

TEST(FaceRecognition, NeighboursNeedConsistentWinding) {
    // Entry k of a triangle is the triangle across the edge from corner k to the next, or -1. Here
    // 1-2 in triangle 0 meets 2-1 in triangle 1.
    EXPECT_EQ(halfEdgeIndex({0, 1, 2, 2, 1, 3}), (std::vector<std::array<int64_t, 3>>{{-1, 1, -1}, {0, -1, -1}}));
    // Both triangles run from 1 to 2, so the shared edge does not pair them.
    EXPECT_EQ(halfEdgeIndex({0, 1, 2, 1, 2, 3}), (std::vector<std::array<int64_t, 3>>{{-1, -1, -1}, {-1, -1, -1}}));
    EXPECT_TRUE(halfEdgeIndex({0, 1}).empty());
}

TEST(FaceMerging, CoplanarNeighboursMergeAndOppositeOnesStayApart) {
    const Surface plane = Surface::plane(Plane{{1, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Body same = twoTriangles(plane, false);
    unifyFaces(same);
    ASSERT_EQ(same.faces.size(), 1u);
    EXPECT_EQ(same.triFace, (std::vector<uint32_t>{0, 0}));
    EXPECT_NEAR(same.faces[0].surface.get<Plane>().origin.x, 1, 1e-12);

    // Folded back: the planes face opposite ways, and on a cylinder the flipped flags differ.
    for (const Surface& surface : {plane, Surface::cylinder({0, 0, 0}, {0, 0, 1}, 1)}) {
        // Both faces carry the same surface and the same flag, so only the winding of the
        // triangles can tell them apart.
        Body folded = twoTriangles(surface, true);
        unifyFaces(folded);
        EXPECT_EQ(folded.faces.size(), 2u);
    }
}

TEST(FaceMerging, IslandsOfOneFaceBecomeSeparateFaces) {
    Body body;
    body.points = {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The triangles have no point in common although triFace puts both on face 0.
    body.tris = {0, 1, 2, 3, 4, 5};
    body.triFace = {0, 0};
    body.faces = {Face{Surface::mesh(), false, std::nullopt}};
    unifyFaces(body);
    ASSERT_EQ(body.faces.size(), 2u);
    // The island with the smaller corner comes first.
    EXPECT_EQ(body.triFace, (std::vector<uint32_t>{1, 0}));

    const auto bare = Shape::make(Body{});
    // An empty body comes back equal, but as a new shape and not the one passed in.
    EXPECT_EQ(Kernel::unify(*bare)->body(), Body{});
    EXPECT_NE(Kernel::unify(*bare), bare);
}

TEST(FaceMerging, BoxFacesStayAsTheyAre) {
    const Body box = boxBody({1, 2, 3}, Plane::xy());
    Body copy = box;
    unifyFaces(copy);
    EXPECT_EQ(copy.faces.size(), 6u);
    EXPECT_EQ(copy.triFace, box.triFace);
}

TEST(FaceRecognition, KnownPlaneGroupsGiveTheRecognisedFaces) {
    const Body box = boxBody({2, 3, 4}, Plane::xy());
    Body recognised = bareBox();
    recogniseFaces(recognised, creaseAngle);
    Body known = bareBox();
    // The groups of box fit here because both bodies come from the same boxBody call and so list
    // their triangles in the same order.
    const auto faces = planeFaces(known, box.triFace);
    ASSERT_TRUE(faces);
    known.faces = faces->faces;
    known.triFace = faces->triFace;
    // The whole bodies are compared next, so the surfaces must match too, not just the grouping.
    known.refitFaces();
    EXPECT_EQ(known, recognised);
    // Groups that recognition would not grow, or that do not cover the triangles, are refused.
    std::vector<uint32_t> oneGroup(box.triangleCount(), 0), short_(box.triFace.begin(), box.triFace.end() - 1);
    // One group over the whole box would span faces at right angles; the other list is one entry
    // short of the triangle count.
    EXPECT_FALSE(planeFaces(known, oneGroup));
    EXPECT_FALSE(planeFaces(known, short_));
}
