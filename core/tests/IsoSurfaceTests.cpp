/*
 * Meshes small sampled fields whose zero surface is known, then splits meshes into separate
 * pieces. Negative samples are inside and triangles face outward, so a closed piece has a positive
 * volume when it is wound the right way. The tests build their grids through one sampling helper
 * or pass samples directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/formula/IsoSurface.h"

using namespace TolvaCore;
using TolvaKernel::Vec3;

namespace {

IsoSurface::Mesh sampled(int n, double step, const std::function<double(Vec3)>& field) {
    std::vector<double> samples;
    // The mesher expects x to run fastest and z slowest; another loop order would swap the axes.
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) samples.push_back(field(Vec3{i * step, j * step, k * step}));
    return IsoSurface::mesh(samples, {n, n, n}, {0, 0, 0}, {step, step, step});
}

Vec3 normal(const IsoSurface::Mesh& m, size_t t) {
    // The index is that of a triangle's first corner in the flat list, so callers step by three.
    // The result is not of unit length.
    const Vec3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], c = m.vertices[m.triangles[t + 2]];
    return cross(b - a, c - a);
}

} // namespace

TEST(IsoSurface, APlaneAcrossOneCubeIsEightTrianglesFacingOutward) {
    const auto m = sampled(2, 1, [](Vec3 p) { return p.x - 0.5; });
    EXPECT_EQ(m.triangles.size(), 24u);
    EXPECT_EQ(m.vertices.size(), 9u);
    for (const Vec3& v : m.vertices) EXPECT_DOUBLE_EQ(v.x, 0.5);
    for (size_t t = 0; t < m.triangles.size(); t += 3) EXPECT_GT(normal(m, t).x, 0) << t;
}

TEST(IsoSurface, FieldsThatDoNotCrossZeroGiveNothing) {
    EXPECT_TRUE(sampled(3, 1, [](Vec3) { return -1.0; }).triangles.empty());
    EXPECT_TRUE(sampled(3, 1, [](Vec3) { return 1.0; }).triangles.empty());
    EXPECT_TRUE(sampled(3, 1, [](Vec3) { return std::nan(""); }).triangles.empty());
}

TEST(IsoSurface, AZeroSampleIsOutsideAndTheVertexStopsShortOfIt) {
    // Samples alternate between -1 at x = 0 and 0 at x = 1. The crossing would land exactly on the
    // grid point, so it is held back at 0.999 of the edge.
    const auto m = IsoSurface::mesh({-1, 0, -1, 0, -1, 0, -1, 0}, {2, 2, 2}, {0, 0, 0}, {1, 1, 1});
    ASSERT_FALSE(m.vertices.empty());
    for (const Vec3& v : m.vertices) EXPECT_NEAR(v.x, 0.999, 1e-12);
}

TEST(IsoSurface, CompactedSplitsPiecesLargestFirstWithTheirOwnNumbering) {
    const auto ball = [](Vec3 p, Vec3 c, double r) { return length(p - c) - r; };
    // The centres are about 8.7 apart and the radii add up to 4, so the balls never touch, and
    // both lie wholly inside the 11.5 wide grid.
    const auto m = sampled(24, 0.5, [&](Vec3 p) { return std::min(ball(p, {3, 3, 3}, 1.5), ball(p, {8, 8, 8}, 2.5)); });
    const auto pieces = IsoSurface::compacted(m);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].volume, 4.0 / 3 * M_PI * std::pow(2.5, 3), 4);
    EXPECT_NEAR(pieces[1].volume, 4.0 / 3 * M_PI * std::pow(1.5, 3), 2);
    for (const auto& piece : pieces) {
        const uint32_t largest = *std::max_element(piece.mesh.triangles.begin(), piece.mesh.triangles.end());
        EXPECT_EQ(largest + 1, piece.mesh.vertices.size());
    }
}

TEST(IsoSurface, CompactedKeepsSignsOrdersByMagnitudeAndDropsLooseVertices) {
    // A small outward tetrahedron, a larger inward one, and a vertex no triangle uses.
    IsoSurface::Mesh m;
    m.vertices = {{0, 0, 0},    {1, 0, 0},    {0, 1, 0},    {0, 0, 1},   {9, 9, 9},
                  {10, 10, 10}, {13, 10, 10}, {10, 13, 10}, {10, 10, 13}};
    m.triangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3, 5, 6, 7, 5, 8, 6, 5, 7, 8, 6, 8, 7};
    const auto pieces = IsoSurface::compacted(m);
    ASSERT_EQ(pieces.size(), 2u);
    // The inward tetrahedron has edges of 3, so its volume is -27 / 6 = -4.5. It comes first
    // because the order ignores the sign.
    EXPECT_NEAR(pieces[0].volume, -27.0 / 6, 1e-9);
    EXPECT_NEAR(pieces[1].volume, 1.0 / 6, 1e-9);
    // Nine vertices went in, and the one at (9, 9, 9) belongs to no triangle.
    EXPECT_EQ(pieces[0].mesh.vertices.size() + pieces[1].mesh.vertices.size(), 8u);
}
