// geo_slice: the cross-section of a closed mesh with the plane z = 0.
//
// A vertex counts as above the plane when z >= 0, as if the plane sat an infinitesimal below
// z = 0. Every decision follows from that one rule, so a face lying in the plane never yields
// a half-formed loop: a solid standing on z = 0 has no section, one hanging from it has its
// top face as the section.
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Vector.h"
#include "kernel/geo/GeoInternal.h"

#include <unordered_map>
#include <vector>

namespace TolvaKernel::geo {
namespace {

struct Section {
    uint64_t startEdge, endEdge; // undirected mesh edges where the segment starts and ends
};

/// Where an edge with one end below and one above meets the plane; computed from the edge
/// alone, so both triangles of the edge get the same point.
Vec2 crossing(const double* xyz, uint32_t below, uint32_t above) {
    const double* a = xyz + 3 * size_t(below);
    const double* b = xyz + 3 * size_t(above);
    if (b[2] == 0) return {b[0], b[1]};
    const double t = a[2] / (a[2] - b[2]);
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
}

} // namespace
} // namespace TolvaKernel::geo

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

extern "C" int geo_slice(const GeoMeshIn* mesh, GeoPaths** out, char* err) {
    return guarded(err, [&] {
        if (!out) throw GeoFailure("The geometry kernel failed");
        requireValidMesh(mesh);
        const double* xyz = mesh->xyz;
        const auto below = [&](uint32_t v) { return xyz[3 * size_t(v) + 2] < 0; };

        // One segment per triangle that has corners on both sides, running so that the solid
        // lies on its left seen from +z: from the edge that goes down to the edge that comes up.
        std::vector<Section> sections;
        std::vector<Vec2> starts;
        std::unordered_map<uint64_t, uint32_t> byStart;
        for (uint32_t t = 0; t < mesh->triCount; ++t) {
            const uint32_t* c = mesh->tris + 3 * size_t(t);
            const bool b0 = below(c[0]), b1 = below(c[1]), b2 = below(c[2]);
            if (b0 == b1 && b1 == b2) continue;
            Section s{};
            Vec2 from{};
            for (int k = 0; k < 3; ++k) {
                const uint32_t u = c[k], v = c[(k + 1) % 3];
                const bool bu = below(u), bv = below(v);
                if (!bu && bv) {
                    s.startEdge = undirectedEdgeKey(u, v);
                    from = crossing(xyz, v, u);
                } else if (bu && !bv) {
                    s.endEdge = undirectedEdgeKey(u, v);
                }
            }
            byStart.emplace(s.startEdge, uint32_t(sections.size()));
            sections.push_back(s);
            starts.push_back(from);
        }

        // Follow the segments into loops, in the order of their first triangle.
        std::vector<std::vector<Vec2>> loops;
        std::vector<bool> used(sections.size(), false);
        for (uint32_t first = 0; first < sections.size(); ++first) {
            if (used[first]) continue;
            std::vector<Vec2> loop;
            for (uint32_t s = first; !used[s];) {
                used[s] = true;
                if (loop.empty() || loop.back() != starts[s]) loop.push_back(starts[s]);
                const auto next = byStart.find(sections[s].endEdge);
                if (next == byStart.end()) throw GeoFailure(GeoStatus::notManifold);
                s = next->second;
            }
            while (loop.size() > 1 && loop.back() == loop.front()) loop.pop_back();
            // Loops that shrink to a point or a line touch the plane without cutting it.
            if (loop.size() < 3) continue;
            loops.push_back(std::move(loop));
        }
        *out = pathsOf(loops, [](Vec2 p) { return p; }).release();
    });
}
