// Boolean results checked against the packaged geometry library's self-intersection test:
// random turned boxes, prisms and balls, and chains of cuts into the engine's own results.
#include "kernel/tests/support/MeshFixtures.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <gtest/gtest.h>

#include <random>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

using Mesh = CGAL::Surface_mesh<CGAL::Exact_predicates_inexact_constructions_kernel::Point_3>;

bool selfIntersects(const TaggedMesh& m) {
    Mesh s;
    std::vector<Mesh::Vertex_index> v;
    for (const auto& p : m.points) v.push_back(s.add_vertex({p.x, p.y, p.z}));
    for (const auto& t : m.tris) s.add_face(v[t[0]], v[t[1]], v[t[2]]);
    return CGAL::Polygon_mesh_processing::does_self_intersect(s);
}

TaggedMesh randomSolid(std::mt19937& rng, uint32_t origin) {
    std::uniform_real_distribution<double> u(-1, 1);
    const Vec3 at{u(rng), u(rng), u(rng)};
    TaggedMesh m;
    switch (rng() % 3) {
    case 0: m = box(Vec3{-1, -0.7, -0.5}, Vec3{1, 0.7, 0.5}, origin); break;
    case 1: m = cylinder({0, 0, -1}, 0.8, 2, 24 + int(rng() % 40), origin); break;
    default: m = sphere({0, 0, 0}, 1, 24, 12, origin);
    }
    return transformed(m, rotation({u(rng), u(rng), u(rng) + 1.5}, 3 * u(rng)), at);
}

const BooleanKind kinds[] = {BooleanKind::add, BooleanKind::subtract, BooleanKind::intersect};

TEST(GeoBooleanOracle, TurnedSolidsMeetVolumeIdentitiesWithoutSelfIntersection) {
    std::mt19937 rng(3);
    for (int round = 0; round < 25; ++round) {
        const TaggedMesh a = randomSolid(rng, 0), b = randomSolid(rng, 1);
        double v[3];
        for (int k = 0; k < 3; ++k) {
            const TaggedMesh r = booleanMeshes(a, b, kinds[k]);
            ASSERT_EQ(problem(r), "") << "round " << round << " operation " << k;
            EXPECT_FALSE(selfIntersects(r)) << "round " << round << " operation " << k;
            v[k] = meshVolume(r);
        }
        const double va = meshVolume(a), vb = meshVolume(b);
        EXPECT_NEAR(v[0] + v[2], va + vb, 1e-9 * (va + vb)) << "round " << round;
        EXPECT_NEAR(v[1] + v[2], va, 1e-9 * va) << "round " << round;
    }
}

// Cuts into the engine's own results, each one checked.
TEST(GeoBooleanOracle, ChainOfCutsStaysFreeOfSelfIntersection) {
    std::mt19937 rng(5);
    TaggedMesh shape = box({-2, -2, -2}, {2, 2, 2});
    for (int step = 0; step < 30; ++step) {
        const TaggedMesh tool = randomSolid(rng, 1);
        shape = booleanMeshes(shape, tool, step % 4 == 3 ? BooleanKind::add : BooleanKind::subtract);
        ASSERT_EQ(problem(shape), "") << "step " << step;
        ASSERT_FALSE(selfIntersects(shape)) << "step " << step;
    }
}

} // namespace
