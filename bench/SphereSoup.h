#pragma once
// A closed UV sphere as a triangle soup, for the benchmarks of large imported meshes.
#include "kernel/core/Vector.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace TolvaKernel::BenchFixtures {

/// Nine floats per triangle, about `triangles` triangles, radius 10.
inline std::vector<float> sphereSoup(int triangles) {
    const int rings = int(std::sqrt(triangles / 2.0)), sectors = triangles / (2 * rings);
    const auto at = [&](int i, int j) {
        const double theta = std::numbers::pi * i / rings, phi = 2 * std::numbers::pi * (j % sectors) / sectors;
        return Vec3{10 * std::sin(theta) * std::cos(phi), 10 * std::sin(theta) * std::sin(phi), 10 * std::cos(theta)};
    };
    std::vector<float> soup;
    const auto add = [&](const Vec3& p) { soup.insert(soup.end(), {float(p.x), float(p.y), float(p.z)}); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (i > 0) add(a), add(b), add(d);
            if (i + 1 < rings) add(d), add(b), add(c);
        }
    return soup;
}

} // namespace TolvaKernel::BenchFixtures
