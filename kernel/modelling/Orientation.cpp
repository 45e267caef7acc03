// One consistent winding for bodies whose builders cannot control it triangle by triangle.
#include "kernel/modelling/MeshRepair.h"

#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Shape.h"
#include "kernel/modelling/ModellingInternal.h"

#include <vector>

namespace TolvaKernel {

void orientTriangles(Body& body) {
    auto& tris = body.tris;
    const std::size_t n = tris.size() / 3;
    if (n > 0) {
        // The triangles along each undirected side, in the order of their numbers: side e of the
        // triangles as first given is in group[e].
        std::uint32_t groupCount = 0;
        const std::vector<std::uint32_t> group = edgeGroupsOf(body, groupCount);
        std::vector<std::uint32_t> start(std::size_t(groupCount) + 1, 0);
        for (const std::uint32_t g : group) ++start[g + 1];
        for (std::uint32_t g = 0; g < groupCount; ++g) start[g + 1] += start[g];
        std::vector<std::uint32_t> along(group.size());
        {
            std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
            for (std::size_t e = 0; e < group.size(); ++e) along[next[group[e]]++] = std::uint32_t(e / 3);
        }
        // A triangle turned over runs its sides 2, 1, 0 as first given.
        std::vector<char> turned(n, 0);
        const auto groupOf = [&](std::uint32_t t, int i) { return group[3 * t + (turned[t] ? 2 - i : i)]; };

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
                    const std::uint32_t side = groupOf(g, i);
                    for (std::uint32_t k = start[side]; k < start[side + 1]; ++k) {
                        const std::uint32_t m = along[k];
                        if (m == g || visited[m]) continue;
                        // A neighbour running the shared side the same way is wound the other way.
                        for (int l = 0; l < 3; ++l)
                            if (tris[3 * m + l] == a && tris[3 * m + (l + 1) % 3] == b) {
                                std::swap(tris[3 * m + 1], tris[3 * m + 2]);
                                turned[m] = 1;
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
