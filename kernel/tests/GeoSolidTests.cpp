// geo_slice and geo_hull.
#include "kernel/core/Parallel.h"
#include "kernel/core/Profile.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/geo/Triangulator.h"
#include "kernel/tests/support/FlatMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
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

// Clouds whose hulls have flat sides of many corners, cut in many ways: a prism of 64 sides, a
// block of 5 x 5 x 5 points given twice (corners, points on its edges and sides, inner points), and
// 500 points on a ball.
std::vector<std::vector<double>> hullClouds() {
    std::vector<double> prism64, block, ball;
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < 64; ++k) {
            const double a = 2 * std::numbers::pi * k / 64;
            prism64.insert(prism64.end(), {std::cos(a), std::sin(a), double(z)});
        }
    for (int twice = 0; twice < 2; ++twice)
        for (int i = 0; i < 125; ++i) block.insert(block.end(), {double(i % 5), double(i / 5 % 5), double(i / 25)});
    uint64_t seed = 7;
    auto uniform = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(seed >> 11) * 0x1p-53;
    };
    for (int i = 0; i < 500; ++i) {
        const double turn = 2 * std::numbers::pi * uniform(), z = 2 * uniform() - 1, r = std::sqrt(1 - z * z);
        ball.insert(ball.end(), {r * std::cos(turn), r * std::sin(turn), z});
    }
    return {prism64, block, ball};
}

// The hulls' points and triangles as bytes.
std::string hullBytes(const std::vector<double>& cloud) {
    MeshOutPtr out;
    if (geo_hull(cloud.data(), uint32_t(cloud.size() / 3), out.receive(), nullptr) != 0) return "failed";
    std::string bytes(reinterpret_cast<const char*>(out->xyz), 3 * sizeof(double) * out->vertCount);
    bytes.append(reinterpret_cast<const char*>(out->tris), 3 * sizeof(uint32_t) * out->triCount);
    return bytes;
}

// Run by GeoHull.OutputFollowsTheInputAlone in a process of its own: writes the clouds' hulls to
// the file QUARVEL_HULL_OUT names, made on one thread or on all (QUARVEL_HULL_THREADS), after as
// many earlier allocations as QUARVEL_HULL_CLUTTER says, half of them freed again.
TEST(GeoHull, DISABLED_WrittenByAProcessOfItsOwn) {
    const char* path = std::getenv("QUARVEL_HULL_OUT");
    ASSERT_NE(path, nullptr);
    const bool oneThread = std::strcmp(std::getenv("QUARVEL_HULL_THREADS"), "1") == 0;
    std::vector<std::unique_ptr<char[]>> clutter(size_t(std::atoi(std::getenv("QUARVEL_HULL_CLUTTER"))));
    for (size_t i = 0; i < clutter.size(); ++i) clutter[i] = std::make_unique<char[]>(1 + i * 37 % 4000);
    for (size_t i = 0; i < clutter.size(); i += 2) clutter[i].reset();
    const std::vector<std::vector<double>> clouds = hullClouds();
    // Each cloud several times over, so that with all threads its hulls are made on helpers too.
    constexpr size_t times = 8;
    std::vector<std::string> bytes(clouds.size() * times);
    TolvaKernel::limitThreads(oneThread ? 1 : SIZE_MAX);
    TolvaKernel::parallelFor(bytes.size(), TolvaKernel::hardwareThreads(),
                             [&](size_t k) { bytes[k] = hullBytes(clouds[k % clouds.size()]); });
    std::ofstream file(path, std::ios::binary);
    for (const std::string& b : bytes) file << b;
}

// The hull is made from the input alone: in fresh processes, on one thread and on all, after
// other allocations or none, its points and triangles come out the same to the byte.
TEST(GeoHull, OutputFollowsTheInputAlone) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::vector<std::string> written;
    for (const char* threads : {"1", "all"})
        for (const char* clutter : {"0", "3000"}) {
            const std::filesystem::path out =
                folder / ("hull-" + std::to_string(::getpid()) + "-" + threads + "-" + clutter + ".bin");
            const std::string command = std::string("QUARVEL_HULL_OUT='") + out.string() +
                                        "' QUARVEL_HULL_THREADS=" + threads + " QUARVEL_HULL_CLUTTER=" + clutter +
                                        " '" + self.string() +
                                        "' --gtest_also_run_disabled_tests"
                                        " --gtest_filter=GeoHull.DISABLED_WrittenByAProcessOfItsOwn >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            std::ifstream in(out, std::ios::binary);
            written.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            std::filesystem::remove(out);
            EXPECT_TRUE(written.back() == written.front())
                << threads << " threads, " << clutter << " allocations before";
        }
    // Within one process too, and as each cloud's own hull: a closed mesh of its outermost points.
    const std::vector<std::vector<double>> clouds = hullClouds();
    const uint32_t corners[] = {128, 8}; // the ball's points, all but those rounded inwards
    std::string all;
    for (size_t i = 0; i < clouds.size(); ++i) {
        all += hullBytes(clouds[i]);
        MeshOutPtr out;
        ASSERT_EQ(geo_hull(clouds[i].data(), uint32_t(clouds[i].size() / 3), out.receive(), nullptr), 0);
        if (i < std::size(corners)) {
            EXPECT_EQ(out->vertCount, corners[i]) << i;
        }
        EXPECT_EQ(out->triCount, 2 * out->vertCount - 4) << i;
        const GeoMeshIn closed{out->xyz, out->vertCount, out->tris, out->triCount, out->faceIDs};
        EXPECT_EQ(geo_check(&closed, nullptr), 0) << i;
    }
    EXPECT_TRUE(written.front().substr(0, all.size()) == all);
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
