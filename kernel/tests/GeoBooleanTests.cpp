// The mesh-boolean engine and its geo_ functions: identities, touching and coplanar operands,
// chains of cuts, and the wrapper's messages and tags.
#include "kernel/tests/support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

const BooleanKind kinds[] = {BooleanKind::add, BooleanKind::subtract, BooleanKind::intersect};

TaggedMesh run(const TaggedMesh& a, const TaggedMesh& b, BooleanKind k) {
    TaggedMesh r = booleanMeshes(a, b, k);
    EXPECT_EQ(problem(r), "");
    return r;
}

// Volumes of union, difference and intersection.
void expectVolumes(const TaggedMesh& a, const TaggedMesh& b, std::array<double, 3> v, double tol = 1e-9) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(meshVolume(run(a, b, kinds[k])), v[k], tol) << "operation " << k;
}

TEST(GeoBoolean, OverlappingCubes) {
    const TaggedMesh a = box({0, 0, 0}, {2, 2, 2}), b = box({1, 1, 1}, {3, 3, 3}, 1);
    EXPECT_NEAR(meshVolume(a), 8, 1e-12);
    expectVolumes(a, b, {15, 7, 1});
}

TEST(GeoBoolean, IdenticalOperands) {
    for (const TaggedMesh& a : {box({0, 0, 0}, {1, 2, 3}), cylinder({1, 1, 0}, 2, 3, 24), sphere({0, 0, 0}, 1, 16, 8)}) {
        TaggedMesh b = a;
        b.origin.assign(b.tris.size(), 1);
        const double v = meshVolume(a);
        const TaggedMesh u = run(a, b, BooleanKind::add), i = run(a, b, BooleanKind::intersect);
        EXPECT_NEAR(meshVolume(u), v, 1e-9);
        EXPECT_NEAR(meshVolume(i), v, 1e-9);
        EXPECT_EQ(u.tris.size(), a.tris.size()); // one copy survives, not a doubled skin
        EXPECT_TRUE(run(a, b, BooleanKind::subtract).tris.empty());
    }
}

// Cubes side by side touching at a face, an edge or a corner, and cubes sharing faces.
TEST(GeoBoolean, TouchingAndCoplanarCubes) {
    const TaggedMesh a = box({0, 0, 0}, {1, 1, 1});
    struct Case { Vec3 lo, hi; std::array<double, 3> volumes; };
    const Case cases[] = {
        {{1, 0, 0}, {2, 1, 1}, {2, 1, 0}},          // face
        {{1, 1, 0}, {2, 2, 1}, {2, 1, 0}},          // edge
        {{1, 1, 1}, {2, 2, 2}, {2, 1, 0}},          // corner
        {{0.5, 0, 0}, {1.5, 1, 1}, {1.5, 0.5, 0.5}}, // overlapping, four faces shared
        {{0, 0, 0}, {1, 1, 0.5}, {1, 0.5, 0.5}},     // inside, five faces shared
        {{0.25, 0.25, 1}, {0.75, 0.75, 2}, {1.25, 1, 0}}, // a smaller cube on top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo.x << " " << c.lo.y << " " << c.lo.z);
        expectVolumes(a, box(c.lo, c.hi, 1), c.volumes);
    }
    // Fused at a face, the pair is one closed box again: no wall is left between them.
    const TaggedMesh u = run(a, box({1, 0, 0}, {2, 1, 1}, 1), BooleanKind::add);
    for (size_t t = 0; t < u.tris.size(); ++t) {
        const Vec3 c = (u.points[u.tris[t][0]] + u.points[u.tris[t][1]] + u.points[u.tris[t][2]]) / 3;
        EXPECT_FALSE(std::fabs(c.x - 1) < 1e-9 && c.y > 0 && c.y < 1 && c.z > 0 && c.z < 1);
    }
}

// The wrapper: tags of disjoint and overlapping operands, messages for bad input.
TEST(GeoBooleanWrapper, CarriesOperandAndFaceNumbers) {
    const TaggedMesh a = box({0, 0, 0}, {1, 1, 1}), b = box({3, 0, 0}, {4, 1, 1}), c = box({0.5, 0.5, 0.5}, {2, 2, 2});
    const GeoMeshIn va = view(a), vb = view(b), vc = view(c);
    for (const GeoMeshIn* other : {&vb, &vc}) {
        GeoMeshOut* out = nullptr;
        char err[256] = {};
        ASSERT_EQ(geo_boolean(&va, other, 0, &out, err), 0) << err;
        bool seen[2] = {false, false};
        for (uint32_t t = 0; t < out->triCount; ++t) {
            ASSERT_LT(out->origin[t], 2u);
            seen[out->origin[t]] = true;
            EXPECT_LT(out->faceIDs[t], 6u);
        }
        EXPECT_TRUE(seen[0] && seen[1]);
        // Each result triangle lies in the plane of its source face.
        const TaggedMesh& src = other == &vb ? b : c;
        for (uint32_t t = 0; t < out->triCount; ++t) {
            const TaggedMesh& s = out->origin[t] == 0 ? a : src;
            const uint32_t face = out->faceIDs[t];
            const auto& st = s.tris[2 * face];
            const Vec3 n = cross(s.points[st[1]] - s.points[st[0]], s.points[st[2]] - s.points[st[0]]);
            for (int k = 0; k < 3; ++k) {
                const double* p = out->xyz + 3 * out->tris[3 * t + k];
                EXPECT_NEAR(dot(Vec3{p[0], p[1], p[2]} - s.points[st[0]], n), 0, 1e-9);
            }
        }
        geo_mesh_free(out);
    }
}

TEST(GeoBooleanWrapper, EmptyBatchAndBadInput) {
    GeoMeshOut* out = nullptr;
    char err[256] = {};
    ASSERT_EQ(geo_union_all(nullptr, 0, &out, err), 0);
    EXPECT_EQ(out->vertCount, 0u);
    EXPECT_EQ(out->triCount, 0u);
    EXPECT_TRUE(out->xyz && out->tris && out->faceIDs && out->origin);
    geo_mesh_free(out);

    TaggedMesh open = box({0, 0, 0}, {1, 1, 1});
    open.tris.pop_back(), open.faceIDs.pop_back(), open.origin.pop_back();
    TaggedMesh nan = box({0, 0, 0}, {1, 1, 1});
    nan.points[3].y = std::nan("");
    const TaggedMesh good = box({0, 0, 0}, {1, 1, 1});
    const GeoMeshIn vo = view(open), vn = view(nan), vg = view(good);
    struct Case { const GeoMeshIn* a; const GeoMeshIn* b; const char* message; };
    for (const Case& c : {Case{&vo, &vg, "The mesh is not closed (it has holes or edges shared by more than two triangles)"},
                          Case{&vg, &vn, "The mesh has a vertex that is not a number"}}) {
        out = nullptr;
        std::fill(err, err + 256, 0);
        EXPECT_EQ(geo_boolean(c.a, c.b, 1, &out, err), 1);
        EXPECT_STREQ(err, c.message);
        EXPECT_EQ(out, nullptr);
        const GeoMeshIn pair[2] = {*c.a, *c.b};
        std::fill(err, err + 256, 0);
        EXPECT_EQ(geo_union_all(pair, 2, &out, err), 1);
        EXPECT_STREQ(err, c.message);
        EXPECT_EQ(geo_minkowski(c.a, c.b, 1, &out, nullptr), 1);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(GeoBooleanWrapper, BatchUnionOfTouchingAndSeparateBoxes) {
    std::vector<TaggedMesh> boxes;
    for (int i = 0; i < 6; ++i) boxes.push_back(box({double(i), 0, 0}, {i + 1.0, 1, 1}));   // a touching row
    for (int i = 0; i < 4; ++i) boxes.push_back(box({3.0 * i, 5, 0}, {3.0 * i + 1, 6, 1})); // apart
    std::vector<GeoMeshIn> views;
    for (const auto& b : boxes) views.push_back(view(b));
    GeoMeshOut* out = nullptr;
    char err[256] = {};
    ASSERT_EQ(geo_union_all(views.data(), uint32_t(views.size()), &out, err), 0) << err;
    TaggedMesh r;
    for (uint32_t i = 0; i < out->vertCount; ++i) r.points.push_back({out->xyz[3 * i], out->xyz[3 * i + 1], out->xyz[3 * i + 2]});
    for (uint32_t t = 0; t < out->triCount; ++t) {
        r.tris.push_back({out->tris[3 * t], out->tris[3 * t + 1], out->tris[3 * t + 2]});
        r.origin.push_back(out->origin[t]), r.faceIDs.push_back(out->faceIDs[t]);
        EXPECT_LT(out->origin[t], 10u);
    }
    geo_mesh_free(out);
    EXPECT_EQ(problem(r), "");
    EXPECT_NEAR(meshVolume(r), 10, 1e-9);
}

TEST(GeoBooleanWrapper, MinkowskiOfBoxAndCube) {
    const TaggedMesh a = box({0, 0, 0}, {4, 4, 4}), b = box({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, 1);
    const GeoMeshIn va = view(a), vb = view(b);
    for (int sum : {1, 0}) {
        GeoMeshOut* out = nullptr;
        char err[256] = {};
        ASSERT_EQ(geo_minkowski(&va, &vb, sum, &out, err), 0) << err;
        TaggedMesh r;
        for (uint32_t i = 0; i < out->vertCount; ++i) r.points.push_back({out->xyz[3 * i], out->xyz[3 * i + 1], out->xyz[3 * i + 2]});
        for (uint32_t t = 0; t < out->triCount; ++t)
            r.tris.push_back({out->tris[3 * t], out->tris[3 * t + 1], out->tris[3 * t + 2]}), r.origin.push_back(0), r.faceIDs.push_back(0);
        geo_mesh_free(out);
        EXPECT_EQ(problem(r), "");
        EXPECT_NEAR(meshVolume(r), sum ? 125 : 27, 1e-9);
    }
}

} // namespace
