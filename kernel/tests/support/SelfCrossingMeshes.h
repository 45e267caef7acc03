#pragma once
// Closed, oriented meshes of one shell that passes through itself, as many meshes users download
// are, each with the volume of the solid it means: where its winding number is positive.
#include "kernel/tests/support/MeshFixtures.h"

#include <string>
#include <vector>

namespace TolvaKernel::geo::fixtures {

/// A tube of square section (0.6 wide, 1 high) swept along a closed polyline, its walls upright
/// and mitred at the corners.
inline TaggedMesh tubeAlong(const std::vector<Vec3>& path) {
    const double halfWidth = 0.3, halfHeight = 0.5;
    const size_t n = path.size();
    std::vector<Vec3> points;
    std::vector<std::array<uint32_t, 3>> tris;
    auto across = [](const Vec3& a, const Vec3& b) { return normalize(Vec3{a.y - b.y, b.x - a.x, 0}); };
    for (size_t i = 0; i < n; ++i) {
        const Vec3 &p = path[(i + n - 1) % n], &c = path[i], &q = path[(i + 1) % n];
        const Vec3 n1 = across(p, c), mitre = n1 + across(c, q);
        const Vec3 side = mitre * (halfWidth / dot(mitre, n1));
        for (const auto& [s, z] :
             {std::pair{1.0, -halfHeight}, {-1.0, -halfHeight}, {-1.0, halfHeight}, {1.0, halfHeight}})
            points.push_back(c + side * s + Vec3{0, 0, z});
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = 4 * i, b = 4 * uint32_t((i + 1) % n);
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t k1 = (k + 1) % 4;
            tris.push_back({a + k, b + k, b + k1}), tris.push_back({a + k, b + k1, a + k1});
        }
    }
    TaggedMesh m = TaggedMesh::make(std::move(points), std::move(tris), {}, 0);
    if (meshVolume(m) < 0)
        for (auto& t : m.tris) std::swap(t[1], t[2]);
    return m;
}

/// A can (radius 1, height 2, `n` sides) with a dent of radius 0.3 pushed from its top through
/// its bottom and 0.4 beyond: the solid is the can with a hole through it, and the dent's tip
/// winds -1.
inline TaggedMesh dentedCan(int n) {
    struct Ring {
        double radius, z, turn; // turn: in steps, so that the dent's sides meet the bottom's edges off their points
    };
    const Ring rings[] = {{0.3, -1.4, 0.5}, {0.3, 1, 0.5}, {1, 1, 0}, {1, -1, 0}};
    std::vector<Vec3> points{{0, 0, -1.4}};
    for (const Ring& r : rings)
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * (k + r.turn) / n;
            points.push_back({r.radius * std::cos(a), r.radius * std::sin(a), r.z});
        }
    points.push_back({0, 0, -1});
    std::vector<std::array<uint32_t, 3>> tris;
    const uint32_t last = uint32_t(points.size() - 1), ringCount = 4;
    auto at = [&](uint32_t ring, int k) { return 1 + ring * uint32_t(n) + uint32_t(k % n); };
    for (int k = 0; k < n; ++k) {
        tris.push_back({0, at(0, k + 1), at(0, k)});
        for (uint32_t r = 0; r + 1 < ringCount; ++r)
            tris.push_back({at(r, k), at(r, k + 1), at(r + 1, k + 1)}),
                tris.push_back({at(r, k), at(r + 1, k + 1), at(r + 1, k)});
        tris.push_back({last, at(ringCount - 1, k), at(ringCount - 1, k + 1)});
    }
    TaggedMesh m = TaggedMesh::make(std::move(points), std::move(tris), {}, 0);
    if (meshVolume(m) < 0)
        for (auto& t : m.tris) std::swap(t[1], t[2]);
    return m;
}

struct SelfCrossingMesh {
    std::string name;
    TaggedMesh mesh;
    double volume; // of the solid it means
    Vec3 crossing; // a point where it passes through itself
};

/// Tubes passing through themselves at one place and at two, where the parts of the tube cross
/// at different heights (no faces of the mesh lie in one plane), and the dented can; each as
/// built, turned about a generic axis, turned over (half a turn), and beside a copy of itself.
inline std::vector<SelfCrossingMesh> selfCrossingMeshes() {
    // Where two level parts of a tube cross at right angles, centred on both, they share a square
    // of 0.6 by 0.6, as high as their heights overlap: 1 less the 0.3 between them.
    const double crossingVolume = 0.36 * 0.7, up = 0.15, down = -0.15;
    const TaggedMesh bowTie = tubeAlong({{0, 0, up}, {4, 4, up}, {4, 0, down}, {0, 4, down}});
    const TaggedMesh pretzel =
        tubeAlong({{0, 0, up}, {4, 4, up}, {8, 0, up}, {8, 4, down}, {4, 0, down}, {0, 4, down}});
    const int sides = 24;
    const double polygon = sides / 2.0 * std::sin(2 * std::numbers::pi / sides);
    const std::vector<SelfCrossingMesh> built{
        {"bow tie", bowTie, meshVolume(bowTie) - crossingVolume, {2, 2, 0.35}},
        {"pretzel", pretzel, meshVolume(pretzel) - 2 * crossingVolume, {6, 2, 0.35}},
        {"dented can", dentedCan(sides), 2 * polygon * (1 - 0.3 * 0.3), {0.3, 0, -1}}};
    std::vector<SelfCrossingMesh> all;
    const Mat3 turn = rotation({0.31, -0.72, 0.62}, 0.83), over = rotation({1, 1, 0}, std::numbers::pi);
    for (const SelfCrossingMesh& c : built) {
        all.push_back(c);
        const Vec3 offset{0.25, -1.5, 3};
        all.push_back({c.name + " turned", transformed(c.mesh, turn, offset), c.volume, turn * c.crossing + offset});
        all.push_back(
            {c.name + " turned over", transformed(c.mesh, over, offset), c.volume, over * c.crossing + offset});
        TaggedMesh twice = c.mesh;
        twice.append(transformed(c.mesh, Mat3::identity(), {20, 0, 0}));
        all.push_back({c.name + " twice", std::move(twice), 2 * c.volume, c.crossing});
    }
    return all;
}

} // namespace TolvaKernel::geo::fixtures
