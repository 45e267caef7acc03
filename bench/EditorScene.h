#pragma once
// An editor showing one large body, for the editor's benchmarks.
#include "app/tests/EditorFixtures.h"

#include <cmath>

namespace Quarvel {

/// A wavy sheet of 2 × n × n triangles, 200 mm across, one face per row of cells and the
/// sheet's four sides as edges.
inline std::shared_ptr<const TolvaKernel::Mesh> sheet(int n) {
    auto mesh = std::make_shared<TolvaKernel::Mesh>();
    const float step = 200.0f / float(n);
    const auto at = [&](int i, int j) {
        const float x = -100 + step * float(i), y = -100 + step * float(j);
        return TolvaKernel::Vec3f{x, y, 5 * std::sin(x / 10) * std::cos(y / 13)};
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) mesh->positions.push_back(at(i, j));
    const auto index = [&](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        mesh->faceTriangleStart.push_back(std::uint32_t(mesh->indices.size() / 3));
        for (int i = 0; i < n; ++i)
            mesh->indices.insert(mesh->indices.end(), {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j),
                                                       index(i + 1, j + 1), index(i, j + 1)});
    }
    mesh->faceTriangleStart.push_back(std::uint32_t(mesh->indices.size() / 3));
    mesh->edgeStart.push_back(0);
    for (int side = 0; side < 4; ++side) {
        for (int k = 0; k <= n; ++k)
            mesh->edgePoints.push_back(side == 0   ? at(k, 0)
                                       : side == 1 ? at(n, k)
                                       : side == 2 ? at(n - k, n)
                                                   : at(0, n - k));
        mesh->edgeStart.push_back(std::uint32_t(mesh->edgePoints.size()));
    }
    return mesh;
}

/// An editor whose result holds one sheet of 2 × n × n triangles, seen from 300 mm.
struct SheetScene {
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor = harness.make();
    TolvaCore::RegenResult result;

    explicit SheetScene(int n) {
        result.bodies.push_back({UUID::random(), nullptr, sheet(n), 0});
        editor->result = result;
        Camera camera;
        camera.distance = 300;
        editor->camera = camera;
    }
};

/// Sheets of about a million triangles.
inline constexpr int millionTriangles = 708;

} // namespace Quarvel
