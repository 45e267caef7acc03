/*
 * Checks how rays are matched to mesh triangles, and two small helpers for the grid step and the
 * distance to a segment. rayTriangleHit serves as the reference: a TriangleTree built from the
 * same positions and indices has to return an equal hit, first on hand-made cases and then on
 * random and awkward meshes. MeshPickCache sits on top, taking a shared mesh and finding the hit
 * through a tree it keeps for that mesh. The random generators have fixed seeds, so a failing run
 * can be repeated.
 */
#include "app/editor/PickGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <string>

using namespace Quarvel;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

namespace {

// Two unit squares facing +z, at z = 0 (triangles 0, 1) and z = 5 (triangles 2, 3).
const std::vector<Vec3f> squares{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
// Each square is split along the diagonal from (0, 0) to (1, 1). A ray at x 0.7, y 0.2 therefore
// meets the first triangle of a square, and one at x 0.2, y 0.7 the second.
const std::vector<std::uint32_t> squareIndices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

} // namespace

TEST(RayTriangleHit, Cases) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> indices;
        Vec3 origin, direction;
        std::optional<RayHit> expected;
    };
    // A RayHit is the distance, then the triangle's number. From z = 10 downwards the square at z
    // = 5 is met first, after 5, in triangle 2. Numbers count triples of indices, including
    // skipped ones: in the last case the triple naming vertex 99 is still number 0, so the hit is
    // in triangle 1.
    const Case cases[] = {
        {"nearest of two layers", squareIndices, {0.7, 0.2, 10}, {0, 0, -1}, RayHit{5, 2}},
        {"from below", squareIndices, {0.2, 0.7, -1}, {0, 0, 1}, RayHit{1, 1}},
        {"between the layers", squareIndices, {0.2, 0.7, 3}, {0, 0, -1}, RayHit{3, 1}},
        {"behind the origin", squareIndices, {0.5, 0.2, 6}, {0, 0, 1}, std::nullopt},
        {"beside the squares", squareIndices, {1.5, 0.5, 10}, {0, 0, -1}, std::nullopt},
        {"parallel to the triangles", squareIndices, {-1, 0.5, 0}, {1, 0, 0}, std::nullopt},
        {"the same triangle twice keeps the first", {0, 1, 2, 0, 1, 2}, {0.7, 0.2, 1}, {0, 0, -1}, RayHit{1, 0}},
        {"fewer than three indices", {0, 1}, {0.7, 0.2, 1}, {0, 0, -1}, std::nullopt},
        {"a triangle naming a missing vertex is skipped",
         {0, 1, 99, 4, 5, 6},
         {0.7, 0.2, 10},
         {0, 0, -1},
         RayHit{5, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rayTriangleHit(squares, c.indices, c.origin, c.direction), c.expected) << c.name;
        // The tree is given the positions and indices again when asked for a hit, and they must be
        // the ones it was built from.
        const TriangleTree tree = TriangleTree::build(squares, c.indices);
        EXPECT_EQ(tree.nearestHit(squares, c.indices, c.origin, c.direction), c.expected) << c.name << " (tree)";
    }
}

TEST(RayTriangleHit, NonFiniteCornersNeverHit) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        std::vector<Vec3f> p = squares;
        // Vertex 1 is a corner of triangle 0 only, the one triangle this ray would meet: triangle
        // 1 lies beside it and the upper square behind the origin. Once that corner is spoilt,
        // nothing is left to hit.
        p[1].x = bad;
        EXPECT_EQ(rayTriangleHit(p, squareIndices, {0.7, 0.2, 1}, {0, 0, -1}), std::nullopt) << bad;
        EXPECT_EQ(TriangleTree::build(p, squareIndices).nearestHit(p, squareIndices, {0.7, 0.2, 1}, {0, 0, -1}),
                  std::nullopt)
            << bad;
    }
}

namespace {

// The tree must answer exactly as testing every triangle does: same distance, same triangle.
// Rays start at random points and aim at the middle of a triangle, so that most hit something.
void expectTreeAgrees(const std::vector<Vec3f>& positions, const std::vector<std::uint32_t>& indices,
                      std::uniform_real_distribution<float> origins, std::mt19937& random, const std::string& name) {
    const TriangleTree tree = TriangleTree::build(positions, indices);
    // Must not be zero, as it is the divisor of the remainder below.
    const auto triangles = int(indices.size() / 3);
    for (int ray = 0; ray < 300; ++ray) {
        const Vec3 origin{origins(random), origins(random), origins(random)};
        Vec3 aim;
        for (int corner = 0; corner < 3; ++corner) {
            // Stepping by a prime visits the triangles in a scattered order. With 61 triangles,
            // for example, any 61 rays in a row aim at each of them once. The largest product, 299
            // × 7919, still fits an int.
            const Vec3f p = positions[indices[3 * (ray * 7919 % triangles) + corner]];
            aim += Vec3{p.x, p.y, p.z} / 3;
        }
        const Vec3 direction = normalize(aim - origin);
        // Compared exactly, with no tolerance. When two triangles are met at the same distance,
        // the tree has to settle on the same one as the plain search.
        EXPECT_EQ(tree.nearestHit(positions, indices, origin, direction),
                  rayTriangleHit(positions, indices, origin, direction))
            << name << " ray " << ray;
    }
}

} // namespace

TEST(TriangleTree, AgreesWithTestingEveryTriangle) {
    std::mt19937 random(7);
    // Corners lie within 2 of a centre that is itself within 50 of the origin on each axis, which
    // gives small triangles scattered through a large space.
    std::uniform_real_distribution<float> coordinate(-50, 50), offset(-2, 2);
    // Starts at 1 because expectTreeAgrees cannot take a mesh without triangles.
    std::uniform_int_distribution<int> size(1, 400);
    for (int mesh = 0; mesh < 20; ++mesh) {
        std::vector<Vec3f> positions;
        std::vector<std::uint32_t> indices;
        const int triangles = size(random);
        for (int k = 0; k < triangles; ++k) {
            const Vec3f c{coordinate(random), coordinate(random), coordinate(random)};
            for (int corner = 0; corner < 3; ++corner) {
                indices.push_back(std::uint32_t(positions.size()));
                positions.push_back({c.x + offset(random), c.y + offset(random), c.z + offset(random)});
            }
        }
        // Repeat some triangles so that ties occur.
        for (int k = 0; k < triangles / 4; ++k)
            for (int corner = 0; corner < 3; ++corner) indices.push_back(indices[3 * k + corner]);
        // The generator is passed by reference and runs on, so the rays differ from mesh to mesh.
        // Origins up to 150 away put many of them outside the mesh.
        expectTreeAgrees(positions, indices, std::uniform_real_distribution<float>(-150, 150), random,
                         "mesh " + std::to_string(mesh));
    }
}

// Meshes whose triangles the tree cannot tell apart by where they lie in a coarse grid, and one
// larger than a thread takes at once while the tree is made.
TEST(TriangleTree, AgreesOnCrowdedAndLargeMeshes) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    // One triangle at the far point, then 60 within a unit cube. The far one stretches the bounds
    // so much that the others fall close together. At 3e38 adding 1 is lost in single precision,
    // so that triangle shrinks to a point, and doubling such a coordinate would overflow.
    const auto crowd = [&](Vec3f far) {
        std::vector<Vec3f> positions{far, {far.x + 1, far.y, far.z}, {far.x, far.y + 1, far.z}};
        for (int k = 0; k < 3 * 60; ++k) positions.push_back({unit(random), unit(random), unit(random)});
        return positions;
    };
    // A wavy sheet of n by n cells, with n + 1 vertices along each side.
    const auto sheet = [](int n) {
        std::vector<Vec3f> positions;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) positions.push_back({float(i), float(j), std::sin(float(i + j) / 7)});
        return positions;
    };
    const auto sheetIndices = [](int n) {
        std::vector<std::uint32_t> indices;
        // Has to match the order in which sheet adds its vertices, with i running fastest. For n =
        // 130 a row holds 131 vertices, so at(0, 1) is 131.
        const auto at = [&](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
        // Each cell gives two triangles sharing a diagonal: 130 × 130 × 2 makes the 33,800 of the
        // case below.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                indices.insert(indices.end(),
                               {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        return indices;
    };
    // 61 is the far triangle plus the 60 crowded ones. They share no corners, so the indices
    // simply count up from 0.
    std::vector<std::uint32_t> crowdIndices(3 * 61);
    std::iota(crowdIndices.begin(), crowdIndices.end(), 0u);
    struct Case {
        const char* name;
        std::vector<Vec3f> positions;
        std::vector<std::uint32_t> indices;
    };
    const Case cases[] = {
        {"a crowd within one cell of a grid stretched by a far triangle", crowd({5000, 5000, 5000}), crowdIndices},
        {"a crowd beside coordinates near the single-precision limit", crowd({3e38f, -3e38f, 3e38f}), crowdIndices},
        {"a sheet of 33,800 triangles", sheet(130), sheetIndices(130)},
    };
    for (const Case& c : cases)
        expectTreeAgrees(c.positions, c.indices, std::uniform_real_distribution<float>(-300, 300), random, c.name);
}

TEST(MeshPickCache, KeepsTreesOnlyForLiveMeshes) {
    MeshPickCache cache;
    auto mesh = std::make_shared<TolvaKernel::Mesh>();
    mesh->positions = squares;
    mesh->indices = squareIndices;
    const std::shared_ptr<const TolvaKernel::Mesh> shared = mesh;
    EXPECT_EQ(cache.hit(shared, {0.5, 0.2, 10}, {0, 0, -1}), (RayHit{5, 2}));
    // Asks about the same mesh again, from between the layers this time. The upper square is now
    // behind the ray, and the lower one is met after 3.
    EXPECT_EQ(cache.hit(shared, {0.5, 0.2, 3}, {0, 0, -1}), (RayHit{3, 0}));
    // A null mesh is accepted and gives no hit.
    EXPECT_EQ(cache.hit(nullptr, {0.5, 0.2, 3}, {0, 0, -1}), std::nullopt);
}

// Each mesh is picked and then dropped, so that the next is often made where the last one was: it
// gets a tree of its own, and the trees of meshes gone do not pile up.
TEST(MeshPickCache, AMeshMadeWhereAnotherWasGetsItsOwnTree) {
    constexpr int meshes = 500;
    MeshPickCache cache;
    for (int i = 0; i < meshes; ++i) {
        auto mesh = std::make_shared<TolvaKernel::Mesh>();
        // The height alternates between 0 and 1, so the right distance alternates between 10 and
        // 9. An answer from the previous mesh's tree would give the wrong one.
        for (const Vec3f& corner : squares) mesh->positions.push_back({corner.x, corner.y, float(i % 2)});
        mesh->indices = {0, 1, 2, 0, 2, 3};
        EXPECT_EQ(cache.hit(mesh, {0.5, 0.2, 10}, {0, 0, -1}), (RayHit{10.0 - i % 2, 0})) << i;
    }
    // The bound is loose on purpose: trees of dropped meshes may linger for a while, but fewer
    // than 250 may remain after 500 meshes.
    EXPECT_LT(cache.size(), size_t(meshes / 2));
}

TEST(PointerGeometry, GridStep) {
    struct Case {
        double scale, step;
    };
    // The steps expected for positive scales fit the smallest 1, 2 or 5 times a power of ten that
    // is at least 24 times the scale. 0.2102 gives about 5.04, just past 5, so the step is 10,
    // while 1/24 gives 1 and stays there. A zero, negative or infinite scale gives 0.
    for (const Case c : {Case{0.1, 5}, Case{0.05, 2}, Case{1, 50}, Case{0.2102, 10}, Case{1.0 / 24, 1}, Case{4, 100},
                         Case{0, 0}, Case{-1, 0}, Case{std::numeric_limits<double>::infinity(), 0}})
        EXPECT_DOUBLE_EQ(gridStep(c.scale), c.step) << c.scale;
}

TEST(PointerGeometry, DistanceToSegment) {
    struct Case {
        Vec2 p, a, b;
        double distance;
    };
    // Beside the segment the distance is measured straight to it; past an end it is measured to
    // that end, so {13, -4} is 3 along and 4 across, which makes 5. The last segment has no
    // length, where dividing by its squared length would give NaN, and it counts as a point.
    for (const Case c : {Case{{5, 3}, {0, 0}, {10, 0}, 3}, Case{{-3, 4}, {0, 0}, {10, 0}, 5},
                         Case{{13, -4}, {0, 0}, {10, 0}, 5}, Case{{3, 4}, {0, 0}, {0, 0}, 5}})
        EXPECT_DOUBLE_EQ(distanceToSegment(c.p, c.a, c.b), c.distance);
}
