// One consistent winding for bodies whose builders cannot control it triangle by triangle.
#include "kernel/modelling/MeshRepair.h"

#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Shape.h"
#include "kernel/modelling/ModellingInternal.h"

#include <unordered_map>
#include <vector>

namespace TolvaKernel {

void orientTriangles(Body& body) {
    auto& tris = body.tris;
    const std::size_t n = tris.size() / 3;
    if (n > 0) {
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> sides;
        sides.reserve(n * 2);
        for (std::size_t t = 0; t < n; ++t)
            for (int i = 0; i < 3; ++i)
                sides[undirectedEdgeKey(tris[3 * t + i], tris[3 * t + (i + 1) % 3])].push_back(std::uint32_t(t));

        std::vector<char> visited(n, 0);
        std::vector<std::uint32_t> stack;
        for (std::size_t s = 0; s < n; ++s) {
            if (visited[s]) continue;
            visited[s] = 1;
            stack.push_back(std::uint32_t(s));
            while (!stack.empty()) {
                const std::uint32_t g = stack.back();
                stack.pop_back();
                for (int i = 0; i < 3; ++i) {
                    const std::uint32_t a = tris[3 * g + i], b = tris[3 * g + (i + 1) % 3];
                    for (std::uint32_t m : sides[undirectedEdgeKey(a, b)]) {
                        if (m == g || visited[m]) continue;
                        // A neighbour running the shared side the same way is wound the other way.
                        for (int l = 0; l < 3; ++l)
                            if (tris[3 * m + l] == a && tris[3 * m + (l + 1) % 3] == b) {
                                std::swap(tris[3 * m + 1], tris[3 * m + 2]);
                                break;
                            }
                        visited[m] = 1;
                        stack.push_back(m);
                    }
                }
            }
        }
    }
    windOutward(body);
}

} // namespace TolvaKernel
