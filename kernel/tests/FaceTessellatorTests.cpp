#include "kernel/core/KernelError.h"
#include "kernel/step/FaceTessellator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

using namespace TolvaKernel;

namespace {

constexpr double pi = std::numbers::pi;
using Piece = FaceTessellator::Piece;

const Frame3 axisZ = Frame3::make({}, {0, 0, 1}, {1, 0, 0});

FaceTessellator tessellator() {
    FaceTessellator t;
    t.chord = 0.01;
    t.maxTriangles = 400000;
    return t;
}

// Appends points and returns one closed piece through them (its first index repeated at the end).
Piece ring(FaceTessellator& t, std::int64_t edge, const std::vector<Vec3>& points) {
    Piece piece{edge, {}};
    for (const Vec3& p : points) {
        piece.points.push_back(int(t.points.size()));
        t.points.push_back(p);
    }
    piece.points.push_back(piece.points.front());
    return piece;
}

// n points round the z axis at height z, counter-clockwise seen from +z unless reversed.
std::vector<Vec3> circle(double r, double z, int n, bool reversed = false) {
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n * (reversed ? -1 : 1);
        out.push_back({r * std::cos(a), r * std::sin(a), z});
    }
    return out;
}

double area(const FaceTessellator& t, const std::vector<int>& tris) {
    double a = 0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        const Vec3 &p = t.points[std::size_t(tris[i])], &q = t.points[std::size_t(tris[i + 1])],
                   &r = t.points[std::size_t(tris[i + 2])];
        a += length(cross(q - p, r - p)) / 2;
    }
    return a;
}

std::string failure(const Surface3& surface, const std::vector<std::vector<Piece>>& loops, FaceTessellator t) {
    try {
        t.tessellate(surface, loops, true);
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::kernel);
        return e.message;
    }
    return "no failure";
}

// Triangles as sets of rotated triples, so that two lists can be compared whatever their order.
std::set<std::array<int, 3>> triangleSet(const std::vector<int>& tris) {
    std::set<std::array<int, 3>> out;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        std::array<int, 3> t{tris[i], tris[i + 1], tris[i + 2]};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.insert(t);
    }
    return out;
}

} // namespace

TEST(FaceTessellator, SquareWithHoleInEitherOrder) {
    FaceTessellator t = tessellator();
    const Piece outer = ring(t, -1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const Piece hole = ring(t, -2, {{3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}});
    const Surface3 plane{Surface3::Plane{axisZ}};
    const auto first = t.tessellate(plane, {{outer}, {hole}}, true);
    const auto second = t.tessellate(plane, {{hole}, {outer}}, true);
    EXPECT_EQ(first.size(), 8u * 3);
    EXPECT_EQ(triangleSet(first), triangleSet(second));
    for (std::size_t i = 0; i < first.size(); i += 3) {
        const Vec3 n = cross(t.points[std::size_t(first[i + 1])] - t.points[std::size_t(first[i])],
                             t.points[std::size_t(first[i + 2])] - t.points[std::size_t(first[i])]);
        EXPECT_GT(n.z, 0);
    }
    EXPECT_NEAR(area(t, first), 84, 1e-9);
    EXPECT_EQ(t.triangleCount, 16);
}

TEST(FaceTessellator, CurvedFaces) {
    const Surface3 cylinder{Surface3::Cylinder{axisZ, 5}};
    {
        // A band between two circles that run opposite ways is bridged into one polygon.
        FaceTessellator t = tessellator();
        const Piece bottom = ring(t, 1, circle(5, 0, 64)), top = ring(t, 2, circle(5, 10, 64, true));
        const auto tris = t.tessellate(cylinder, {{bottom}, {top}}, true);
        EXPECT_NEAR(area(t, tris), 2 * pi * 5 * 10, 2 * pi * 5 * 10 * 0.01);
        for (const int i : tris)
            EXPECT_NEAR(std::hypot(t.points[std::size_t(i)].x, t.points[std::size_t(i)].y), 5, 1e-9);
        const Piece sameWay = ring(t, 3, circle(5, 10, 64));
        EXPECT_EQ(failure(cylinder, {{bottom}, {sameWay}}, t),
                  "A face of this STEP file could not be read (its edges run the same way round).");
        EXPECT_EQ(failure(cylinder, {{bottom}}, t), "A face of this STEP file could not be read (an open band).");
    }
    {
        // One loop round the bottom circle, up the seam, back round the top and down the seam is a
        // rectangle in the parameter plane: no band.
        FaceTessellator t = tessellator();
        const Piece bottom = ring(t, 1, circle(5, 0, 64)), top = ring(t, 3, circle(5, 10, 64, true));
        const int low = bottom.points.front(), high = top.points.front();
        const auto tris = t.tessellate(cylinder, {{bottom, {2, {low, high}}, top, {2, {high, low}}}}, true);
        EXPECT_NEAR(area(t, tris), 2 * pi * 5 * 10, 2 * pi * 5 * 10 * 0.01);
    }
    {
        // A cone bounded by one circle is closed at its apex, one new point shared by the tip.
        const Surface3 cone{Surface3::Cone{axisZ, 10, 0.5}};
        FaceTessellator t = tessellator();
        const Piece base = ring(t, 1, circle(10, 0, 64));
        const std::size_t before = t.points.size();
        const auto tris = t.tessellate(cone, {{base}}, true);
        const Vec3 apex{0, 0, -10 / std::tan(0.5)};
        EXPECT_EQ(std::count_if(t.points.begin() + std::ptrdiff_t(before), t.points.end(),
                                [&](const Vec3& p) { return distance(p, apex) < 1e-9; }),
                  1);
        const double slant = std::hypot(10, 10 / std::tan(0.5));
        EXPECT_NEAR(area(t, tris), pi * 10 * slant, pi * 10 * slant * 0.01);
    }
    {
        // A whole sphere: both poles and 31 seam points, then the fill.
        const Surface3 sphere{Surface3::Sphere{axisZ, 3}};
        FaceTessellator t = tessellator();
        const auto tris = t.tessellate(sphere, {}, true);
        ASSERT_GE(t.points.size(), 33u);
        EXPECT_EQ(t.points[0], (Vec3{0, 0, -3}));
        EXPECT_EQ(t.points[1], (Vec3{0, 0, 3}));
        EXPECT_NEAR(t.points[17].z, 0, 1e-12); // the middle seam point is on the equator
        EXPECT_NEAR(area(t, tris), 4 * pi * 9, 4 * pi * 9 * 0.01);
        for (std::size_t i = 0; i < tris.size(); i += 3)
            EXPECT_TRUE(tris[i] != tris[i + 1] && tris[i + 1] != tris[i + 2] && tris[i] != tris[i + 2]);
    }
}

TEST(FaceTessellator, PointsThatAreNotFinite) {
    FaceTessellator t = tessellator();
    const Piece loop = ring(t, 1, circle(2, 0, 16));
    EXPECT_EQ(failure(Surface3{Surface3::Sphere{axisZ, 0}}, {{loop}}, t),
              "A face of this STEP file could not be read (a point is not a finite number).");
}

TEST(FaceTessellator, FillGridFollowsCurvature) {
    // A half cylinder of radius 10 and length 50 at chord 0.01.
    const Surface3 cylinder{Surface3::Cylinder{axisZ, 10}};
    const FillGrid g = FillGrid::make(cylinder, {0, 0}, {pi, 50}, 0.01);
    EXPECT_NEAR(g.ku, 10 * (1 - std::cos(pi / 8)) / (pi / 8 * pi / 8), 1e-9);
    EXPECT_NEAR(g.ku, 4.936, 1e-3);
    EXPECT_NEAR(g.kv, 0, 1e-9);
    EXPECT_NEAR(g.mu, 10, 1e-4);
    EXPECT_NEAR(g.mv, 1, 1e-9);
    EXPECT_EQ(g.nu, 50);
    EXPECT_NEAR(g.stepU, 0.0637, 1e-4);
    EXPECT_NEAR(g.stepV, 12.73, 1e-2); // cut from 50 / 1.0001 to 20 cells of stepU on the surface
    EXPECT_EQ(g.nv, 4);
    // A flat face: the steps are the box over 1.0001, so a 2 × 2 grid.
    const Surface3 flat{Surface3::Extrusion{Curve3{Curve3::Line{{}, {1, 0, 0}}}, {0, 1, 0}}};
    const FillGrid f = FillGrid::make(flat, {0, 0}, {5, 5}, 0.01);
    EXPECT_EQ(f.nu, 2);
    EXPECT_EQ(f.nv, 2);
    // A surface far larger than its chord gives counts that no integer holds, kept as doubles.
    const FillGrid huge = FillGrid::make(Surface3{Surface3::Cylinder{axisZ, 1e300}}, {0, 0}, {pi, 1e300}, 1e-300);
    EXPECT_GT(huge.nu * huge.nv, 1e18);
}
