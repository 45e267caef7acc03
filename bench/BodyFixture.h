/*
 * Samples a torus on a grid, nu steps around the ring and 500 around the tube, and joins the
 * samples into a body. Points come first, since triangles refer to them by index; each triangle
 * then gets an entry in triFace that indexes the faces added last. All faces carry the same torus
 * surface and differ only in which triangles they own.
 */
#pragma once
// A closed torus body of about `triangles` triangles in bands of torus faces, for kernel benchmarks.
#include "kernel/core/Body.h"

#include <cmath>
#include <numbers>

namespace TolvaKernel::BenchFixtures {

inline Body torus(std::int64_t triangles) {
    // Each ring step adds 2 × 500 triangles: 1,000,000 gives nu = 1000, while 2,500 gives 2,
    // raised to 4.
    const int nv = 500, nu = int(std::max<std::int64_t>(triangles / (2 * nv), 4));
    const double major = 50, minor = 10, twoPi = 2 * std::numbers::pi;
    Body b;
    b.points.reserve(std::size_t(nu) * nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = twoPi * i / nu, v = twoPi * j / nv;
            const double r = major + minor * std::cos(v);
            b.points.push_back({r * std::cos(u), r * std::sin(u), minor * std::sin(v)});
        }
    const int bands = std::min(nu, 100);
    // Wraps both ways, so the last row and column reuse the first points and no seam opens.
    const auto at = [&](int i, int j) { return std::uint32_t((i % nu) * nv + (j % nv)); };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const std::uint32_t a = at(i, j), c = at(i + 1, j), d = at(i + 1, j + 1), e = at(i, j + 1);
            // Both triangles run counter-clockwise seen from outside.
            b.tris.insert(b.tris.end(), {a, c, d, a, d, e});
            // With nu = 250, rows 0 to 2 fall in band 0 and row 3 in band 1. As bands never
            // exceeds nu, no face is left without triangles.
            const auto face = std::uint32_t(i * bands / nu);
            b.triFace.insert(b.triFace.end(), {face, face});
        }
    for (int f = 0; f < bands; ++f)
        b.faces.push_back({Surface::torus({0, 0, 0}, {0, 0, 1}, major, minor), false, std::nullopt});
    return b;
}

} // namespace TolvaKernel::BenchFixtures
