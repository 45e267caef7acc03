// geo_slice and geo_hull.
#include "kernel/core/Profile.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/geo/Triangulator.h"
#include "kernel/tests/support/FlatMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using TolvaKernel::signedArea;
using TolvaKernel::Vec2;
using TolvaKernel::geo::MeshOutPtr;
using TolvaKernel::geo::PathsPtr;

namespace {

using Mesh = TolvaKernel::geo::fixtures::FlatMesh;

/// A closed prism between z0 and z1 over loops (outer counter-clockwise, holes clockwise).
Mesh prism(const std::vector<std::vector<Vec2>>& loops, double z0, double z1) {
    std::vector<Vec2> points;
    std::vector<std::vector<uint32_t>> indexLoops;
    for (const auto& loop : loops) {
        indexLoops.emplace_back();
        for (Vec2 p : loop) {
            indexLoops.back().push_back(uint32_t(points.size()));
            points.push_back(p);
        }
    }
    const uint32_t n = uint32_t(points.size());
    Mesh mesh;
    for (double z : {z0, z1})
        for (Vec2 p : points) mesh.xyz.insert(mesh.xyz.end(), {p.x, p.y, z});
    for (const auto& t : TolvaKernel::geo::triangulatePolygons(points, indexLoops)) {
        mesh.tris.insert(mesh.tris.end(), {t[0] + n, t[1] + n, t[2] + n});
        mesh.tris.insert(mesh.tris.end(), {t[2], t[1], t[0]});
    }
    for (const auto& loop : indexLoops)
        for (size_t i = 0; i < loop.size(); ++i) {
            const uint32_t a = loop[i], b = loop[(i + 1) % loop.size()];
            mesh.tris.insert(mesh.tris.end(), {a, b, b + n, a, b + n, a + n});
        }
    return mesh;
}

std::vector<Vec2> square(double half, bool clockwise = false) {
    std::vector<Vec2> s{{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    if (clockwise) std::reverse(s.begin(), s.end());
    return s;
}

using Paths = std::vector<std::vector<Vec2>>;

Paths slice(const Mesh& mesh) {
    const GeoMeshIn in = mesh.view();
    PathsPtr out;
    char err[256] = {};
    EXPECT_EQ(geo_slice(&in, out.receive(), err), 0) << err;
    Paths paths;
    if (!out) return paths;
    for (uint32_t i = 0; i < out->pathCount; ++i) {
        paths.emplace_back();
        for (uint32_t k = out->offsets[i]; k < out->offsets[i + 1]; ++k)
            paths.back().push_back({out->xy[2 * k], out->xy[2 * k + 1]});
    }
    return paths;
}

TEST(GeoSlice, CubeGivesOneCounterClockwiseSquare) {
    const Paths paths = slice(prism({square(1)}, -1, 1));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_DOUBLE_EQ(signedArea(paths[0]), 4);
}

TEST(GeoSlice, HoledBlockGivesOuterAndClockwiseHole) {
    const Paths paths = slice(prism({square(2), square(1, true)}, -1, 3));
    ASSERT_EQ(paths.size(), 2u);
    std::vector<double> areas{signedArea(paths[0]), signedArea(paths[1])};
    std::sort(areas.begin(), areas.end());
    EXPECT_DOUBLE_EQ(areas[0], -4);
    EXPECT_DOUBLE_EQ(areas[1], 16);
}

TEST(GeoSlice, FacesInThePlaneCountAsAbove) {
    // The plane acts as if it sat just below z = 0: a cube standing on it has no section, one
    // hanging from it is cut through its top face, and the same holds for a single vertex.
    EXPECT_TRUE(slice(prism({square(1)}, 0, 2)).empty());
    const Paths hanging = slice(prism({square(1)}, -2, 0));
    ASSERT_EQ(hanging.size(), 1u);
    EXPECT_DOUBLE_EQ(signedArea(hanging[0]), 4);
    const Mesh octahedron{{1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1},
                          {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 1, 0, 5, 2, 1, 5, 3, 2, 5, 0, 3, 5}};
    const Paths equator = slice(octahedron);
    ASSERT_EQ(equator.size(), 1u);
    EXPECT_DOUBLE_EQ(signedArea(equator[0]), 2);
    // A pyramid whose apex just touches the plane from below leaves nothing.
    const Mesh pyramid{{-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, 0, 0, 0},
                       {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 2, 1, 0, 3, 2}};
    EXPECT_TRUE(slice(pyramid).empty());
}

TEST(GeoSlice, OpenMeshIsRefused) {
    Mesh open = prism({square(1)}, -1, 1);
    open.tris.resize(open.tris.size() - 3);
    const GeoMeshIn in = open.view();
    PathsPtr out;
    char err[256] = {};
    EXPECT_EQ(geo_slice(&in, out.receive(), err), 1);
    EXPECT_STREQ(err, "The mesh is not closed (it has holes or edges shared by more than two triangles)");
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(geo_slice(&in, out.receive(), nullptr), 1);
}

double signedVolume(const GeoMeshOut& mesh) {
    double sum = 0;
    for (uint32_t t = 0; t < mesh.triCount; ++t) {
        const double* a = mesh.xyz + 3 * mesh.tris[3 * t];
        const double* b = mesh.xyz + 3 * mesh.tris[3 * t + 1];
        const double* c = mesh.xyz + 3 * mesh.tris[3 * t + 2];
        sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return sum / 6;
}

TEST(GeoHull, CubeCornersWithInnerPoints) {
    std::vector<double> points;
    for (int i = 0; i < 8; ++i) points.insert(points.end(), {double(i & 1), double(i >> 1 & 1), double(i >> 2 & 1)});
    points.insert(points.end(), {0.5, 0.5, 0.5, 0.2, 0.3, 0.4, 1, 1, 1});
    MeshOutPtr out;
    ASSERT_EQ(geo_hull(points.data(), uint32_t(points.size() / 3), out.receive(), nullptr), 0);
    EXPECT_EQ(out->vertCount, 8u);
    EXPECT_EQ(out->triCount, 12u);
    EXPECT_NEAR(signedVolume(*out), 1, 1e-12);
    const GeoMeshIn closed{out->xyz, out->vertCount, out->tris, out->triCount, out->faceIDs};
    EXPECT_EQ(geo_check(&closed, nullptr), 0);
    for (uint32_t t = 0; t < out->triCount; ++t) {
        EXPECT_EQ(out->faceIDs[t], 0u);
        EXPECT_EQ(out->origin[t], 0u);
    }
}

TEST(GeoHull, PointsWithoutInsideFail) {
    const std::vector<double> flat{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0.5, 0.5, 0};
    const std::vector<double> line{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    const std::vector<double> same{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    const std::vector<double> three{0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<double> nan{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, NAN};
    const struct {
        const char* name;
        std::vector<double> points;
        const char* message;
    } cases[] = {
        {"coplanar", flat, "The points have no inside"},
        {"collinear", line, "The points have no inside"},
        {"one point", same, "The points have no inside"},
        {"three points", three, "The points have no inside"},
        {"none", {}, "The points have no inside"},
        {"not a number", nan, "The mesh has a vertex that is not a number"},
    };
    for (const auto& c : cases) {
        MeshOutPtr out;
        char err[256] = {};
        EXPECT_EQ(geo_hull(c.points.data(), uint32_t(c.points.size() / 3), out.receive(), err), 1) << c.name;
        EXPECT_STREQ(err, c.message) << c.name;
        EXPECT_EQ(out, nullptr);
    }
}

} // namespace
