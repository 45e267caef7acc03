#pragma once
// Small bodies shared by the kernel tests.
#include "kernel/core/Body.h"

#include <cmath>
#include <numbers>

namespace TolvaKernel::Fixtures {

/// Axis-aligned box from lo to hi: 8 points, 12 outward triangles, 6 plane faces in the order
/// -z, +z, -y, +y, -x, +x. `inward` turns every triangle (and face normal) inside out.
inline Body box(Vec3 lo, Vec3 hi, bool inward = false) {
    Body b;
    for (int i = 0; i < 8; ++i) b.points.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    // Each face as a quad wound counter-clockwise seen from outside.
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
        const auto* q = quads[f];
        const std::uint32_t tris[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
        for (int k = 0; k < 6; k += 3) {
            b.tris.insert(b.tris.end(),
                          {tris[k], inward ? tris[k + 2] : tris[k + 1], inward ? tris[k + 1] : tris[k + 2]});
            b.triFace.push_back(std::uint32_t(f));
        }
        const Vec3 n = inward ? -normals[f] : normals[f];
        const Vec3 x = std::fabs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        b.faces.push_back({Surface::plane({b.points[q[0]], n, x}), false, std::nullopt});
    }
    return b;
}

/// Closed cylinder about the z axis from z = 0 to `height` with n side segments: face 0 the side
/// (cylinder surface), face 1 the bottom, face 2 the top.
inline Body cylinder(double radius, double height, int n) {
    Body b;
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            b.points.push_back({radius * std::cos(a), radius * std::sin(a), ring * height});
        }
    const auto bottomCentre = std::uint32_t(b.points.size());
    b.points.push_back({0, 0, 0});
    b.points.push_back({0, 0, height});
    const std::uint32_t topCentre = bottomCentre + 1;
    const auto un = std::uint32_t(n);
    for (std::uint32_t i = 0; i < un; ++i) {
        const std::uint32_t j = (i + 1) % un;
        b.tris.insert(b.tris.end(), {i, j, un + j, i, un + j, un + i});
        b.triFace.insert(b.triFace.end(), {0, 0});
        b.tris.insert(b.tris.end(), {bottomCentre, j, i});
        b.triFace.push_back(1);
        b.tris.insert(b.tris.end(), {topCentre, un + i, un + j});
        b.triFace.push_back(2);
    }
    b.faces.push_back({Surface::cylinder({0, 0, 0}, {0, 0, 1}, radius), false, std::nullopt});
    b.faces.push_back({Surface::plane({{0, 0, 0}, {0, 0, -1}, {1, 0, 0}}), false, std::nullopt});
    b.faces.push_back({Surface::plane({{0, 0, height}, {0, 0, 1}, {1, 0, 0}}), false, std::nullopt});
    return b;
}

/// One open square face of two triangles on z = 0.
inline Body square(double size = 1) {
    Body b;
    b.points = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
    b.tris = {0, 1, 2, 0, 2, 3};
    b.triFace = {0, 0};
    b.faces.push_back({Surface::plane(Plane::xy()), false, std::nullopt});
    return b;
}

} // namespace TolvaKernel::Fixtures
